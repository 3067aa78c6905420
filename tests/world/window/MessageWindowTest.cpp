// The message window's geometry, frame, marks, gauge bars and skins, checked pixel by pixel
// against skins whose every pixel names where it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/PathResolver.h"
#include "tests/world/WindowTestSupport.h"
#include "tools/pack/BitmapsSection.h"
#include "tools/pack/Project.h"
#include "tools/pack/TempFolder.h"

namespace worldtest {
namespace {

using Window = WindowTest;

TEST_F(Window, InitKeepsTheGeometryWithinItsBounds) {
    struct Case {
        int x, y, w, h;
        int wantX, wantY, wantW, wantH;
    };
    const int far = kMaxWindowCellPosition;
    const Case cases[] = {
        {3, 4, 20, 5, 3, 4, 20, 5},
        {0, 0, -5, -5, 0, 0, 1, 0},  // height 0: the frame alone
        {0, 0, 0, 0, 0, 0, 1, 0},
        {0, 0, 100000, 100000, 0, 0, 128, 128},
        {INT_MIN, INT_MIN, 4, 4, -far, -far, 4, 4},
        {INT_MAX, INT_MAX, 4, 4, far, far, 4, 4},
        {-3, -2, 1, 1, -3, -2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        CMessageWindow window;
        window.Init(c.x, c.y, c.w, c.h, 3);
        EXPECT_EQ(window.x, c.wantX);
        EXPECT_EQ(window.y, c.wantY);
        EXPECT_EQ(window.w, c.wantW);
        EXPECT_EQ(window.h, c.wantH);
        EXPECT_EQ(window.frameX, 16 * c.wantX);
        EXPECT_EQ(window.contentY, 16 * (c.wantY + 1));
        EXPECT_TRUE(window.background.HasSize(16 * (c.wantW + 2), 16 * (c.wantH + 2)));
        EXPECT_TRUE(window.frameImage.HasSize(16 * (c.wantW + 2), 16 * (c.wantH + 2)));
        if (c.wantH > 0) {
            EXPECT_TRUE(window.content.HasSize(16 * c.wantW, 16 * c.wantH));
        }
        EXPECT_EQ(window.translucent, 1);
        EXPECT_EQ(window.scrollMarks, 1);
        EXPECT_EQ(window.savedLineCount, -1);
        // Each showing works wherever the window lies.
        PatternScreen();
        const std::vector<uint32_t> before = Screen();
        window.PushString("text", kTextColour, 0);
        window.PushGraph(2, 0, 0, 1, 1);
        window.Draw();
        window.Show();
        window.DrawScrollMarks();
        window.DrawWaitMark();
        window.Hide();
        EXPECT_EQ(Screen(), before);
    }
}

TEST_F(Window, AWindowNeverSizedTakesNothingAndDrawsNothing) {
    PatternScreen();
    const std::vector<uint32_t> before = Screen();
    CMessageWindow window;
    window.SetIndent(5);
    window.PushString("abc", kTextColour, 0);
    window.PushOption(1);
    window.PushGraph(3, 0, 0, 1, 1);
    EXPECT_EQ(window.indent, 0);
    EXPECT_EQ(window.lines->Older()->glyphs, nullptr);
    window.Draw();
    window.Show();
    window.Draw();  // drawn again: no frame of its own to look for on the screen
    window.Show();
    window.Hide();
    EXPECT_EQ(Screen(), before);
}

TEST_F(Window, InitSetsTheLayoutBackAndClears) {
    CMessageWindow window;
    window.Init(0, 0, 10, 3, 0);
    window.SetAlign(2);
    window.SetIndent(4);
    window.wrap = 0;
    window.PushOption(1);
    window.PushString("a", kTextColour, 0);
    window.pageStart = window.scroll = 2;
    window.Init(1, 1, 8, 2, 2);
    EXPECT_EQ(window.lines, nullptr);
    EXPECT_EQ(window.align, 0);
    EXPECT_EQ(window.indent, 0);
    EXPECT_EQ(window.wrap, 1);
    EXPECT_EQ(window.optionCount, 0);
    EXPECT_EQ(window.pageStart, 0);
    EXPECT_EQ(window.scroll, 0);
    EXPECT_EQ(window.translucent, 0);
    EXPECT_EQ(window.scrollMarks, 1);
}

// Draw lays the back piece and then the frame piece of each cell: first, middle or last column
// and row. Through the frame piece's holes the back shows, at alpha 192 over the captured
// screen when translucent.
TEST_F(Window, DrawLaysFrameAndBackPiecesOverTheCapturedScreen) {
    for (int flags : {0, 1}) {
        SCOPED_TRACE(flags);
        PatternScreen();
        const std::vector<uint32_t> before = Screen();
        CMessageWindow window;
        window.Init(3, 2, 4, 3, flags);
        window.Draw();
        const int fw = window.frameWidth, fh = window.frameHeight;
        for (int py = 0; py < fh; ++py) {
            for (int px = 0; px < fw; ++px) {
                const uint32_t under = before[(window.frameY + py) * 640 + window.frameX + px];
                ASSERT_EQ(PixelAt(window.background, px, py), under);
                const int cx = px / 16 - 1, cy = py / 16 - 1;
                const int c = cx < 0 ? 0 : (cx < window.w ? 1 : 2);
                const int r = cy < 0 ? 0 : (cy < window.h ? 1 : 2);
                const int fx = 16 * (c + 2) + px % 16, fy = 16 * r + py % 16;
                const int bx = 16 * (c + 5) + px % 16, by = fy;
                uint32_t want = FrameSkinPixel(fx, fy);
                if (FrameHole(fx, fy))
                    want =
                        flags ? Blend(under, FrameSkinPixel(bx, by), 192) : FrameSkinPixel(bx, by);
                ASSERT_EQ(PixelAt(window.frameImage, px, py), want) << px << "," << py;
            }
        }
        EXPECT_EQ(Screen(), before);  // Draw only captures
    }
}

TEST_F(Window, ShowAndHideLeaveTheScreenAsItWas) {
    PatternScreen();
    const std::vector<uint32_t> before = Screen();
    CMessageWindow window;
    window.Init(30, 26, 12, 4, 3);  // partly beyond the screen's right and bottom edges
    window.PushString("abc\ndef\nghi\njkl\nmno", kTextColour, 0);
    window.Draw();
    window.Show();
    EXPECT_NE(Screen(), before);
    window.Hide();
    EXPECT_EQ(Screen(), before);
}

// The pixels of a 640 x 480 `screen` that the window covers, row by row.
std::vector<uint32_t> ScreenPart(const uint32_t* screen, const CMessageWindow& window) {
    std::vector<uint32_t> part;
    const int x0 = std::max(window.frameX, 0);
    const int x1 = std::min(window.frameX + window.frameWidth, 640);
    for (int y = std::max(window.frameY, 0);
         x0 < x1 && y < std::min(window.frameY + window.frameHeight, 480); ++y)
        part.insert(part.end(), screen + size_t(y) * 640 + x0, screen + size_t(y) * 640 + x1);
    return part;
}

// The same pixels of the window's capture: what the screen showed there when it was drawn.
std::vector<uint32_t> Captured(const CMessageWindow& window) {
    std::vector<uint32_t> part;
    const int x0 = std::max(window.frameX, 0);
    const int x1 = std::min(window.frameX + window.frameWidth, 640);
    for (int y = std::max(window.frameY, 0);
         x0 < x1 && y < std::min(window.frameY + window.frameHeight, 480); ++y) {
        const uint32_t* row =
            window.background.pixels + size_t(y - window.frameY) * window.frameWidth;
        part.insert(part.end(), row + (x0 - window.frameX), row + (x1 - window.frameX));
    }
    return part;
}

// A window drawn again while its frame is still on the screen puts back what it covered first:
// it captures the picture under it, and a number changed in it leaves no trace of the old one,
// however often. Whatever drew over its frame since (the map, another window) stays, and the
// capture takes it as it is.
TEST_F(Window, DrawnAgainWhileShownItCapturesThePictureUnderIt) {
    enum class Between { kNothing, kMarks, kHidden, kMap, kWindowOverItsEdge };
    const struct {
        Between between;
        const char* name;
        bool restored;  // the capture takes the picture before the first showing
    } cases[] = {
        {Between::kNothing, "nothing", true},
        {Between::kMarks, "the loops' marks", true},
        {Between::kHidden, "its hiding", true},
        {Between::kMap, "the map", false},
        {Between::kWindowOverItsEdge, "a window over its right edge", false},
    };
    for (int flags : {0, 1, 3}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << ", " << c.name);
            PatternScreen();
            const std::vector<uint32_t> before = Screen();
            CMessageWindow window;
            window.Init(3, 2, 6, 2, flags);
            window.Draw();
            window.PushString("50", kTextColour, 0);
            window.Show();
            CMessageWindow other;
            switch (c.between) {
                case Between::kNothing:
                    break;
                case Between::kMarks:
                    window.DrawScrollMarks();
                    window.DrawWaitMark();
                    window.DrawOptionHand(1, true);
                    break;
                case Between::kHidden:
                    window.Hide();
                    break;
                case Between::kMap:
                    for (uint32_t* p = g_screen->pixels; p != g_screen->pixels + 640 * 480; ++p)
                        *p ^= 0x5A5A5A;
                    break;
                case Between::kWindowOverItsEdge:
                    other.Init(window.x + window.w + 1, window.y + 1, 4, 1, 0);
                    other.Draw();
                    other.Show();
                    break;
            }
            const std::vector<uint32_t> now = Screen();
            for (int pass = 0; pass < 3; ++pass) {
                window.Draw();
                ASSERT_EQ(Captured(window), ScreenPart((c.restored ? before : now).data(), window))
                    << "pass " << pass;
                window.Clear();
                window.PushString(std::to_string(pass).c_str(), kTextColour, 0);
                window.Show();
            }
            if (!c.restored) continue;
            // The picture is the one a window never shown before makes there.
            const std::vector<uint32_t> shown = Screen();
            std::copy(before.begin(), before.end(), g_screen->pixels);
            CMessageWindow fresh;
            fresh.Init(3, 2, 6, 2, flags);
            fresh.Draw();
            fresh.PushString("2", kTextColour, 0);
            fresh.Show();
            EXPECT_EQ(shown, Screen());
            window.Hide();
            EXPECT_EQ(Screen(), before);
        }
    }
}

// Windows of every size a window may have, drawn over each other in the orders the menus use,
// a thousand times: a window opens beside or over the one before it, a window is drawn again
// with a new number while nothing above it covers it, the loops' marks come and go, and the
// windows are hidden in the order they stand. No capture takes a window's own old picture or
// one hidden since, and when the last is hidden the screen is the one before the first.
TEST_F(Window, WindowsDrawnOverEachOtherLeaveNoGhost) {
    struct Size {
        int w, h, flags;
    };
    // The sizes the menus and dialogues open; now and then the smallest and the largest.
    const Size sizes[] = {
        {10, 11, 1}, {10, 12, 1}, {15, 20, 3}, {15, 2, 3},  {15, 3, 3},  {15, 5, 1},
        {15, 6, 1},  {15, 8, 1},  {15, 10, 3}, {15, 11, 1}, {15, 13, 1}, {20, 5, 1},
        {20, 5, 3},  {20, 6, 1},  {20, 10, 1}, {20, 20, 3}, {16, 16, 1}, {16, 5, 1},
        {8, 8, 1},   {10, 10, 1}, {10, 5, 1},  {6, 4, 1},   {4, 2, 1},
    };
    const Size extremes[] = {{1, 1, 0}, {1, 128, 2}, {128, 1, 3}, {128, 128, 1}};
    // Where a menu opens the next window, from the cell of the one before it; and places on
    // the screen and beyond its edges.
    const struct {
        int dx, dy;
    } beside[] = {{1, 1}, {17, 0}, {0, 4}, {1, 5}, {2, 6}, {22, 0}, {18, 5}, {0, 0}};
    const struct {
        int x, y;
    } places[] = {{0, 0}, {1, 1}, {0, 7}, {0, 22}, {32, 24}, {0, 26}, {-3, -2}, {36, 27}, {30, 26}};
    struct Open {
        std::unique_ptr<CMessageWindow> window;
        std::vector<uint32_t> under;  // the screen it covers when it was first drawn
    };
    const auto overlaps = [](const CMessageWindow& a, const CMessageWindow& b) {
        return a.frameX < b.frameX + b.frameWidth && b.frameX < a.frameX + a.frameWidth &&
               a.frameY < b.frameY + b.frameHeight && b.frameY < a.frameY + a.frameHeight;
    };
    // Nothing above window `i` of the stack covers it.
    const auto uncovered = [&](const std::vector<Open>& stack, size_t i) {
        for (size_t j = i + 1; j < stack.size(); ++j)
            if (overlaps(*stack[i].window, *stack[j].window)) return false;
        return true;
    };
    std::mt19937 random(45);
    const auto below = [&random](size_t n) {
        return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(random));
    };
    int redrawn = 0;
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        // A picture that differs from pixel to pixel and from round to round.
        const uint32_t seed = static_cast<uint32_t>(random());
        const auto picture = [seed](uint32_t i) { return (i * 2654435761u ^ seed) >> 8; };
        for (uint32_t i = 0; i < 640 * 480; ++i) g_screen->pixels[i] = picture(i);
        std::vector<Open> stack;
        const size_t steps = 2 + below(8);
        for (size_t step = 0; step < steps; ++step) {
            const size_t what = stack.empty() ? 0 : below(4);
            if (what == 0 && stack.size() < 5) {
                const bool extreme = below(50) == 0;
                const Size& size =
                    extreme ? extremes[below(std::size(extremes))] : sizes[below(std::size(sizes))];
                int x = 0, y = 0;
                if (!stack.empty() && below(3) != 0) {
                    const auto& offset = beside[below(std::size(beside))];
                    x = stack.back().window->x + offset.dx;
                    y = stack.back().window->y + offset.dy;
                } else {
                    const auto& place = places[below(std::size(places))];
                    x = place.x;
                    y = place.y;
                }
                Open open{std::make_unique<CMessageWindow>(), {}};
                open.window->Init(x, y, size.w, size.h, size.flags);
                // A window around the whole screen shows no cell of its frame, so nothing tells
                // that it still stands there: drawn again it captures the screen as it is.
                if (open.window->frameX < 0 && open.window->frameY < 0 &&
                    open.window->frameX + open.window->frameWidth > 640 &&
                    open.window->frameY + open.window->frameHeight > 480)
                    continue;
                open.under = ScreenPart(g_screen->pixels, *open.window);
                open.window->Draw();
                open.window->PushString(std::to_string(random()).c_str(), kTextColour, 0);
                open.window->Show();
                stack.push_back(std::move(open));
            } else if (what == 1 || what == 0) {
                // A loop's next pass: the window drawn again with a new number.
                const size_t i = below(stack.size());
                if (!uncovered(stack, i)) continue;
                CMessageWindow& window = *stack[i].window;
                window.Draw();
                ASSERT_EQ(Captured(window), stack[i].under);
                ++redrawn;
                window.Clear();
                window.PushString(std::to_string(random()).c_str(), kTextColour, 0);
                window.Show();
            } else if (what == 2) {
                // A loop's frame: the marks over the window.
                CMessageWindow& window = *stack.back().window;
                window.Show();
                window.DrawScrollMarks();
                window.DrawWaitMark();
                window.DrawOptionHand(0, true);
            } else {
                const size_t i = below(stack.size());
                if (!uncovered(stack, i)) continue;
                stack[i].window->Hide();
                stack.erase(stack.begin() + std::ptrdiff_t(i));
            }
        }
        while (!stack.empty()) {
            stack.back().window->Hide();
            stack.pop_back();
        }
        uint32_t same = 0;
        while (same < 640 * 480 && g_screen->pixels[same] == picture(same)) ++same;
        ASSERT_EQ(same, 640u * 480) << "the screen differs from the one before at pixel " << same;
    }
    EXPECT_GT(redrawn, 500);  // the loops drew windows again often
}

