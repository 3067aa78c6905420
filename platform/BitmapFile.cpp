// CBitmap and BMP files: the reader of uncompressed 8, 24 and 32-bit pictures and the 24-bit
// writer.
#include "platform/BitmapFile.h"

#include <cstdio>
#include <cstring>

#include "platform/AtomicWriter.h"
#include "platform/Bitmap.h"
#include "platform/PathResolver.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
// The information header we write, and the shortest we read: the longer ones that painting tools
// write (108 and 124 bytes) begin with the same fields, and their palette follows them.
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
constexpr size_t kPaletteEntrySize = 4;  // blue, green, red, reserved
constexpr size_t kMaxPaletteEntries = 256;

// Compression field values: rows stored plain, or 32-bit pixels whose channel masks follow the
// 40-byte header's fields (inside a longer header, after a 40-byte one). Any other value (run
// lengths, an embedded JPEG or PNG) is a picture this reader cannot decode.
constexpr uint32_t kNoCompression = 0;
constexpr uint32_t kBitFields = 3;
constexpr size_t kMasksAt = kHeadersSize;  // red, green, blue; the alpha mask is not read
constexpr uint32_t kUsualMasks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
// A file beyond the biggest picture we make (32-bit rows, palette, headers) with room to spare
// for a distant pixel offset is no picture of ours; it is refused before it is read.
constexpr long kMaxBitmapFileBytes = 512L << 20;

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void WriteU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint32_t Bgr(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

}  // namespace

bool CBitmap::LoadFile(const char* path) {
    if (!path) return false;
    const auto hostPath = GetPathResolver().Find(path);
    if (!hostPath) return false;
    std::FILE* file = std::fopen(hostPath->c_str(), "rb");
    if (!file) return false;
    std::vector<uint8_t> image;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && size <= kMaxBitmapFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        image.resize(size_t(size));
        ok = std::fread(image.data(), 1, image.size(), file) == image.size();
    }
    std::fclose(file);
    return ok && LoadFromMemory(image.data(), image.size());
}

namespace {

// Bit fields that place blue, green and red in the bytes where a plain 32-bit row has them.
bool HasUsualMasks(const uint8_t* image, size_t size) {
    if (size < kMasksAt + sizeof kUsualMasks) return false;
    for (size_t i = 0; i < 3; ++i)
        if (ReadU32(image + kMasksAt + 4 * i) != kUsualMasks[i]) return false;
    return true;
}

}  // namespace

bool CBitmap::LoadFromMemory(const uint8_t* image, size_t size) {
    if (!image || size < kHeadersSize) return false;
    const uint64_t offset = ReadU32(image + 10);
    const uint64_t infoSize = ReadU32(image + 14);
    const int32_t w = int32_t(ReadU32(image + 18));
    const int32_t h = int32_t(ReadU32(image + 22));  // negative: a top-down file, refused
    const int bits = ReadU16(image + 28);
    const uint32_t compression = ReadU32(image + 30);
    const uint32_t colorsUsed = ReadU32(image + 46);  // 8 bits: palette entries, 0 meaning all
    if (infoSize < kInfoHeaderSize || infoSize > size - kFileHeaderSize) return false;
    if (bits != 8 && bits != 24 && bits != 32) return false;
    if (compression != kNoCompression &&
        !(compression == kBitFields && bits == 32 && HasUsualMasks(image, size)))
        return false;
    if (w < 1 || h < 1 || w > kMaxBitmapSide || h > kMaxBitmapSide ||
        int64_t(w) * h > kMaxBitmapPixels)
        return false;

    // All in 64 bits: the rows must lie inside the image, whatever the header claims.
    const uint64_t rowSize =
        bits == 32 ? uint64_t(w) * 4 : (uint64_t(w) * (bits / 8) + 3) & ~uint64_t(3);
    if (offset > size || uint64_t(h) * rowSize > size - offset) return false;
    const uint8_t* rows = image + offset;
    const size_t paletteAt = kFileHeaderSize + size_t(infoSize);

    if (bits == 8) {
        // An index past the palette the header announces, or past the file, has no colour.
        const size_t colors =
            colorsUsed == 0 || colorsUsed > kMaxPaletteEntries ? kMaxPaletteEntries : colorsUsed;
        size_t maxIndex = 0;
        for (int32_t k = 0; k < h; ++k) {
            const uint8_t* row = rows + k * rowSize;
            for (int32_t x = 0; x < w; ++x)
                if (row[x] > maxIndex) maxIndex = row[x];
        }
        if (maxIndex >= colors || (maxIndex + 1) * kPaletteEntrySize > size - paletteAt)
            return false;
    }

    if (!Create(w, h)) return false;
    switch (bits) {
        case 8:
            ReadRows8(rows, image + paletteAt, size_t(rowSize));
            break;
        case 24:
            ReadRows24(rows, size_t(rowSize));
            break;
        default:
            ReadRows32(rows, size_t(rowSize));
            break;
    }
    return true;
}

