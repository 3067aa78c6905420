// StretchStamp: nearest indices with mirroring and clipping, the smooth scalers, extreme sizes.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/Bitmap.h"
#include "tests/platform/BitmapTestSupport.h"

using namespace bitmap_test;

namespace {
// Each test stamps a small source bitmap onto a destination with CBitmap::StretchStamp and
// compares pixels; the last argument chooses nearest (false) or smooth (true) scaling. The nearest
// tests pin the exact source index for every destination pixel, including mirrored, clipped and
// extreme rectangles. The smooth tests check what holds for any weights, namely that flat colour
// stays flat and blends stay ordered, plus a few exact averages. Nearest keeps the top byte of a
// pixel, while smooth results are expected with it cleared.
constexpr uint32_t kTop = 0xAB000000;  // nearest copies all 32 bits
}

// Destination pixel i shows source pixel floor((i + 0.5) * sw / dw). For "3 to 2", i = 0 gives
// 0.75, so index 0, and i = 1 gives 2.25, so index 2: pixels 1 and 3.
TEST(StretchStamp, NearestPicksFloorOfCentreTimesRatio) {
    // Source row of 8 pixels kTop | 1..8; destination row of 8 pixels, 0 where untouched.
    const struct {
        const char* what;
        // A negative width runs left from its start: dx 4 with dw -4 covers columns 3 down to 0.
        int dx, dw, sx, sw;
        bool drawn;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"x2", 0, 8, 0, 4, true, {1, 1, 2, 2, 3, 3, 4, 4}},
        {"x1/2", 0, 4, 0, 8, true, {2, 4, 6, 8, 0, 0, 0, 0}},
        {"3 to 2", 0, 2, 0, 3, true, {1, 3, 0, 0, 0, 0, 0, 0}},
        {"same size", 1, 3, 2, 3, true, {0, 3, 4, 5, 0, 0, 0, 0}},
        {"mirrored destination", 4, -4, 0, 4, true, {4, 3, 2, 1, 0, 0, 0, 0}},
        {"mirrored source", 0, 4, 4, -4, true, {4, 3, 2, 1, 0, 0, 0, 0}},
        {"both negative", 4, -4, 4, -4, true, {1, 2, 3, 4, 0, 0, 0, 0}},
        {"mirrored x2", 8, -8, 0, 4, true, {4, 4, 3, 3, 2, 2, 1, 1}},
        {"clipped at the left", -2, 8, 0, 4, true, {2, 2, 3, 3, 4, 4, 0, 0}},
        {"clipped at the right", 6, 4, 0, 4, true, {0, 0, 0, 0, 0, 0, 1, 2}},
        {"source past its bitmap", 0, 4, 6, 4, true, {7, 8, 0, 0, 0, 0, 0, 0}},
        {"zero destination width", 0, 0, 0, 4, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"zero source width", 0, 4, 0, 0, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"destination outside", 8, 4, 0, 4, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"source outside", 0, 4, 8, 4, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"INT_MIN destination", INT_MIN, INT_MIN, 0, 4, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"INT_MAX destination", INT_MAX, INT_MAX, 0, 4, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        // 2^31 - 1 destination pixels from x = -2^30: the visible ones all show source 0.
        {"huge enlargement", -(1 << 30), INT_MAX, 0, 1, true, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"INT_MIN source size", 0, 8, 0, INT_MIN, false, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap src(8, 1), dst(8, 1);
        for (int i = 0; i < 8; ++i) src.pixels[i] = kTop | uint32_t(i + 1);
        // This equals the first source pixel, so a keyed copy would leave 0 wherever the table
        // expects 1.
        src.colorKey = kTop | 1;  // the key plays no part
        EXPECT_EQ(src.StretchStamp(dst, c.dx, 0, c.dw, 1, c.sx, 0, c.sw, 1, false), c.drawn);
        for (int i = 0; i < 8; ++i) {
            // A 0 in the table means untouched, so the marker byte is added to drawn pixels only.
            const uint32_t e = c.expected[i] ? kTop | c.expected[i] : 0;
            EXPECT_EQ(dst.pixels[i], e) << "column " << i;
        }
    }
}

TEST(StretchStamp, NearestScalesBothAxes) {
    CBitmap src(2, 2), dst(4, 4);
    const uint32_t q[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) src.pixels[i] = q[i];
    // Destination row 0 is the last step, i = 3: 3.5 * 2 / 4 = 1.75 picks source row 1, hence 3
    // and 4 on top.
    ASSERT_TRUE(src.StretchStamp(dst, 0, 4, 4, -4, 0, 0, 2, 2, false));  // upside down
    const uint32_t expected[4][4] = {{3, 3, 4, 4}, {3, 3, 4, 4}, {1, 1, 2, 2}, {1, 1, 2, 2}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(dst, x, y), expected[y][x]) << x << "," << y;
}

TEST(StretchStamp, SmoothKeepsAFlatPictureFlat) {
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {{640, 480, 100, 77}, {3, 3, 17, 29}, {50, 5, 7, 40}, {9, 9, -9, 9}, {1, 1, 5, 3}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh);
        // The destination is exactly as large as the stamp, so a pixel the scaler skips at an edge
        // fails the comparison too.
        CBitmap src(s.sw, s.sh), dst(std::abs(s.dw), std::abs(s.dh));
        Fill(src, 0xFF3C8AD7);
        ASSERT_TRUE(
            src.StretchStamp(dst, s.dw < 0 ? -s.dw : 0, 0, s.dw, s.dh, 0, 0, s.sw, s.sh, true));
        // Weights that don't sum to exactly one would shift a channel here. The source's 0xFF top
        // byte must come out as 0.
        EXPECT_EQ(Pixels(dst), std::vector<uint32_t>(dst.width * dst.height, 0x003C8AD7));
    }
}

