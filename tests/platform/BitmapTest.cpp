// CBitmap storage and BMP files: creation limits, the reader's layouts and damaged files, the
// writer's exact bytes and its failures.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "platform/AtomicWriter.h"
#include "platform/Bitmap.h"
#include "platform/BitmapFile.h"
#include "platform/PathResolver.h"
#include "tests/platform/BitmapTestSupport.h"
#include "tools/pack/TempFolder.h"

using namespace bitmap_test;

namespace {

// A 2x2 picture to check that a failed operation left the bitmap as it was.
void MakeWitness(CBitmap& b) {
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_TRUE(b.Create(2, 2));
    // A key other than the default, so that an operation which resets it is noticed.
    b.colorKey = 0x123456;
    for (int i = 0; i < 4; ++i) b.pixels[i] = 0x00A0B0C0 + i;
}
// The size and pointer are asserted before the loop, so a bitmap that was freed or resized ends
// the check here and its pixels are not read.
void ExpectWitness(const CBitmap& b) {
    ASSERT_TRUE(b.HasSize(2, 2));
    ASSERT_NE(b.pixels, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.pixels[i], 0x00A0B0C0u + i);
    EXPECT_EQ(b.colorKey, 0x123456u);
}

}  // namespace

TEST(BitmapStorage, ConstructorsGiveTheirSizesBlackAndUnkeyed) {
    CBitmap one;
    ASSERT_TRUE(one.HasSize(1, 1));
    EXPECT_EQ(one.pixels[0], 0u);
    EXPECT_EQ(one.colorKey, kNoColorKey);
    // The pixel storage starts on a 64-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(one.pixels) % 64, 0u);

    CBitmap screen(640, 480);
    EXPECT_TRUE(screen.HasSize(640, 480));
    // The same sides swapped: the order of width and height counts.
    EXPECT_FALSE(screen.HasSize(480, 640));
    EXPECT_EQ(screen.clipRect.x1, 640);
    EXPECT_EQ(screen.clipRect.y1, 480);
    EXPECT_EQ(screen.colorKey, kNoColorKey);

    // Both sides are negative, yet their product is 6, so a test of the pixel count alone would
    // let this through. A refused size leaves no pixels and a 0x0 picture, not the default 1x1.
    CBitmap failed(-2, -3);
    EXPECT_EQ(failed.pixels, nullptr);
    EXPECT_EQ(failed.width, 0);
    EXPECT_EQ(failed.height, 0);
    EXPECT_EQ(failed.clipRect.x1, 0);
    EXPECT_EQ(failed.clipRect.y1, 0);
}

