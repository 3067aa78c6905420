// The window text layout: glyphs and lines cut from Shift-JIS text, wrapping, alignment, gauge
// bars, the typewriter and the search for the selected option.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/world/WindowTestSupport.h"

namespace worldtest {
namespace {

using kestu::Cp932Literal;

// The lines of a window, oldest first, as "kind:text".
std::vector<std::string> Lines(const CMessageWindow& window) {
    // window.lines points at the newest line and Older() leads back in time, so each entry goes in
    // at the front to give the oldest first.
    std::vector<std::string> lines;
    for (const CTextLine* line = window.lines; line != nullptr; line = line->Older())
        lines.insert(lines.begin(), std::to_string(line->kind) + ":" + line->Text());
    return lines;
}

using Layout = WindowTest;

// A window 10 cells wide holds 20 units, a unit being one byte of Shift-JIS text. Each case pushes
// one string and compares the lines it was cut into, kind 0 being plain text.
TEST_F(Layout, TextIsCutIntoLinesOfTheWindowsWidth) {
    const std::string twenty(20, 'a');
    const std::string kanji10 = Cp932Literal("一二三四五六七八九十");
    const std::string kanji = Cp932Literal("漢");
    struct Case {
        const char* what;
        std::string text;
        bool wrap;
        std::vector<std::string> lines;
    };
    // The limit is checked before a whole character goes in. After 19 letters one unit is free,
    // but 漢 needs two, so it moves to the next line and the unit stays blank. Without wrap, 漢 and
    // x are both lost after the ten that fit, and y returns because the line feed opens a new
    // line. The lone 0x81 counts as one byte since nothing but the end of the string follows it.
    const Case cases[] = {
        {"20 single-byte characters fill a line", twenty, true, {"0:" + twenty}},
        {"the 21st wraps", twenty + "b", true, {"0:" + twenty, "0:b"}},
        {"10 double-byte characters fill a line", kanji10, true, {"0:" + kanji10}},
        {"the 11th wraps", kanji10 + kanji, true, {"0:" + kanji10, "0:" + kanji}},
        {"without wrap it is dropped up to the next line feed",
         kanji10 + kanji + "x\ny",
         false,
         {"0:" + kanji10, "0:y"}},
        {"a double-byte character is never split",
         std::string(19, 'a') + kanji,
         true,
         {"0:" + std::string(19, 'a'), "0:" + kanji}},
        {"CR LF is a line feed", "ab\r\ncd", true, {"0:ab", "0:cd"}},
        {"a CR alone is skipped", "a\rb\r", true, {"0:ab"}},
        {"a lead byte before the end is a one-byte character", "ab\x81", true, {"0:ab\x81"}},
        {"a line feed at the end starts an empty line", "ab\n", true, {"0:ab", "0:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so that lines of an earlier string cannot join the list that
        // is compared.
        CMessageWindow window;
        window.Init(0, 0, 10, 4, 0);
        window.wrap = c.wrap;
        window.PushString(c.text.c_str(), kTextColour, 0);
        EXPECT_EQ(Lines(window), c.lines);
    }
}

// "ab漢" takes 1 + 1 + 2 = 4 units, so usedWidth and the sum of the glyphs' byte counts must both
// be 4. The limit of 20 is two units for each of the 10 cells.
TEST_F(Layout, WidthsCountEightPixelsABytePerCharacter) {
    CMessageWindow window;
    window.Init(0, 0, 10, 4, 0);
    window.PushString(("ab" + Cp932Literal("漢")).c_str(), kTextColour, 0);
    const CTextLine& line = *window.lines;
    EXPECT_EQ(line.usedWidth, 4);
    EXPECT_EQ(line.widthLimit, 20);
    int bytes = 0;
    for (const CTextGlyph* g = line.glyphs; g != nullptr; g = g->Next()) bytes += g->byteCount;
    EXPECT_EQ(bytes, 4);
    // The glyph list runs in reading order, unlike the line list: two steps from the head reach
    // the third character, the double-byte one.
    EXPECT_EQ(line.glyphs->Next()->Next()->byteCount, 2);
}

// "abcdef" uses 6 of 20 units, which leaves 14 spare. Centring gives half of them to the left at 8
// pixels each, 4 x 14 = 56, and right alignment gives all, 112. An indent of 2 takes 16 pixels and
// cuts the spare units to 12, so the centred text starts at 64 while the right-aligned text stays
// at 112.
TEST_F(Layout, AlignmentAndIndentPlaceTheText) {
    struct Case {
        const char* what;
        int align;
        int indent;
        int textX;
    };
    const Case cases[] = {
        {"left", 0, 0, 0},
        {"left, indented by 3 units", 0, 3, 24},
        {"centre: 6 units in 20 start at 4 x 14", 1, 0, 56},
        {"centre, indented", 1, 2, 16 + 4 * 12},
        {"right: the text ends at the edge", 2, 0, 8 * 14},
        {"right, indented", 2, 2, 16 + 8 * 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMessageWindow window;
        window.Init(0, 0, 10, 4, 0);
        // Align and indent are set before there is any text, so the line that PushString makes has
        // to take them over from the window. The clamping test further down sets them in the
        // opposite order.
        window.SetAlign(c.align);
        window.SetIndent(c.indent);
        window.PushString("abcdef", kTextColour, 0);
        EXPECT_EQ(window.lines->TextX(), c.textX);
    }
}

// A bar's width counts cells of 16 pixels, the indent units of 8. With 10 cells the content is 160
// pixels wide, so a 4-cell bar is centred at (160 - 64) / 2 = 48. An indent of 4 takes 32 pixels
// and leaves (160 - 32) / 16 = 8 cells for a bar that asks for 1000.
TEST_F(Layout, GaugeBarsArePlacedAndClamped) {
    struct Case {
        const char* what;
        int cells;
        int indent;
        int width;
        int align;
        int wantWidth;
        int wantX;
    };
    // Where the two bounds conflict, the minimum of 2 cells wins. A 2-cell window with an indent
    // of 2 has room for one cell, yet the bar keeps 2, and right alignment then puts it at 0, left
    // of the indent.
    const Case cases[] = {
        {"left", 10, 0, 4, 0, 4, 0},
        {"centre", 10, 0, 4, 1, 4, 48},
        {"right ends at the content's edge", 10, 0, 4, 2, 4, 96},
        {"right, indented, still ends at the edge", 10, 4, 4, 2, 4, 96},
        {"centre, indented", 10, 4, 4, 1, 4, 32 + (96 - 32) / 2},
        {"wider than the line: what fits beside the indent", 10, 4, 1000, 0, 8, 32},
        {"narrower than 2 cells: 2", 10, 0, -3, 0, 2, 0},
        {"a 2-cell window takes 2 cells at most", 2, 0, 1000, 0, 2, 0},
        {"in an indented 2-cell window the lower bound wins", 2, 2, 1000, 2, 2, 32 - 32},
        {"a 2-cell window and a negative width", 2, 0, -3, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMessageWindow window;
        window.Init(0, 0, c.cells, 2, 0);
        window.SetIndent(c.indent);
        window.PushGraph(c.width, c.align, 0, 1, 2);
        ASSERT_NE(window.lines->graph, nullptr);
        EXPECT_EQ(window.lines->graph->width, c.wantWidth);
        EXPECT_EQ(window.lines->GraphX(), c.wantX);
        // A right-aligned bar has to end exactly at the content's edge, with or without an indent:
        // 96 + 16 x 4 = 160, and 0 + 16 x 2 = 32 in the narrow window.
        if (c.align == 2) {
            EXPECT_EQ(c.wantX + 16 * c.wantWidth, window.contentWidth);
        }
    }
}

// With a maximum of 0 or less the pair becomes 1 of 1, so the value of 3 passed in is not kept and
// the ratio has no zero below the line.
TEST_F(Layout, AGaugeWithoutAPositiveMaxIsFull) {
    for (int max : {0, -7}) {
        const CWindowGraph graph(4, 0, 0, 3, max);
        EXPECT_EQ(graph.value, 1) << max;
        EXPECT_EQ(graph.max, 1) << max;
    }
    // A value above a positive maximum is stored as it is: the constructor does not cut INT_MAX
    // down to 3.
    const CWindowGraph big(4, 0, 0, INT_MAX, 3);
    EXPECT_EQ(big.value, INT_MAX);
}

// Four cells give 8 units, and the option's indent of 2 leaves 6. The ten letters split into
// "abcdef" on the option line (kind 1) and "ghij" on a continuation (kind 2). The line feed opens
// another continuation, not a plain line, so "k" still belongs to the option.
TEST_F(Layout, OptionsAppearAtOnceAndBreakIntoContinuations) {
    CMessageWindow window;
    window.Init(0, 0, 4, 4, 0);
    window.PushString("hi", kTextColour, 5);
    window.PushOption(42);
    window.PushString("abcdefghij\nk", kTextColour, 5);  // 6 units fit beside the indent of 2
    EXPECT_EQ(Lines(window), (std::vector<std::string>{"0:hi", "1:abcdef", "2:ghij", "2:k"}));
    const CTextLine* line = window.lines;
    // The walk goes from the newest line back to the plain "hi", which is sure to end it. The
    // option's glyphs were pushed with a delay of 5 as well, but must hold 0.
    for (; line->kind != kLineText; line = line->Older()) {
        EXPECT_EQ(line->indent, 2);
        for (const CTextGlyph* g = line->glyphs; g != nullptr; g = g->Next())
            EXPECT_EQ(g->delay, 0);
    }
    EXPECT_EQ(line->glyphs->delay, 5);  // plain text keeps its delay
    // Two steps back from "k" and "ghij" is the line that PushOption made. It alone carries the
    // option's index and value. Continuations have index -1, and optionCount counts options, not
    // lines.
    const CTextLine* option = window.lines->Older()->Older();
    EXPECT_EQ(option->optionIndex, 0);
    EXPECT_EQ(option->value, 42);
    EXPECT_EQ(window.lines->optionIndex, -1);
    EXPECT_EQ(window.optionCount, 1);
}

// One cell is 2 units, and the option's indent uses both. A continuation would have the same
// indent, so breaking the line could never make room. That the push returns at all is part of what
// is tested.
TEST_F(Layout, AnIndentThatLeavesNoRoomDropsTheTextInsteadOfBreakingForEver) {
    // In a window one cell wide an option's indent of 2 fills the line.
    CMessageWindow window;
    window.Init(0, 0, 1, 2, 0);
    window.PushOption(1);
    window.PushString("abc", kTextColour, 0);
    EXPECT_EQ(Lines(window), (std::vector<std::string>{"1:"}));
}

TEST_F(Layout, SetAlignAndSetIndentAreClampedAndReachTheNewestLine) {
    struct Case {
        int value;
        int align;
        int indent;
    };
    // Align is held to 0 to 2 and indent to 0 to 18, which leaves 2 of the 20 units, enough for
    // one double-byte character. So 3 becomes align 2 but stays indent 3.
    const Case cases[] = {{-1, 0, 0}, {1, 1, 1}, {3, 2, 3}, {1000, 2, 18}, {INT_MIN, 0, 0}};
    for (const Case& c : cases) {
        CMessageWindow window;
        window.Init(0, 0, 10, 2, 0);
        // The text comes first so that a line exists for the setters to reach. They must change
        // that line as well as the window's own values for later lines.
        window.PushString("x", kTextColour, 0);
        window.SetAlign(c.value);
        window.SetIndent(c.value);
        EXPECT_EQ(window.align, c.align) << c.value;
        EXPECT_EQ(window.indent, c.indent) << c.value;
        EXPECT_EQ(window.lines->align, c.align) << c.value;
        EXPECT_EQ(window.lines->indent, c.indent) << c.value;
    }
}

// The typewriter: each glyph's delay is paid from the frame's budget, older lines first.
TEST_F(Layout, TheTypewriterPaysEachGlyphsDelayFromTheBudget) {
    CMessageWindow window;
    window.Init(0, 0, 10, 4, 0);
    window.Draw();
    window.PushString("ab", kTextColour, 5);
    window.PushString("\ncd", kTextColour, 0);
    // Lines are visited from the newest, so each line's delays go in at the front as a block,
    // which keeps the glyphs within a line in reading order.
    auto delays = [&] {  // oldest line first
        std::vector<int> all;
        for (const CTextLine* line = window.lines; line != nullptr; line = line->Older()) {
            std::vector<int> one;
            for (const CTextGlyph* g = line->glyphs; g != nullptr; g = g->Next())
                one.push_back(g->delay);
            all.insert(all.begin(), one.begin(), one.end());
        }
        return all;
    };
    EXPECT_EQ(delays(), (std::vector<int>{5, 5, 0, 0}));
    // 3 units: the first glyph is not there yet; the second line waits for the first.
    EXPECT_EQ(window.lines->RevealAll(window, 0, 4, 3, kNoSelection), 0);
    EXPECT_EQ(delays(), (std::vector<int>{2, 5, 0, 0}));
    // The 7 units pay the 2 still owed by the first glyph and the 5 of the second, with nothing
    // left over. The result is therefore 0 although every delay is now paid, and it takes a
    // further call to report the text complete with a positive rest.
    EXPECT_EQ(window.lines->RevealAll(window, 0, 4, 7, kNoSelection), 0);
    EXPECT_EQ(delays(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(window.lines->RevealAll(window, 0, 4, 1, kNoSelection), 1);  // all there
    EXPECT_EQ(window.lines->RevealAll(window, 0, 4, 10, kNoSelection), 10);
}

// Glyphs pushed with delay 0 cost nothing, so the very first call hands back its whole budget and
// reports the text complete.
TEST_F(Layout, TextWithoutDelayShowsAtOnce) {
    CMessageWindow window;
    window.Init(0, 0, 10, 4, 0);
    window.PushString("abc\ndef", kTextColour, 0);
    EXPECT_EQ(window.lines->RevealAll(window, 0, 4, 1, kNoSelection), 1);
}

TEST_F(Layout, TheSelectionIsFoundOnlyThroughOptionLines) {
    // An earlier selection's option 0 stands behind a plain line; the new option 0 is found.
    CMessageWindow window;
    // This builds five lines: "old", "plain", "new 0", "new 1" and the continuation "more". Both
    // "old" and "new 0" carry option index 0, so the search has to stop at the plain line to pick
    // the right one.
    window.Init(0, 0, 10, 3, 0);
    window.PushOption(1);
    window.PushString("old", kTextColour, 0);
    // As a selection leaves it: a plain line after the old options, the count back at 0.
    window.lines = window.lines->NewLine(kLineText, 0);
    // Numbering starts from this count, so the next PushOption gets index 0 again.
    window.optionCount = 0;
    window.PushString("plain", kTextColour, 0);
    window.PushOption(2);
    window.PushString("new 0", kTextColour, 0);
    window.PushOption(3);
    window.PushString("new 1\nmore", kTextColour, 0);
    struct Case {
        int scroll;
        int selected;
        const char* want;  // text of the selected line, "" for none
    };
    const Case cases[] = {
        {0, 0, "new 0"}, {0, 1, "new 1"}, {4, 0, "new 0"},  // above the view: still found
        {0, 2, ""},      {0, -1, ""},     {2, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scroll) + " " + std::to_string(c.selected));
        // Cleared before each search, so a pointer left by the case before cannot pass for a new
        // find in the cases that expect none.
        window.selectedLine = nullptr;
        window.lines->RevealAll(window, c.scroll, 3, 1, c.selected);
        EXPECT_EQ(window.selectedLine != nullptr ? window.selectedLine->Text() : "", c.want);
    }
}

// Work that recursed once for each line would risk running out of stack here. Every push ends in a
// line feed, so the newest line is empty and has index 100000, counted from 0.
TEST_F(Layout, AHundredThousandLinesAreShownWithoutDeepCalls) {
    CMessageWindow window;
    window.Init(0, 0, 10, 5, 0);
    for (int i = 0; i < 100000; ++i) window.PushString("line\n", kTextColour, 1);
    EXPECT_EQ(window.lines->index, 100000);
    window.Draw();
    window.Show();
    window.scroll = 99998;
    window.Show();
    EXPECT_EQ(window.lines->RevealAll(window, 0, 5, 3, 0), 0);
    EXPECT_GT(window.lines->RevealAll(window, 99998, 5, 100, 0), 0);
}

// The content holds each glyph drawn alone at the text's x plus 8 pixels a byte before it, as
// the test's own DrawText draws it.
TEST_F(Layout, TheContentHoldsEachGlyphAtItsUnits) {
    KESTU_REQUIRE(HaveGlyphs(), "a font with Japanese glyphs");
    CMessageWindow window;
    window.Init(2, 3, 10, 3, 0);
    window.Draw();
    window.SetAlign(1);
    window.PushString(("Ab" + Cp932Literal("漢") + "c").c_str(), 0x10E020, 0);
    window.PushString(std::string("\n").append(Cp932Literal("字")).c_str(), 0xE0E0E0, 0);
    window.Show();
    // The expected picture starts as the window's background, stamped from the frame image. A copy
    // is kept before any text is drawn on it.
    CBitmap want(window.contentWidth, window.contentHeight);
    window.frameImage.PlainStamp(want, 0, 0, 16, 16, window.contentWidth, window.contentHeight);
    const std::vector<uint32_t> bare(want.pixels, want.pixels + want.width * want.height);
    // The first line is 1 + 1 + 2 + 1 = 5 units wide, so centring starts it at 4 x (20 - 5) = 60
    // pixels. The steps that follow are 8, 16 and 32, since 漢 takes 16 pixels. The second line has
    // 2 units and starts at 4 x 18 = 72, one row of 16 pixels down.
    const int x0 = 4 * (20 - 5);
    want.DrawText(x0, 0, "A", *g_systemFont, 0x10E020, 256);
    want.DrawText(x0 + 8, 0, "b", *g_systemFont, 0x10E020, 256);
    want.DrawText(x0 + 16, 0, Cp932Literal("漢").c_str(), *g_systemFont, 0x10E020, 256);
    want.DrawText(x0 + 32, 0, "c", *g_systemFont, 0x10E020, 256);
    want.DrawText(4 * 18, 16, Cp932Literal("字").c_str(), *g_systemFont, 0xE0E0E0, 256);
    const std::vector<uint32_t> got(window.content.pixels,
                                    window.content.pixels + want.width * want.height);
    const std::vector<uint32_t> expected(want.pixels, want.pixels + want.width * want.height);
    // Without this check a DrawText that drew nothing would leave both pictures equal to the
    // background, and the comparison below would pass without testing a glyph.
    EXPECT_NE(expected, bare);  // the glyphs left ink
    EXPECT_EQ(got, expected);
    // And the screen shows the content inside the frame.
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            ASSERT_EQ(PixelAt(*g_screen, window.contentX + x, window.contentY + y),
                      PixelAt(want, x, y));
}

}  // namespace
}  // namespace worldtest