TEST(StretchStamp, SmoothAveragesWhenShrinkingAndBlendsWhenEnlarging) {
    CBitmap pair(2, 1), one(1, 1);
    pair.pixels[0] = 0;
    pair.pixels[1] = 0x00FFFFFF;
    ASSERT_TRUE(pair.StretchStamp(one, 0, 0, 1, 1, 0, 0, 2, 1, true));
    EXPECT_EQ(one.pixels[0], 0x00808080u);  // 127.5 rounds up

    CBitmap wide(8, 1);
    ASSERT_TRUE(pair.StretchStamp(wide, 0, 0, 8, 1, 0, 0, 2, 1, true));
    EXPECT_EQ(wide.pixels[0], 0u);  // edges take the edge pixels
    EXPECT_EQ(wide.pixels[7], 0x00FFFFFFu);
    // Brightness may never fall from left to right; the exact blend is left open.
    for (int i = 1; i < 8; ++i) EXPECT_GE(wide.pixels[i] & 0xFF, wide.pixels[i - 1] & 0xFF);
    EXPECT_GT(wide.pixels[3] & 0xFF, 0u);
    EXPECT_LT(wide.pixels[3] & 0xFF, 255u);

    // A huge source rectangle shrunk onto one pixel ends at once: the part beyond the source
    // bitmap counts for its edge pixel.
    ASSERT_TRUE(pair.StretchStamp(one, 0, 0, 1, 1, 0, 0, INT_MAX, 1, true));
    // Only one of 2^31 - 1 source columns is black, so the average rounds to full white.
    EXPECT_EQ(one.pixels[0], 0x00FFFFFFu);
    // The rectangle runs left from x = 1, so it holds black column 0 and what lies beyond it, but
    // not white column 1. The nearest case with INT_MIN starts at 0, misses the bitmap altogether
    // and returns false.
    ASSERT_TRUE(pair.StretchStamp(one, 0, 0, 1, 1, 1, 0, INT_MIN, 1, true));
    EXPECT_EQ(one.pixels[0], 0u);
}
