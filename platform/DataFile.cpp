// CDataFile: a data file read whole into memory or written whole, and its keyed envelope.
#include "platform/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/AtomicWriter.h"
#include "platform/PathResolver.h"
#include "platform/Random.h"

namespace {

// Far beyond any game file; keeps the envelope's three buffers of that size within memory.
constexpr uint64_t kMaxWriteSize = uint64_t(1) << 30;
// Sizes are 32-bit in every format; a bigger file cannot be one of ours.
constexpr uint64_t kMaxReadSize = uint64_t(0xFFFFFFFF);

// ---- The envelope -------------------------------------------------------------------------
// These rules are a file format: every envelope written depends on them. Never change them.

using KeyBlock = uint8_t[CDataFile::kKeyBlockSize];

}  // namespace

// The key text's own bytes, completed with a fixed pattern; the bytes of a key longer than
// the block are folded into it so that they count too.
void CDataFile::BuildKeyBlock(const char* key, uint8_t block[kKeyBlockSize]) {
    const size_t len = std::strlen(key);
    for (size_t i = 0; i < kKeyBlockSize; ++i) {
        block[i] = i < len ? static_cast<uint8_t>(key[i]) : static_cast<uint8_t>(i * 167u + 0x3Bu);
    }
    for (size_t i = kKeyBlockSize; i < len; ++i) {
        uint8_t& b = block[i % kKeyBlockSize];
        b = static_cast<uint8_t>(((b << 1) | (b >> 7)) + static_cast<uint8_t>(key[i]));
    }
}

namespace {

// FNV-1a over the check block, the stage and the pass: one seed per pass.
uint32_t KeyChecksum(const KeyBlock block, int stage, int pass) {
    uint32_t h = 2166136261u;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 16777619u;
    };
    for (size_t i = 0; i < CDataFile::kKeyBlockSize; ++i) mix(block[i]);
    mix(static_cast<uint8_t>(stage));
    mix(static_cast<uint8_t>(pass));
    return h;
}

enum Pass { kColumnPass = 0, kRowPass = 1 };
constexpr uint32_t kColumnBand = 64;  // columns moved together: one cache line of a row
constexpr int kStages = 2;

// A line's rotation: the draw combined with the line's byte sum (which a rotation keeps,
// so the reader finds the writer's value on the scrambled line).
uint32_t RotationAmount(int draw, uint32_t checksum, uint32_t lineLength) {
    return (static_cast<uint32_t>(draw) * 40503u + checksum) % lineLength;
}

// Column pass from `src` to `dst` (W x H, row after row): each column moves down by its
// amount, wrapping round. `undo` moves it back up instead.
void ColumnPass(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t seed, bool undo,
                std::vector<uint32_t>& work) {
    work.assign(w, 0);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = src + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) work[x] += row[x];
    }
    SeedRandom(seed);
    for (uint32_t x = 0; x < w; ++x) work[x] = RotationAmount(NextRandom(), work[x], h);
    // work[x] now walks the rotated row of column x, one row per source row. Columns go in
    // bands one cache line wide, so the rows a band scatters to stay in the cache.
    for (uint32_t x0 = 0; x0 < w; x0 += kColumnBand) {
        const uint32_t x1 = std::min(w, x0 + kColumnBand);
        for (uint32_t y = 0; y < h; ++y) {
            const size_t line = size_t(y) * w;
            for (uint32_t x = x0; x < x1; ++x) {
                uint32_t& r = work[x];
                if (!undo) {
                    dst[size_t(r) * w + x] = src[line + x];
                } else {
                    dst[line + x] = src[size_t(r) * w + x];
                }
                if (++r == h) r = 0;
            }
        }
    }
}

// Row pass from `src` to `dst`: each row moves right by its amount (`undo`: back left).
void RowPass(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t seed, bool undo) {
    SeedRandom(seed);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + size_t(y) * w;
        uint8_t* d = dst + size_t(y) * w;
        uint32_t sum = 0;
        for (uint32_t x = 0; x < w; ++x) sum += s[x];
        uint32_t amount = RotationAmount(NextRandom(), sum, w);
        if (undo) amount = (w - amount) % w;
        // d[(x + amount) % w] = s[x]
        std::memcpy(d + amount, s, w - amount);
        std::memcpy(d, s + (w - amount), amount);
    }
}

struct Rectangle {
    uint32_t w = 0;
    uint32_t h = 0;
};

Rectangle RectangleFor(uint64_t n) {
    Rectangle r;
    r.w = static_cast<uint32_t>(std::sqrt(static_cast<double>(n)));
    r.h = static_cast<uint32_t>((n + r.w - 1) / r.w);
    return r;
}

}  // namespace

std::vector<uint8_t> CDataFile::ScrambleBytes(const uint8_t* payload, uint32_t length,
                                              const char* key) {
    KeyBlock block;
    BuildKeyBlock(key, block);
    const uint64_t n = uint64_t(length) + kHeaderSize;
    const Rectangle r = RectangleFor(n);
    const size_t total = size_t(r.w) * r.h;
    std::vector<uint8_t> image(total);
    std::memcpy(image.data(), &length, 4);
    std::memcpy(image.data() + 4, block, kKeyBlockSize);
    if (length > 0) std::memcpy(image.data() + kHeaderSize, payload, length);
    // Filler from the position and the key alone: the same key and payload give the same file.
    for (size_t i = n; i < total; ++i) {
        image[i] = static_cast<uint8_t>(block[i % kKeyBlockSize] ^ (i * 73u + 0xA5u));
    }
    ScrambleImage(image, key);
    return image;
}

