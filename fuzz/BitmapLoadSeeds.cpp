// Seeds for the BMP fuzz target: small pictures of 8, 24 and 32 bits, odd widths, and cut ones;
// the layouts painting tools write (108 and 124-byte headers, 32-bit bit fields, short palettes)
// and the ones the reader refuses (run lengths, 4 bits, odd masks, indices past the palette).
#include <string>
#include <vector>

#include "SeedFile.h"
#include "tests/platform/BitmapTestSupport.h"

using bitmap_test::Get32;
using bitmap_test::MakeBmp;
using bitmap_test::Put32;

namespace {

uint32_t Index(int x, int y) {
    return uint32_t(x * 77 + y * 13 + 5) & 0xFF;
}

// MakeBmp's 8-bit file with `bits` per pixel, its palette cut to `colors` entries (the colours
// used field saying so) and these rows, stored with this compression.
std::vector<uint8_t> Recoded(const std::vector<uint8_t>& f8, int bits, uint32_t compression,
                             size_t colors, const std::vector<uint8_t>& rows) {
    const size_t paletteAt = 14 + Get32(f8, 14);
    std::vector<uint8_t> f(f8.begin(), f8.begin() + std::ptrdiff_t(paletteAt + 4 * colors));
    f.insert(f.end(), rows.begin(), rows.end());
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, uint32_t(paletteAt + 4 * colors));
    f[28] = uint8_t(bits);
    Put32(f, 30, compression);
    Put32(f, 34, uint32_t(rows.size()));
    Put32(f, 46, uint32_t(colors));
    return f;
}

// An 8-bit file's plain rows (bottom row first) in run lengths: a count and an index per run, an
// end of line after each row, an end of picture after the last.
std::vector<uint8_t> RunLengths8(const std::vector<uint8_t>& f8) {
    const int w = int(Get32(f8, 18)), h = int(Get32(f8, 22));
    const size_t rowSize = (size_t(w) + 3) & ~size_t(3);
    std::vector<uint8_t> out;
    for (int k = 0; k < h; ++k) {
        const uint8_t* row = f8.data() + Get32(f8, 10) + rowSize * k;
        for (int x = 0; x < w;) {
            int n = 1;
            while (x + n < w && n < 255 && row[x + n] == row[x]) ++n;
            out.insert(out.end(), {uint8_t(n), row[x]});
            x += n;
        }
        out.insert(out.end(), {0, uint8_t(k + 1 < h ? 0 : 1)});
    }
    return out;
}

// The picture Index(x, y) & 15 in plain 4-bit rows, two pixels a byte, padded to four bytes.
std::vector<uint8_t> Rows4(int w, int h) {
    const size_t rowSize = (size_t(w + 1) / 2 + 3) & ~size_t(3);
    std::vector<uint8_t> out(rowSize * size_t(h), 0);
    for (int k = 0; k < h; ++k)
        for (int x = 0; x < w; ++x)
            out[rowSize * k + x / 2] |= uint8_t((Index(x, h - 1 - k) & 15) << (x % 2 ? 0 : 4));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x00030507u;
    for (int bits : {8, 24, 32}) {
        for (int w : {1, 3, 5}) {
            const auto f = MakeBmp(
                bits, w, 3, [](int x, int y) { return uint32_t(x * 77 + y * 13 + 5); }, palette);
            const std::string name = std::to_string(bits) + "_" + std::to_string(w);
            WriteSeed(folder, name + ".bmp", f);
            WriteSeed(folder, name + "_cut.bmp", std::vector<uint8_t>(f.begin(), f.end() - 1));
            for (uint32_t infoSize : {108u, 124u})
                WriteSeed(folder, name + "_info" + std::to_string(infoSize) + ".bmp",
                          bitmap_test::WithInfoHeader(f, infoSize));
        }
    }

    const int w = 5, h = 3;
    const auto f8 = MakeBmp(
        8, w, h, [](int x, int y) { return Index(x, y); }, palette);
    const auto f32 =
        MakeBmp(32, w, h, [](int x, int y) { return 0x80000000u | Index(x, y) * 0x010203u; });
    const uint32_t usual[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    const uint32_t swapped[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0};
    for (uint32_t infoSize : {40u, 108u, 124u})
        WriteSeed(folder, "32_fields_info" + std::to_string(infoSize) + ".bmp",
                  bitmap_test::WithBitFields(f32, infoSize, usual));
    WriteSeed(folder, "32_fields_swapped.bmp", bitmap_test::WithBitFields(f32, 40, swapped));

    // Sixteen colours: the pixels within them, and past them.
    std::vector<uint8_t> rows16, rows(f8.begin() + Get32(f8, 10), f8.end());
    for (uint8_t v : rows) rows16.push_back(v & 15);
    WriteSeed(folder, "8_colors16.bmp", Recoded(f8, 8, 0, 16, rows16));
    WriteSeed(folder, "8_colors16_past.bmp", Recoded(f8, 8, 0, 16, rows));

    // Run lengths of a picture with runs in it, after a 40 and a 124-byte header.
    const auto runs = MakeBmp(
        8, 7, 3, [](int x, int y) { return Index(x / 3, y); }, palette);
    WriteSeed(folder, "8_rle.bmp", Recoded(runs, 8, 1, 256, RunLengths8(runs)));
    const auto runs124 = bitmap_test::WithInfoHeader(runs, 124);
    WriteSeed(folder, "8_rle_info124.bmp", Recoded(runs124, 8, 1, 256, RunLengths8(runs124)));
    WriteSeed(folder, "4.bmp", Recoded(f8, 4, 0, 16, Rows4(w, h)));
    return 0;
}