// A 16 x 16 piece of the frame skin at (sx, sy) shows on the screen at (dx, dy).
::testing::AssertionResult PieceAt(int dx, int dy, int sx, int sy) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (PixelAt(*g_screen, dx + x, dy + y) != FrameSkinPixel(sx + x, sy + y))
                return ::testing::AssertionFailure()
                       << "(" << dx + x << "," << dy + y << ") is not skin (" << sx + x << ","
                       << sy + y << ")";
    return ::testing::AssertionSuccess();
}

TEST_F(Window, MarksStandAtTheirCells) {
    CMessageWindow window;
    window.Init(2, 3, 6, 2, 2);
    for (int i = 0; i < 4; ++i) window.PushString("line\n", kTextColour, 0);
    const int right = 16 * (2 + 6), top = 16 * 3;
    struct Case {
        int scroll;
        int upSource;    // y of the up mark's picture: 16 inactive, 32 active
        int downSource;  // the same for the down mark
    };
    // Lines 0 to 4, two shown: lines below exist while 2 + scroll <= 4.
    const Case cases[] = {{0, 16, 32}, {1, 32, 32}, {2, 32, 32}, {3, 32, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scroll);
        window.scroll = c.scroll;
        window.DrawScrollMarks();
        EXPECT_TRUE(PieceAt(right - 16, top, 0, c.upSource));
        EXPECT_TRUE(PieceAt(right, top, 16, c.downSource));
    }
    // The wait mark animates through its eight pictures, each drawing one step on.
    window.markFrame = 6;
    for (int f : {6, 7, 0}) {
        window.DrawWaitMark();
        EXPECT_TRUE(PieceAt(right, 16 * (3 + 2 + 1), 16 * f, 48)) << f;
    }
    EXPECT_EQ(window.markFrame, 1);
    // The hand: at the content's first column of its row; picture 0 when not animated.
    window.DrawOptionHand(1, true);
    EXPECT_TRUE(PieceAt(16 * 3, 16 * (3 + 1 + 1), 16, 64));
    EXPECT_EQ(window.markFrame, 2);
    window.DrawOptionHand(0, false);
    EXPECT_TRUE(PieceAt(16 * 3, 16 * 4, 0, 64));
    EXPECT_EQ(window.markFrame, 2);
    // The caret follows the newest line's text, only while that line is in view.
    window.scroll = 3;
    window.PushString("12", kTextColour, 0);
    window.DrawCaret();
    EXPECT_TRUE(PieceAt(16 * 3 + 16, 16 * (3 + 1 + 1), 32, 80));
    EXPECT_EQ(window.markFrame, 3);
    window.scroll = 0;
    window.DrawCaret();
    EXPECT_EQ(window.markFrame, 3);
}

