// Test helpers for bitmaps: seeded pictures, pixel access, BMP images of any bit count and
// header length, files read whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "platform/Bitmap.h"

namespace bitmap_test {

inline uint32_t& At(CBitmap& b, int x, int y) {
    return b.pixels[size_t(y) * b.width + x];
}
inline uint32_t At(const CBitmap& b, int x, int y) {
    return b.pixels[size_t(y) * b.width + x];
}

inline uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}

// Every pixel from the generator, top byte 0 unless asked for.
inline void FillRandom(CBitmap& b, uint32_t seed, bool withTopByte = false) {
    std::mt19937 gen(seed);
    for (int i = 0; i < b.width * b.height; ++i) {
        uint32_t v = gen();
        b.pixels[i] = withTopByte ? v : v & 0x00FFFFFF;
    }
}

inline void Fill(CBitmap& b, uint32_t color) {
    for (int i = 0; i < b.width * b.height; ++i) b.pixels[i] = color;
}

inline std::vector<uint32_t> Pixels(const CBitmap& b) {
    return std::vector<uint32_t>(b.pixels, b.pixels + size_t(b.width) * b.height);
}

inline void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f.at(at + i) = uint8_t(v >> (8 * i));
}
inline uint32_t Get32(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 |
           uint32_t(f[at + 3]) << 24;
}

// A BMP image with a 54-byte header, the palette for 8 bits, then bottom-up rows padded to
// four bytes. `value(x, y)` gives the stored value of a pixel: the palette index for 8 bits,
// else the 24 or 32 stored bits (blue in the low byte).
template <class Value>
std::vector<uint8_t> MakeBmp(int bits, int w, int h, Value value,
                             const std::vector<uint32_t>& palette = {}) {
    const size_t paletteBytes = bits == 8 ? 1024 : 0;
    const size_t rowSize = bits == 32 ? size_t(w) * 4 : (size_t(w) * (bits / 8) + 3) & ~size_t(3);
    std::vector<uint8_t> f(54 + paletteBytes + rowSize * h, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, uint32_t(54 + paletteBytes));
    Put32(f, 14, 40);
    Put32(f, 18, uint32_t(w));
    Put32(f, 22, uint32_t(h));
    f[26] = 1;
    f[28] = uint8_t(bits);
    for (size_t i = 0; paletteBytes && i < palette.size() && i < 256; ++i)
        Put32(f, 54 + 4 * i, palette[i]);
    for (int k = 0; k < h; ++k) {
        uint8_t* row = f.data() + 54 + paletteBytes + rowSize * k;
        for (int x = 0; x < w; ++x) {
            const uint32_t v = value(x, h - 1 - k);
            for (int b = 0; b < bits / 8; ++b) row[x * (bits / 8) + b] = uint8_t(v >> (8 * b));
        }
    }
    return f;
}

// MakeBmp's file with a longer information header (108 or 124 bytes, zero past the 40 bytes it
// fills); the palette and rows move along behind it.
inline std::vector<uint8_t> WithInfoHeader(std::vector<uint8_t> f, uint32_t infoSize) {
    const uint32_t extra = infoSize - 40;
    f.insert(f.begin() + 54, extra, 0);
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, Get32(f, 10) + extra);
    Put32(f, 14, infoSize);
    return f;
}

// MakeBmp's 32-bit file as a bit-field file with these red, green, blue and alpha masks: inside
// a longer header, or after a 40-byte one (which holds no alpha mask).
inline std::vector<uint8_t> WithBitFields(std::vector<uint8_t> f, uint32_t infoSize,
                                          const uint32_t (&masks)[4]) {
    f = WithInfoHeader(std::move(f), infoSize == 40 ? 52 : infoSize);
    Put32(f, 14, infoSize);
    Put32(f, 30, 3);
    for (int i = 0; i < (infoSize == 40 ? 3 : 4); ++i) Put32(f, 54 + 4 * size_t(i), masks[i]);
    return f;
}

inline std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace bitmap_test