// File row k holds picture row height - 1 - k: BMP rows run bottom-up.
void CBitmap::ReadRows8(const uint8_t* rows, const uint8_t* palette, size_t rowSize) {
    for (int32_t k = 0; k < height; ++k) {
        const uint8_t* src = rows + k * rowSize;
        uint32_t* dst = pixels + size_t(height - 1 - k) * width;
        for (int32_t x = 0; x < width; ++x) dst[x] = Bgr(palette + src[x] * kPaletteEntrySize);
    }
}

void CBitmap::ReadRows24(const uint8_t* rows, size_t rowSize) {
    for (int32_t k = 0; k < height; ++k) {
        const uint8_t* src = rows + k * rowSize;
        uint32_t* dst = pixels + size_t(height - 1 - k) * width;
        for (int32_t x = 0; x < width; ++x) dst[x] = Bgr(src + 3 * x);
    }
}

void CBitmap::ReadRows32(const uint8_t* rows, size_t rowSize) {
    for (int32_t k = 0; k < height; ++k) {
        const uint8_t* src = rows + k * rowSize;
        uint32_t* dst = pixels + size_t(height - 1 - k) * width;
        for (int32_t x = 0; x < width; ++x) dst[x] = Bgr(src + 4 * x);  // fourth byte ignored
    }
}

std::vector<uint8_t> EncodeBitmapFile(const CBitmap& bitmap) {
    if (bitmap.width < 1 || bitmap.height < 1 || !bitmap.pixels) return {};
    const size_t rowSize = (size_t(bitmap.width) * 3 + 3) & ~size_t(3);
    const size_t total = kHeadersSize + size_t(bitmap.height) * rowSize;
    std::vector<uint8_t> file(total, 0);
    uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    WriteU32(p + 2, uint32_t(total));
    WriteU32(p + 10, uint32_t(kHeadersSize));
    WriteU32(p + 14, uint32_t(kInfoHeaderSize));
    WriteU32(p + 18, uint32_t(bitmap.width));
    WriteU32(p + 22, uint32_t(bitmap.height));
    WriteU16(p + 26, 1);
    WriteU16(p + 28, 24);
    for (int32_t k = 0; k < bitmap.height; ++k) {
        uint8_t* dst = p + kHeadersSize + k * rowSize;
        const uint32_t* src = bitmap.pixels + size_t(bitmap.height - 1 - k) * bitmap.width;
        for (int32_t x = 0; x < bitmap.width; ++x) {
            dst[3 * x] = uint8_t(src[x]);
            dst[3 * x + 1] = uint8_t(src[x] >> 8);
            dst[3 * x + 2] = uint8_t(src[x] >> 16);
        }
    }
    return file;
}

bool CBitmap::SaveFile(const char* path) const {
    if (!path) return false;
    const std::vector<uint8_t> file = EncodeBitmapFile(*this);
    if (file.empty()) return false;
    const auto hostPath = GetPathResolver().Place(path);
    return hostPath && AtomicWriter::WriteFile(*hostPath, file.data(), file.size());
}