namespace {

// The rectangle of a stored envelope: W is the integer part of the square root of the size.
bool StoredRectangle(size_t size, Rectangle& r) {
    if (size < CDataFile::kHeaderSize || size > kMaxReadSize) return false;
    r.w = static_cast<uint32_t>(std::sqrt(static_cast<double>(size)));
    r.h = static_cast<uint32_t>(size / r.w);
    return size_t(r.w) * r.h == size;
}

}  // namespace

bool CDataFile::ScrambleImage(std::vector<uint8_t>& image, const char* key) {
    Rectangle r;
    if (!StoredRectangle(image.size(), r)) return false;
    KeyBlock block;
    BuildKeyBlock(key, block);
    // Every byte of the work area is written by the first pass: no need to clear it.
    std::unique_ptr<uint8_t[]> other(new uint8_t[image.size()]);
    std::vector<uint32_t> work;
    for (int stage = 0; stage < kStages; ++stage) {
        ColumnPass(image.data(), other.get(), r.w, r.h, KeyChecksum(block, stage, kColumnPass),
                   false, work);
        RowPass(other.get(), image.data(), r.w, r.h, KeyChecksum(block, stage, kRowPass), false);
    }
    return true;
}

bool CDataFile::UnscrambleBytes(const uint8_t* data, size_t size, const char* key,
                                std::vector<uint8_t>& payload) {
    std::vector<uint8_t> image(data, data + size);
    if (!UnscrambleImage(image, key)) return false;
    payload.swap(image);
    return true;
}

bool CDataFile::UnscrambleImage(std::vector<uint8_t>& image, const char* key) {
    const size_t size = image.size();
    Rectangle r;
    if (!StoredRectangle(size, r)) return false;
    const uint32_t w = r.w, h = r.h;
    KeyBlock block;
    BuildKeyBlock(key, block);
    std::unique_ptr<uint8_t[]> other(new uint8_t[size]);
    std::vector<uint32_t> work;
    for (int stage = kStages - 1; stage >= 0; --stage) {
        RowPass(image.data(), other.get(), w, h, KeyChecksum(block, stage, kRowPass), true);
        ColumnPass(other.get(), image.data(), w, h, KeyChecksum(block, stage, kColumnPass), true,
                   work);
    }
    if (std::memcmp(image.data() + 4, block, kKeyBlockSize) != 0) return false;
    uint32_t length = 0;
    std::memcpy(&length, image.data(), 4);
    if (length > size - kHeaderSize) return false;
    // The payload moves to the front of the same buffer: a large file is not copied again.
    image.erase(image.begin(), image.begin() + kHeaderSize);
    image.resize(length);
    return true;
}

// ---- The data file --------------------------------------------------------------------------

CDataFile::CDataFile() = default;

// Unlike Close, destruction never commits: a writer that did not finish changes nothing.
CDataFile::~CDataFile() {
    writer.reset();
}

bool CDataFile::Open(const char* path, bool write) {
    writer.reset();  // an unfinished write is dropped, never committed
    Close();
    size = 0;
    writeFailed = false;
    if (write) {
        std::optional<std::string> host = GetPathResolver().Place(path);
        if (!host) return false;
        auto w = std::make_unique<AtomicWriter>(*host);
        if (!w->Create()) return false;
        writer = std::move(w);
        return true;
    }
    std::optional<std::string> host = GetPathResolver().Find(path);
    if (!host) return false;
    const int fd = open(host->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= kMaxReadSize;
    if (ok && st.st_size > 0) {
        buffer.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < buffer.size()) {
            const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0)
                ok = false;
            else
                done += static_cast<size_t>(got);
        }
    }
    close(fd);
    if (!ok) {
        Close();
        size = 0;
        return false;
    }
    size = static_cast<uint32_t>(buffer.size());
    cursor = buffer.data();
    return true;
}

void CDataFile::OpenMemory(std::vector<uint8_t> bytes) {
    writer.reset();
    Close();
    writeFailed = false;
    buffer = std::move(bytes);
    size = static_cast<uint32_t>(std::min<size_t>(buffer.size(), kMaxReadSize));
    buffer.resize(size);
    cursor = buffer.data();
}

bool CDataFile::Close() {
    bool committed = true;
    if (writer) {
        committed = !writeFailed &&
                    (buffer.empty() || writer->Write(buffer.data(), buffer.size())) &&
                    writer->Commit();
        writer.reset();
    }
    std::vector<uint8_t>().swap(buffer);
    cursor = nullptr;
    position = 0;
    return committed;
}

bool CDataFile::Read(void* destination, uint32_t n) {
    if (writer || cursor == nullptr || n > size - position) return false;
    std::memcpy(destination, cursor, n);
    cursor += n;
    position += n;
    return true;
}

bool CDataFile::Write(const void* source, uint32_t n) {
    if (!writer) return false;
    if (source != nullptr && n == 0) return false;
    if (uint64_t(size) + n > kMaxWriteSize) {
        writeFailed = true;
        return false;
    }
    if (source == nullptr) {
        buffer.resize(buffer.size() + n, 0);
    } else {
        auto p = static_cast<const uint8_t*>(source);
        buffer.insert(buffer.end(), p, p + n);
    }
    size += n;
    return true;
}

bool CDataFile::Scramble(const char* key) {
    if (!writer || writeFailed) return false;
    buffer = ScrambleBytes(buffer.data(), static_cast<uint32_t>(buffer.size()), key);
    return true;
}

bool CDataFile::Unscramble(const char* key) {
    if (writer) return false;
    // Unscrambled where it lies, so a large file is not copied. The stored bytes are of no
    // use once the key failed: the file is left with nothing to read.
    const bool ok = UnscrambleImage(buffer, key);
    if (!ok) buffer.clear();
    size = static_cast<uint32_t>(buffer.size());
    cursor = buffer.data();
    position = 0;
    return ok;
}
