// The box we draw ourselves: its key and click rules, its size limits, its ink.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/BoxView.h"
#include "platform/host/TextCodec.h"
#include "tests/platform/host/FontSupport.h"

namespace kestu {
namespace {

// Drives BoxView directly with keys, clicks and a plain pixel buffer. Key sequences are checked
// against a table of expected answers. Button positions are found by painting the box and
// searching the pixels for the unfocused border colour, and the clicks are aimed from the
// rectangle found. The painted buffer starts out filled with a marker colour, which shows whether
// Paint reached every pixel. Tests that depend on real glyphs are skipped, or fail under CI, when
// the font has none.
std::shared_ptr<const HostFont> UiFont() {
    return CreateFreeTypeFont(UiFontRequest());
}

TEST(BoxView, KeySequences) {
    using K = BoxKey;
    struct Case {
        BoxButtons buttons;
        std::vector<BoxKey> keys;
        std::optional<BoxAnswer> answer;  // after the last key
    };
    // In a Yes/No box the focus starts on Yes and wraps round: one Tab then Enter gives No, two
    // Tabs give Yes again. Y and N answer directly wherever the focus is, and Escape gives no
    // answer.
    const Case cases[] = {
        {BoxButtons::Ok, {K::Enter}, BoxAnswer::Ok},
        {BoxButtons::Ok, {K::Space}, BoxAnswer::Ok},
        {BoxButtons::Ok, {K::Escape}, BoxAnswer::Ok},
        {BoxButtons::Ok, {K::Y}, std::nullopt},
        {BoxButtons::Ok, {K::Tab, K::Enter}, BoxAnswer::Ok},
        {BoxButtons::YesNo, {K::Enter}, BoxAnswer::Yes},
        {BoxButtons::YesNo, {K::Escape}, std::nullopt},
        {BoxButtons::YesNo, {K::Y}, BoxAnswer::Yes},
        {BoxButtons::YesNo, {K::N}, BoxAnswer::No},
        {BoxButtons::YesNo, {K::Tab, K::Enter}, BoxAnswer::No},
        {BoxButtons::YesNo, {K::Tab, K::Tab, K::Enter}, BoxAnswer::Yes},
        {BoxButtons::YesNo, {K::BackTab, K::Space}, BoxAnswer::No},
        {BoxButtons::YesNo, {K::Right, K::Enter}, BoxAnswer::No},
        {BoxButtons::YesNo, {K::Down, K::Up, K::Enter}, BoxAnswer::Yes},
        {BoxButtons::YesNo, {K::Right, K::Left, K::Enter}, BoxAnswer::Yes},
        {BoxButtons::YesNo, {K::Tab, K::Y}, BoxAnswer::Yes},
    };
    auto font = UiFont();
    for (const Case& c : cases) {
        // A new view for each case, so focus moved by one sequence can't leak into the next.
        BoxView view("c", "t", c.buttons, font);
        std::optional<BoxAnswer> answer;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            answer = view.HandleKey(c.keys[i]);
            // An answer before the last key would mean the box had closed early and the later keys
            // tested nothing.
            if (i + 1 < c.keys.size()) {
                ASSERT_FALSE(answer.has_value()) << "key " << i;
            }
        }
        EXPECT_EQ(answer, c.answer) << "case " << (&c - cases);
    }
    BoxView yesNo("c", "t", BoxButtons::YesNo, font);
    EXPECT_EQ(yesNo.HandleClose(), std::nullopt);  // no way out but an answer
    BoxView ok("c", "t", BoxButtons::Ok, font);
    EXPECT_EQ(ok.HandleClose(), BoxAnswer::Ok);
}

// The bounding box of the pixels of one colour; empty when there is none.
struct Rect {
    // The sides start inverted, so the first matching pixel sets all four; right stays -1 when
    // nothing matches.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};
Rect FindColour(const std::vector<uint32_t>& pixels, int width, uint32_t colour) {
    Rect r;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] != colour) continue;
        // Rows are packed without padding: at width 300, index 650 is x 50, y 2.
        int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        r.left = std::min(r.left, x), r.top = std::min(r.top, y);
        r.right = std::max(r.right, x), r.bottom = std::max(r.bottom, y);
    }
    return r;
}