// Sides may be 1 to 32768 and the picture may hold up to 2^26 = 67,108,864 pixels. 8193x8193 has
// both sides in range and fails on the pixel count alone; the largest cases have products that do
// not fit in 32 bits.
TEST(BitmapStorage, CreateRefusesBadSizesAndKeepsTheOldPicture) {
    const struct {
        int w, h;
    } cases[] = {
        {0, 5},           {5, 0},
        {-2, -3},         {-1, 1},
        {100000, 100000}, {32769, 1},
        {1, 32769},       {8193, 8193},  // 67,125,249 pixels: past 2^26
        {INT_MIN, -1},    {INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CBitmap b;
        MakeWitness(b);
        EXPECT_FALSE(b.Create(c.w, c.h));
        ExpectWitness(b);
    }
}

// A successful Create clears the pixels and opens the clip rectangle to the whole new picture, but
// the colour key outlives it. The witness starts with non-zero pixels and a key, so both halves of
// that rule are visible.
TEST(BitmapStorage, CreateReplacesZeroFilledKeepsKeyAndResetsClip) {
    CBitmap b;
    MakeWitness(b);
    ASSERT_TRUE(b.Create(32768, 2));  // the side cap itself is allowed
    EXPECT_EQ(b.colorKey, 0x123456u);
    EXPECT_EQ(b.clipRect.x0, 0);
    EXPECT_EQ(b.clipRect.x1, 32768);
    EXPECT_EQ(b.clipRect.y1, 2);
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(b.pixels[i], 0u);
}

// A freed bitmap is 0x0 with null pixels. Stamping reports false whether it is the source or the
// target, and the other drawing calls must return without touching memory.
TEST(BitmapStorage, FreeLeavesNothingToDrawOnOrFrom) {
    CBitmap b(4, 4), other(4, 4);
    Fill(other, 0x00FFFFFF);
    b.Free();
    EXPECT_EQ(b.pixels, nullptr);
    EXPECT_TRUE(b.HasSize(0, 0));
    EXPECT_EQ(b.clipRect.x1, 0);
    EXPECT_FALSE(other.PlainStamp(b, 0, 0, 0, 0, 4, 4));
    EXPECT_FALSE(b.PlainStamp(other, 0, 0, 0, 0, 4, 4));
    // These calls have no result to check: getting past them without a crash is the test.
    b.FillRect(0, 0, 4, 4, 1);
    b.DrawRect(0, 0, 4, 4, 1);
    b.DrawLine(0, 0, 3, 3, 1);
    b.EffectNega();
    b.EffectDarkness(0);
    b.Unscramble("key");
    EXPECT_EQ(other.pixels[0], 0x00FFFFFFu);
}

// A row of 3 pixels takes 9 bytes and is padded to 12, so the file is 54 + 2 * 12 = 78 bytes, the
// size its header gives.
TEST(BitmapFile, ThreeByTwoSavesByteExactAndReadsBack) {
    kestu::pack::TempFolder folder;
    // SaveFile and LoadFile look names up in the resolver's project folder, so it has to be set
    // before either is called.
    GetPathResolver().SetProjectFolder(folder.Path().string());
    CBitmap b(3, 2);
    // All eighteen colour bytes differ, so a swapped channel, pixel or row changes the file.
    const uint32_t colors[6] = {0x00010203, 0x00040506, 0x00070809,
                                0x000A0B0C, 0x000D0E0F, 0x00101112};
    for (int i = 0; i < 6; ++i) b.pixels[i] = colors[i];
    ASSERT_TRUE(b.SaveFile("Pic.bmp"));
    const std::vector<uint8_t> file = ReadAll(folder.Path() / "Pic.bmp");
    // clang-format off
    const std::vector<uint8_t> expected = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // bottom row first, blue green red, three zero bytes of padding
        0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0,
        0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0, 0, 0,
    };
    // clang-format on
    EXPECT_EQ(file, expected);
    CBitmap back;
    ASSERT_TRUE(back.LoadFile("pic.BMP"));  // found through the resolver
    EXPECT_EQ(Pixels(back), Pixels(b));
}

// Widths 1 to 5 need 1, 2, 3, 0 and 1 bytes of padding in a 24-bit row, which covers every
// possible remainder.
TEST(BitmapFile, EverySizeUpToFiveRoundTrips) {
    for (int w = 1; w <= 5; ++w) {
        for (int h = 1; h <= 5; ++h) {
            CBitmap b(w, h);
            // Each size gets its own seed, 11 to 55, so a failure can be repeated with the same
            // picture.
            FillRandom(b, uint32_t(w * 10 + h));
            const std::vector<uint8_t> file = EncodeBitmapFile(b);
            // Rounds the row up to a multiple of four: for w = 3, 9 + 3 = 12 stays 12; for w = 5,
            // 15 + 3 = 18 becomes 16.
            EXPECT_EQ(file.size(), 54 + size_t(h) * ((3 * w + 3) & ~3));
            CBitmap back;
            ASSERT_TRUE(back.LoadFromMemory(file.data(), file.size()));
            EXPECT_EQ(Pixels(back), Pixels(b)) << w << "x" << h;
        }
    }
}