TEST_F(Window, ScrollMarksNeedTheirFlag) {
    PatternScreen();
    const std::vector<uint32_t> before = Screen();
    CMessageWindow window;
    window.Init(2, 3, 6, 2, 1);
    window.DrawScrollMarks();
    EXPECT_EQ(Screen(), before);
}

// Each bar column is a 1 x 16 stamp: 0 filled or 48 empty, plus i mod 16, plus 0 for the
// first 16 columns, 32 for the last 16 and 16 between.
TEST_F(Window, GaugeBarColumnsComeFromTheirPieces) {
    struct Case {
        const char* what;
        int value, max;
        int filled;  // columns
    };
    const Case cases[] = {
        {"three eighths", 3, 8, 24},
        {"empty", 0, 8, 0},
        {"below 0 stays empty", -5, 8, 0},
        {"beyond the max is full", 9, 8, 64},
        {"the largest value against 7 is full", INT_MAX, 7, 64},
        {"max 0 is full", 0, 0, 64},
        {"max -7 is full", 3, -7, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMessageWindow window;
        window.Init(0, 0, 6, 2, 0);
        window.Draw();
        window.PushString("label\n", kTextColour, 0);
        window.PushGraph(4, 0, 1, c.value, c.max);
        window.Show();
        const int x0 = window.lines->GraphX(), y0 = 16;
        for (int i = 0; i < 64; ++i) {
            const int part = i >= 48 ? 32 : (i >= 16 ? 16 : 0);
            const int sx = (i < c.filled ? 0 : 48) + i % 16 + part;
            for (int py = 0; py < 16; ++py)
                ASSERT_EQ(PixelAt(window.content, x0 + i, y0 + py), GraphSkinPixel(sx, 16 + py))
                    << "column " << i << " row " << py;
        }
        // The bar line reaches the screen at once, the whole width of the content.
        window.frameImage.PlainStamp(*g_screen, window.frameX, window.frameY, 0, 0,
                                     window.frameWidth, window.frameHeight);
        EXPECT_GT(window.lines->RevealAll(window, 0, 2, 1, kNoSelection), 0);
        for (int x = 0; x < window.contentWidth; ++x)
            ASSERT_EQ(PixelAt(*g_screen, window.contentX + x, window.contentY + y0 + 3),
                      PixelAt(window.content, x, y0 + 3));
    }
}

TEST_F(Window, AGaugeOfAStyleTheSkinLacksDrawsNothing) {
    for (int style : {2, -1, INT_MAX, INT_MIN}) {
        CMessageWindow window;
        window.Init(0, 0, 6, 1, 0);
        window.Draw();
        window.PushGraph(4, 0, style, 1, 2);
        window.Show();
        for (int x = 0; x < window.contentWidth; ++x)
            ASSERT_EQ(PixelAt(window.content, x, 5), PixelAt(window.frameImage, 16 + x, 16 + 5))
                << style;
    }
}

// The skins as the project writer makes them: scrambled with the scenario key in the data
// folder, restored and keyed by the loader.
TEST_F(Window, SkinsLoadAsTheWriterMadeThem) {
    kestu::pack::TempFolder temp;
    kestu::pack::Project project;
    auto& bitmaps = project.Get<kestu::pack::BitmapsSection>();
    auto& frame = bitmaps.Add("DATA/_Frame.bmp", 128, 96);
    for (int i = 0; i < 128 * 96; ++i) frame.pixels[i] = 0x010203u * uint32_t(i % 61) + 7;
    const std::string key = scenario_.scenarioKey.text;
    frame.key = key;
    const std::vector<uint32_t> framePixels = frame.pixels;
    bitmaps.Add("DATA/_Graph.bmp", 96, 48, 0x336699).key = key;
    std::vector<std::string> errors;
    ASSERT_TRUE(project.Write(temp.Path() / "game", errors)) << errors.front();
    PathResolver& resolver = GetPathResolver();
    resolver.SetProjectFolder((temp.Path() / "game").string() + "/");
    resolver.EnterProjectFolder();
    ASSERT_TRUE(resolver.ChangeDirectory("Data"));
    ASSERT_TRUE(LoadWindowSkins());
    ASSERT_TRUE(g_frameSkin.HasSize(128, 96));
    EXPECT_EQ(std::vector<uint32_t>(g_frameSkin.pixels, g_frameSkin.pixels + 128 * 96),
              framePixels);
    EXPECT_EQ(g_frameSkin.colorKey, kKeyColour);
    ASSERT_TRUE(g_graphSkin.HasSize(96, 48));
    EXPECT_EQ(PixelAt(g_graphSkin, 95, 47), 0x336699u);
    EXPECT_EQ(g_graphSkin.colorKey, kKeyColour);

    // Either missing answers false and leaves that one 1 x 1.
    std::filesystem::remove(temp.Path() / "game" / "DATA" / "_Graph.bmp");
    EXPECT_FALSE(LoadWindowSkins());
    EXPECT_TRUE(g_frameSkin.HasSize(128, 96));
    EXPECT_TRUE(g_graphSkin.HasSize(1, 1));
}

}  // namespace
}  // namespace worldtest