// Must equal the colour Paint gives the unfocused button and appear nowhere else in the box, or
// the rectangle found would be missing or too large.
constexpr uint32_t kUnfocusedBorder = 0xADADAD;

std::vector<uint32_t> Painted(const BoxView& view) {
    std::vector<uint32_t> pixels(static_cast<size_t>(view.Width()) * view.Height(), 0x123456);
    view.Paint(pixels.data(), view.Width());
    return pixels;
}

TEST(BoxView, ClickPressesTheButtonUnderIt) {
    auto font = UiFont();
    BoxView view("c", "Quit?", BoxButtons::YesNo, font);
    // The unfocused button ("いいえ" at first) is the one with the plain border.
    Rect no = FindColour(Painted(view), view.Width(), kUnfocusedBorder);
    ASSERT_FALSE(no.Empty());
    EXPECT_EQ(view.HandleClick(no.left - 3, (no.top + no.bottom) / 2), std::nullopt);
    EXPECT_EQ(view.HandleClick(-1, -1), std::nullopt);
    EXPECT_EQ(view.HandleClick((no.left + no.right) / 2, (no.top + no.bottom) / 2), BoxAnswer::No);
    // The click above must have left the focus on Yes: Tab then moves it to No, and Yes takes the
    // plain border.
    view.HandleKey(BoxKey::Tab);
    Rect yes = FindColour(Painted(view), view.Width(), kUnfocusedBorder);
    ASSERT_FALSE(yes.Empty());
    EXPECT_LT(yes.right, no.left);
    EXPECT_EQ(view.HandleClick(yes.left + 1, yes.top + 1), BoxAnswer::Yes);
}

TEST(BoxView, PaintsEveryPixelAndInk) {
    auto font = UiFont();
    // Belongs in the test body itself, because the macro's skip and failure return from the
    // enclosing function.
    KESTU_REQUIRE(font->HasGlyphs(), "fonts-ipafont-gothic");
    BoxView view(Cp932Literal("Kestu II RPG ランタイム"), Cp932Literal("セーブしますか？"),
                 BoxButtons::YesNo, font);
    std::vector<uint32_t> pixels = Painted(view);
    int dark = 0, grey = 0;
    for (uint32_t p : pixels) {
        ASSERT_NE(p, 0x123456u) << "a pixel left unpainted";
        ASSERT_EQ(p >> 24, 0u);
        // The shift yields red alone only because the top byte was just checked to be zero.
        bool neutral = (p >> 16) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF);
        // Each true condition adds 1. Neutral values from 0xD0 up count as neither, which keeps
        // light backgrounds out of both totals.
        dark += neutral && (p & 0xFF) < 0x50;
        grey += neutral && (p & 0xFF) >= 0x50 && (p & 0xFF) < 0xD0;
    }
    EXPECT_GT(dark, 50);  // glyph stems
    EXPECT_GT(grey, 50);  // their anti-aliased edges
}

TEST(BoxView, LongTextsStayInsideTheGamePicture) {
    auto font = UiFont();
    KESTU_REQUIRE(font->HasGlyphs(), "fonts-ipafont-gothic");
    struct Case {
        std::string text;
        int minHeight;  // at least this tall (lines really were broken)
    };
    std::string manyLines;
    // At the UI font's 12-pixel cell, 200 lines would need 2400 pixels, so the 480 limit has to
    // cut in.
    for (int i = 0; i < 200; ++i) manyLines += "line\n";
    const Case cases[] = {
        {std::string(5000, 'w'), 200},
        {manyLines, 400},
        {std::string(3000, '\x82'), 100},  // lead bytes pairing with each other
        {"\x82", 0},                       // a lead byte at the very end
        {"", 0},
    };
    for (const Case& c : cases) {
        BoxView view("c", c.text, BoxButtons::Ok, font);
        EXPECT_LE(view.Width(), 640);
        EXPECT_LE(view.Height(), 480);
        EXPECT_GE(view.Height(), c.minHeight);
        // The buffer holds exactly Width * Height pixels, so a write past the last row leaves the
        // allocation.
        Painted(view);  // and draws inside its own bounds (the sanitizers watch)
    }
}

}  // namespace
}  // namespace kestu