// Odd widths make the 8 and 24-bit rows carry padding, which the reader must step over; 32-bit
// rows need none.
TEST(BitmapFile, ReadsOddWidthsInEveryBitCount) {
    // Stored value of pixel (x, y): distinct per pixel; for 32 bits the fourth byte is junk.
    auto stored = [](int x, int y) {
        return 0xEE000000u | uint32_t(x * 40 + y * 7 + 1) * 0x010305u;
    };
    std::vector<uint32_t> palette(256);
    // A grey ramp: entry i has i in all three colour bytes, so index 12 must load as 0x000C0C0C.
    // The top byte is set to show that it does not reach the pixel.
    for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | uint32_t(i) * 0x00010101u;
    for (int w : {1, 3, 5, 7}) {
        const int h = 3;
        SCOPED_TRACE(w);
        CBitmap b8, b24, b32;
        auto f8 = MakeBmp(
            8, w, h, [&](int x, int y) { return uint32_t(x + 10 * y); }, palette);
        auto f24 = MakeBmp(24, w, h, stored);
        auto f32 = MakeBmp(32, w, h, stored);
        ASSERT_TRUE(b8.LoadFromMemory(f8.data(), f8.size()));
        ASSERT_TRUE(b24.LoadFromMemory(f24.data(), f24.size()));
        ASSERT_TRUE(b32.LoadFromMemory(f32.data(), f32.size()));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The palette's fourth byte and the 32-bit file's fourth byte are dropped.
                EXPECT_EQ(At(b8, x, y), uint32_t(x + 10 * y) * 0x00010101u);
                // MakeBmp stores only the low three bytes here, so the expected value loses its
                // top byte too.
                EXPECT_EQ(At(b24, x, y), stored(x, y) & 0x00FFFFFF);
                EXPECT_EQ(At(b32, x, y), stored(x, y) & 0x00FFFFFF);
            }
        }
    }
}

