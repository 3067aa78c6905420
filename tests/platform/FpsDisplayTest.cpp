// ShowFPS: the measured rate as text, shadowed, in the top left corner of the screen surface.
#include <gtest/gtest.h>

#include "platform/Bitmap.h"
#include "platform/FpsDisplay.h"
#include "platform/host/Font.h"
#include "platform/host/TextCodec.h"
#include "tests/platform/BitmapTestSupport.h"
#include "tests/platform/host/FontSupport.h"

using namespace bitmap_test;

namespace {
// Compares ShowFPS, pixel for pixel, with the same text drawn by hand through DrawText over a copy
// of the same random background.
constexpr uint32_t kShadow = 0x00102030;
constexpr uint32_t kFps = 0x00F0E0D0;
}  // namespace

TEST(FpsDisplay, DrawsTheRateInShadowThenInItsColour) {
    kestu::FontRequest request;
    request.face = kestu::Cp932Literal("ＭＳ ゴシック");
    const auto font = kestu::CreateFreeTypeFont(request);
    KESTU_REQUIRE(font->HasGlyphs(), "fonts-ipafont-gothic");

    CBitmap screen(640, 480);
    // The rate is rounded to one decimal: 29.96 becomes 30.0, while 7.25, an exact tie in binary,
    // goes to the even digit and reads 7.2.
    const struct {
        double rate;
        const char* text;
    } cases[] = {{30.0, "FPS: 30.0"}, {0.0, "FPS: 0.0"}, {29.96, "FPS: 30.0"}, {7.25, "FPS: 7.2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FillRandom(screen, 5);
        CBitmap expected(640, 480);
        std::copy(screen.pixels, screen.pixels + 640 * 480, expected.pixels);
        // The shadow goes first, one pixel down and right, so the text covers it where they
        // overlap.
        expected.DrawText(1, 1, c.text, *font, kShadow, 256);
        expected.DrawText(0, 0, c.text, *font, kFps, 256);
        // Makes sure the drawing changes something; otherwise a ShowFPS that drew nothing would
        // pass.
        ASSERT_NE(Pixels(expected), Pixels(screen));
        ShowFPS(screen, *font, c.rate, kShadow, kFps);
        EXPECT_EQ(Pixels(screen), Pixels(expected));
    }
}
