// Colour ramps and whole-picture effects: their values, their limits and the clipped ramp.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>

#include "platform/Bitmap.h"
#include "tests/platform/BitmapTestSupport.h"

using namespace bitmap_test;

// Paints small bitmaps, runs the colour effects and ramps on them in place, and compares the
// pixels with worked values. This first test is a table of one colour before and after each
// effect, with strengths at and far beyond the ends of 0 to 256. The later ones check that
// negating undoes itself, that the grey value is right for every colour, and that ramps stay
// inside the bitmap.
TEST(ColorEffects, EffectsGiveTheirPixels) {
    // Results are truncated: Darkness 128 takes 101 to 101 * 128 / 256 = 50. The Lightness rows
    // agree with c + (256 - c) * v / 256, so 101 at 128 gives 101 + 77 = 178. For red, Monotone
    // has a luminance of 76, and 76 * 255 / 256 gives 75.
    const struct {
        const char* what;
        std::function<void(CBitmap&)> effect;
        uint32_t before, after;
    } cases[] = {
        {"Darkness 0 is black", [](CBitmap& b) { b.EffectDarkness(0); }, 0xFF123456, 0},
        {"Darkness INT_MIN is black", [](CBitmap& b) { b.EffectDarkness(INT_MIN); }, 0x00FFFFFF, 0},
        {"Darkness 256 changes nothing", [](CBitmap& b) { b.EffectDarkness(256); }, 0xFF123456,
         0xFF123456},
        {"Darkness 128 halves", [](CBitmap& b) { b.EffectDarkness(128); }, 0xFFFF6503,
         Rgb(127, 50, 1)},
        {"Darkness 200", [](CBitmap& b) { b.EffectDarkness(200); }, Rgb(255, 100, 1),
         Rgb(199, 78, 0)},
        {"Lightness 256 is white", [](CBitmap& b) { b.EffectLightness(256); }, 0xFF123456,
         0x00FFFFFF},
        {"Lightness INT_MAX is white", [](CBitmap& b) { b.EffectLightness(INT_MAX); }, 0,
         0x00FFFFFF},
        {"Lightness 0 changes nothing", [](CBitmap& b) { b.EffectLightness(0); }, 0xFF123456,
         0xFF123456},
        {"Lightness 128", [](CBitmap& b) { b.EffectLightness(128); }, Rgb(0, 255, 101),
         Rgb(128, 255, 178)},
        {"Lightness 1", [](CBitmap& b) { b.EffectLightness(1); }, Rgb(0, 255, 10), Rgb(1, 255, 10)},
        {"Nega", [](CBitmap& b) { b.EffectNega(); }, 0xFF123456, 0x00EDCBA9},
        {"Monotone white of red", [](CBitmap& b) { b.EffectMonotone(0x00FFFFFF); }, 0x00FF0000,
         Rgb(75, 75, 75)},
        {"Monotone white of white keeps 255 * 255 / 256",
         [](CBitmap& b) { b.EffectMonotone(0x00FFFFFF); }, 0x00FFFFFF, Rgb(254, 254, 254)},
        {"Monotone keeps the top byte", [](CBitmap& b) { b.EffectMonotone(0x00FF8000); },
         0x7F00FF00, 0x7F000000 | Rgb(149, 75, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap b(3, 2);
        Fill(b, c.before);
        c.effect(b);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(b.pixels[i], c.after) << std::hex << b.pixels[i];
    }
}

TEST(ColorEffects, NegaTwiceRestoresThePicture) {
    CBitmap b(17, 9);
    FillRandom(b, 7);
    const auto before = Pixels(b);
    b.EffectNega();
    // Without this check an effect that did nothing would pass the test as well.
    EXPECT_NE(Pixels(b), before);
    b.EffectNega();
    EXPECT_EQ(Pixels(b), before);
}

TEST(ColorEffects, MonotoneLuminanceEqualsTheDoubleExpressionEverywhere) {
    // The integer weights must give the double sum's truncation for every colour. With the
    // colour (0, 0, 255) blue becomes L * 255 / 256, which tells every L apart but 0 and 1.
    CBitmap b(256, 1);
    // One row of 256 pixels holds every blue for a given red and green, so one call covers 256
    // colours. The row is refilled each time because the effect overwrites it.
    for (uint32_t r = 0; r < 256; ++r) {
        for (uint32_t g = 0; g < 256; ++g) {
            for (uint32_t bl = 0; bl < 256; ++bl) b.pixels[bl] = Rgb(r, g, bl);
            b.EffectMonotone(0x000000FF);
            for (uint32_t bl = 0; bl < 256; ++bl) {
                // The weights are float constants widened to double, which differ slightly from
                // the same decimals written as doubles. White gives just under 256, so the floor
                // stays at 255.
                const double l =
                    double(0.300084f) * r + double(0.5889104f) * g + double(0.114927f) * bl;
                const uint32_t expected = uint32_t(std::floor(l)) * 255 / 256;
                ASSERT_EQ(b.pixels[bl], expected) << r << "," << g << "," << bl;
            }
        }
    }
}

TEST(ColorEffects, RampsMultiplyAndClipToTheBitmap) {
    const uint32_t white = 0x00FFFFFF;
    // f(i) = 255 * (4 - i) / 4: 255, 191, 127, 63.
    CBitmap h(4, 2);
    Fill(h, 0xFFFFFFFF);
    // The ramp stops one step short of its second colour: the last of four columns still has
    // factor 63, not 0.
    h.ShadeGradientH(0, 0, 4, 2, white, 0);
    const uint32_t ramp[4] = {255, 191, 127, 63};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_EQ(At(h, x, y), ramp[x] * 0x00010101u);

    // Starting two columns left of the bitmap: the visible part takes the ramp's right half.
    CBitmap clipped(4, 1);
    Fill(clipped, white);
    // Columns -2 and -1 use up i = 0 and 1, so column 0 starts at i = 2 with 127. The height of 5
    // is cut to the single row, and column 2 lies past the ramp's end.
    clipped.ShadeGradientH(-2, 0, 4, 5, white, 0);
    EXPECT_EQ(At(clipped, 0, 0), 127 * 0x00010101u);
    EXPECT_EQ(At(clipped, 1, 0), 63 * 0x00010101u);
    EXPECT_EQ(At(clipped, 2, 0), white);

    CBitmap v(1, 4);
    Fill(v, Rgb(200, 100, 50));
    // Only green changes along this ramp, from 0 towards 255: row 2 has factor 0, and row 3 has
    // 255 / 4 = 63, giving 100 * 63 / 255 = 24. Red and blue keep factor 255.
    v.ShadeGradientV(0, 2, 1, 4, Rgb(255, 0, 255), white);  // rows 2, 3 take j = 0, 1
    EXPECT_EQ(At(v, 0, 1), Rgb(200, 100, 50));
    EXPECT_EQ(At(v, 0, 2), Rgb(200, 0, 50));
    EXPECT_EQ(At(v, 0, 3), Rgb(200, 100 * 63 / 255, 50));

    CBitmap none(4, 4);
    Fill(none, white);
    // None of these rectangles covers a pixel: no height, negative height, a right edge beyond
    // INT_MAX, one ending at -1, and one starting just past the last column.
    for (auto [x, y, w, hh] : {std::array<int, 4>{0, 0, 0, 4},
                               {0, 0, 4, -1},
                               {INT_MAX, 0, INT_MAX, 4},
                               {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                               {4, 0, 4, 4}}) {
        // Both ramp colours are black, so a single touched pixel would turn from white to black.
        none.ShadeGradientH(x, y, w, hh, 0, 0);
        none.ShadeGradientV(x, y, w, hh, 0, 0);
    }
    EXPECT_EQ(Pixels(none), std::vector<uint32_t>(16, white));
    none.ShadeGradientV(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0);
    EXPECT_EQ(Pixels(none), std::vector<uint32_t>(16, white));
}