// Each case starts from a file MakeBmp builds and spoils it in one or a few places. A refused load
// must return false and leave size, pixels and colour key as they were.
TEST(BitmapFile, DamagedFilesAreRefusedAndChangeNothing) {
    auto plain = [](int bits, int w, int h) {
        return MakeBmp(bits, w, h, [](int, int) { return 0x00112233u; });
    };
    // Overwrites one four-byte header field, low byte first: the pixel offset is at 10, the
    // information header's size at 14, the width at 18 and the height at 22.
    auto withField32 = [&](size_t at, uint32_t v) {
        auto f = plain(24, 4, 4);
        Put32(f, at, v);
        return f;
    };
    // Takes the file by value, so the shortened one is a copy.
    auto cut = [](std::vector<uint8_t> f, size_t n) {
        f.resize(f.size() - n);
        return f;
    };
    // The rows stay as long as 24 bits need. The bit counts tried here need fewer bytes, so
    // missing row data is not what makes these files bad.
    auto bits = [&](int n) {
        auto f = plain(24, 4, 4);
        f[28] = uint8_t(n);
        return f;
    };
    auto compressed = [&](int n, uint32_t compression) {
        auto f = plain(n, 1, 1);  // 1x1: a 32-bit file ends before where masks would be
        Put32(f, 30, compression);
        return f;
    };
    // An 8-bit picture whose highest index lies in a palette entry past the file's end.
    auto shortPalette = [] {
        // The file ends up 58 bytes long. Index 0 finds its entry at bytes 54 to 57, which the row
        // shares, but entry 200 would start at 54 + 4 * 200 = 854.
        auto f = MakeBmp(8, 2, 1, [](int x, int) { return uint32_t(x ? 200 : 0); });
        Put32(f, 10, 54);  // rows right after the headers, palette cut off after them
        f.resize(54 + 4);
        // After the cut these four bytes are what used to be the start of the palette, so the
        // row's two indices are written again.
        f[54] = 0;
        f[55] = 200;
        return f;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"shorter than the headers", cut(plain(24, 1, 1), 6)},
        {"only 53 bytes", std::vector<uint8_t>(53, 0)},
        {"1 bit", bits(1)},
        {"4 bits", bits(4)},
        {"16 bits", bits(16)},
        {"width 0", withField32(18, 0)},
        {"height 0", withField32(22, 0)},
        {"negative width", withField32(18, uint32_t(-4))},
        {"top-down (negative height)", withField32(22, uint32_t(-4))},
        {"width over the cap", withField32(18, 40000)},
        {"pixels over the cap",
         [&] {
             // 32768 x 4096 is 2^27 pixels, twice the cap, though neither side is over its own
             // limit.
             auto f = withField32(18, 32768);
             Put32(f, 22, 4096);
             return f;
         }()},
        {"huge rows whose size wraps 32 bits",
         [&] {
             // 32768 x 2048 is exactly the 2^26 pixels allowed. Its rows take 98304 * 2048 =
             // 0x0C000000 bytes, and adding the offset 0xFFFFFFF0 to that runs past 32 bits.
             auto f = withField32(18, 32768);
             Put32(f, 22, 2048);
             Put32(f, 10, 0xFFFFFFF0u);
             return f;
         }()},
        {"pixel offset beyond the end", withField32(10, 100000)},
        {"pixel offset at the end", withField32(10, uint32_t(plain(24, 4, 4).size()))},
        {"rows cut short by one byte", cut(plain(24, 4, 4), 1)},
        {"32-bit rows cut short", cut(plain(32, 3, 3), 4)},
        {"8-bit palette entry past the end", shortPalette()},
        {"information header of 12 bytes", withField32(14, 12)},
        {"information header of 39 bytes", withField32(14, 39)},
        {"information header past the end", withField32(14, uint32_t(plain(24, 4, 4).size()))},
        {"information header size wraps 32 bits", withField32(14, 0xFFFFFFFFu)},
        {"8-bit run lengths", compressed(8, 1)},
        {"4-bit run lengths", compressed(8, 2)},
        {"embedded JPEG", compressed(24, 4)},
        {"embedded PNG", compressed(24, 5)},
        {"bit fields on 24 bits", compressed(24, 3)},
        {"bit fields with alpha mask", compressed(32, 6)},
        {"bit fields whose masks lie past the end", compressed(32, 3)},
        {"bit fields with red and blue swapped",
         WithBitFields(plain(32, 2, 2), 40, {0x000000FF, 0x0000FF00, 0x00FF0000, 0})},
        {"bit fields of fewer bits",
         WithBitFields(plain(32, 2, 2), 124, {0x00FF0000, 0x0000FF00, 0x0000000F, 0})},
        {"8-bit index at the colour count",
         [] {
             // With 16 colours the last valid index is 15, and the first pixel uses 16. The file
             // still has room for 256 entries, so only the colour count rules that index out.
             auto f = MakeBmp(8, 3, 1, [](int x, int) { return uint32_t(x ? 15 : 16); });
             Put32(f, 46, 16);
             return f;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap b;
        // The witness is made again for each case, so damage done by one cannot show up in the
        // next.
        MakeWitness(b);
        EXPECT_FALSE(b.LoadFromMemory(c.file.data(), c.file.size()));
        ExpectWitness(b);
    }
    CBitmap b;
    MakeWitness(b);
    // The length given is more than the 54 header bytes, so a check of the length alone would go
    // on to read through the null pointer.
    EXPECT_FALSE(b.LoadFromMemory(nullptr, 100));
    EXPECT_FALSE(b.LoadFile(nullptr));
    EXPECT_FALSE(b.LoadFile("no such file.bmp"));
    ExpectWitness(b);
}

TEST(BitmapFile, ReaderTakesRowsRightAtTheEndAndIgnoresUnusedFields) {
    auto f = MakeBmp(24, 2, 2, [](int x, int y) { return uint32_t(x + 2 * y + 1); });
    f[0] = 'X';            // signature
    Put32(f, 34, 12345);   // image size
    Put32(f, 46, 3);       // palette size: no palette in a 24-bit file
    // Two rows of 6 bytes, each padded to 8, give 70 bytes in all; a reader that wants even one
    // byte more would refuse the file.
    f.resize(54 + 2 * 8);  // exactly the rows: nothing to spare
    CBitmap b;
    ASSERT_TRUE(b.LoadFromMemory(f.data(), f.size()));
    // Pixel (1, 1) holds 1 + 2 * 1 + 1 = 4. Rows read in the wrong order would give 2, the value
    // of the pixel above it.
    EXPECT_EQ(At(b, 1, 1), 4u);
}

// The expected colours are the same for every case, so the layouts are compared with one picture
// and not just with themselves.
TEST(BitmapFile, LongerHeadersAndPlainBitFieldsReadAsThePlainLayout) {
    // One 5x3 picture of 15 colours stored in each layout; 32-bit files carry junk in the
    // fourth byte, as an alpha channel would.
    std::vector<uint32_t> palette(256);
    // Sets the top byte of every entry, so the junk is in the palette of the 8-bit files as well
    // as in the 32-bit pixels.
    for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i * 0x00130B05u + 0x00402010u);
    auto index = [](int x, int y) { return uint32_t(x + 5 * y); };
    auto color = [&](int x, int y) { return palette[index(x, y)]; };
    const auto p8 = MakeBmp(8, 5, 3, index, palette);
    const auto p24 = MakeBmp(24, 5, 3, color);
    const auto p32 = MakeBmp(32, 5, 3, color);
    // The indices run from 0 to 14, so a count of 15 is the smallest that covers them. A count of
    // 1000 is more than 8 bits can index and must not make the reader look for a longer palette.
    auto usedColors = [&](uint32_t n) {
        auto f = p8;
        Put32(f, 46, n);
        return f;
    };
    // These masks describe the byte order that plain 32-bit pixels already have. After a 40-byte
    // header the first three follow it as 12 extra bytes and push the rows from 54 to 66, so the
    // reader has to go by the pixel offset.
    const uint32_t usual[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    const uint32_t noAlpha[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"8 bits, 108-byte header", WithInfoHeader(p8, 108)},
        {"8 bits, 124-byte header", WithInfoHeader(p8, 124)},
        {"8 bits, 15 colours used, all indexed", usedColors(15)},
        {"8 bits, more than 256 colours claimed", usedColors(1000)},
        {"24 bits, 124-byte header", WithInfoHeader(p24, 124)},
        {"32 bits, 108-byte header", WithInfoHeader(p32, 108)},
        {"32-bit bit fields after a 40-byte header", WithBitFields(p32, 40, usual)},
        {"32-bit bit fields in a 108-byte header", WithBitFields(p32, 108, usual)},
        {"32-bit bit fields in a 124-byte header, no alpha", WithBitFields(p32, 124, noAlpha)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap b;
        ASSERT_TRUE(b.LoadFromMemory(c.file.data(), c.file.size()));
        ASSERT_TRUE(b.HasSize(5, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(At(b, x, y), color(x, y) & 0x00FFFFFF);
    }
}

// Saving must replace the file completely or not at all. The new picture differs from the old in
// size and colour, so even a partly written file would not match the bytes read before.
TEST(BitmapFile, SaveFailuresLeaveTheOldFile) {
    kestu::pack::TempFolder folder;
    GetPathResolver().SetProjectFolder(folder.Path().string());
    CBitmap old(2, 2);
    ASSERT_TRUE(old.SaveFile("Keep.bmp"));
    const auto before = ReadAll(folder.Path() / "Keep.bmp");
    CBitmap b(5, 5);
    Fill(b, 0x00FF0000);
    for (auto step : {AtomicWriter::Step::Create, AtomicWriter::Step::Write,
                      AtomicWriter::Step::Flush, AtomicWriter::Step::Rename}) {
        // Set again on each pass, since it makes only the next write fail, at the given step.
        AtomicWriter::FailNext(step);
        EXPECT_FALSE(b.SaveFile("Keep.bmp"));
        EXPECT_EQ(ReadAll(folder.Path() / "Keep.bmp"), before);
    }
    EXPECT_FALSE(b.SaveFile("No Folder/Keep.bmp"));
    EXPECT_FALSE(b.SaveFile(nullptr));
    // A 0x0 bitmap has no pixels to write; the save is refused before a file of that name appears.
    CBitmap empty(0, 0);
    EXPECT_FALSE(empty.SaveFile("Empty.bmp"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Empty.bmp"));
    // Only Keep.bmp may be left: no temporary file from the failed steps, and no folder created
    // for the bad path.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}
