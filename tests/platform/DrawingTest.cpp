// Outlines, fills and lines: which pixels they set, at the edges and with extreme values.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "tests/platform/BitmapTestSupport.h"

using namespace bitmap_test;

namespace {

// Draws on small bitmaps and compares the outcome with pictures written as text, one string per
// row. Draw runs one operation on a new 10x10 bitmap and turns its pixels into such a picture,
// while Blank and Points build expected ones. The tables pair ordinary shapes with coordinates
// near INT_MIN and INT_MAX, where sums and differences no longer fit an int. Pictures are indexed
// row first, as p[y][x].
constexpr uint32_t kInk = 0x00ABCDEF;

// A 10x10 picture as ten rows of '#' (ink) and '.' (untouched).
using Picture = std::vector<std::string>;

Picture Draw(const std::function<void(CBitmap&)>& draw) {
    CBitmap b(10, 10);
    draw(b);
    Picture p(10, std::string(10, '.'));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // A pixel must be untouched or exactly the ink, so a blended or half-written colour
            // fails here instead of passing as '.'.
            EXPECT_TRUE(At(b, x, y) == 0 || At(b, x, y) == kInk);
            if (At(b, x, y) == kInk) p[y][x] = '#';
        }
    return p;
}

Picture Blank() {
    return Picture(10, std::string(10, '.'));
}

// Sets the listed points of a blank picture.
Picture Points(std::initializer_list<std::pair<int, int>> points) {
    // Points must lie within 0 to 9, since the indexing is unchecked.
    Picture p = Blank();
    for (auto [x, y] : points) p[y][x] = '#';
    return p;
}

}  // namespace

TEST(Drawing, DrawRectOutlinesClippedToTheBitmap) {
    // A negative size extends back from the corner and leaves the corner itself out: x 5 with
    // width -3 covers 5 - 3 = 2 up to 4, and y 3 with height -3 covers rows 0 to 2. From INT_MAX,
    // a width of INT_MIN begins at -1, so both side edges fall outside and only the top and bottom
    // rows show. An INT_MIN corner with an INT_MAX size ends at -2, left of and above the bitmap.
    const struct {
        const char* what;
        int x, y, w, h;
        Picture expected;
    } cases[] = {
        {"3x3 square",
         2,
         2,
         3,
         3,
         {"..........", "..........", "..###.....", "..#.#.....", "..###.....", "..........",
          "..........", "..........", "..........", ".........."}},
        {"negative width spans 2 to 4",
         5,
         5,
         -3,
         1,
         {"..........", "..........", "..........", "..........", "..........", "..###.....",
          "..........", "..........", "..........", ".........."}},
        {"negative height",
         1,
         3,
         2,
         -3,
         {".##.......", ".##.......", ".##.......", "..........", "..........", "..........",
          "..........", "..........", "..........", ".........."}},
        {"top at the height", 0, 10, 3, 3, Blank()},
        {"right of the bitmap", 10, 0, 3, 3, Blank()},
        // Cut by the top: the side edges leave out the first visible row.
        {"cut by the top",
         2,
         -2,
         4,
         5,
         {"..........", "..#..#....", "..####....", "..........", "..........", "..........",
          "..........", "..........", "..........", ".........."}},
        // Reaching past the right and bottom: the left edge stops short of the last row.
        {"w and h INT_MAX",
         0,
         0,
         INT_MAX,
         INT_MAX,
         {"##########", "#.........", "#.........", "#.........", "#.........", "#.........",
          "#.........", "#.........", "#.........", ".........."}},
        {"INT_MIN corner, INT_MAX size", INT_MIN, INT_MIN, INT_MAX, INT_MAX, Blank()},
        {"INT_MAX corner", INT_MAX, INT_MAX, INT_MAX, INT_MAX, Blank()},
        // Spans INT_MIN + 5 to 4: the top and bottom edges reach the left border.
        {"INT_MIN width", 5, 5, INT_MIN, 2,
         {"..........", "..........", "..........", "..........", "..........", "#####.....",
          "#####.....", "..........", "..........", ".........."}},
        {"INT_MIN width from INT_MAX",
         INT_MAX,
         0,
         INT_MIN,
         3,
         {"##########", "..........", "##########", "..........", "..........", "..........",
          "..........", "..........", "..........", ".........."}},
    };
    for (const auto& c : cases) {
        // Names the failing table entry in the output, since all entries share one assertion.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Draw([&](CBitmap& b) { b.DrawRect(c.x, c.y, c.w, c.h, kInk); }), c.expected);
    }
}

TEST(Drawing, FillRectClipsLikeAStampOfTheBitmapOntoItself) {
    CBitmap wide(640, 20);
    // The width is first cut to the bitmap's 640 and only then placed at -10, so the fill ends
    // before column 630. Clipping the requested span, -10 to 989, would have reached column 639
    // instead.
    wide.FillRect(-10, 0, 1000, 10, kInk);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(At(wide, x, y), (y < 10 && x < 630) ? kInk : 0u) << x << "," << y;

    // Unlike DrawRect, a negative width or height fills nothing here; it does not extend back from
    // the corner.
    const struct {
        const char* what;
        int x, y, w, h;
        Picture expected;
    } cases[] = {
        {"inside",
         1,
         2,
         3,
         2,
         {"..........", "..........", ".###......", ".###......", "..........", "..........",
          "..........", "..........", "..........", ".........."}},
        {"negative size", 5, 5, -3, -3, Blank()},
        {"whole", 0, 0, INT_MAX, INT_MAX, Picture(10, "##########")},
        {"INT_MIN corner", INT_MIN, INT_MIN, INT_MAX, INT_MAX, Blank()},
        {"INT_MAX corner", INT_MAX, INT_MAX, 5, 5, Blank()},
        {"INT_MIN size", 0, 0, INT_MIN, INT_MIN, Blank()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Draw([&](CBitmap& b) { b.FillRect(c.x, c.y, c.w, c.h, kInk); }), c.expected);
    }
}

TEST(Drawing, DrawLineWalksInDoubleAndClips) {
    // Expected result of the line from corner to corner of the int range: it runs through every
    // point with x equal to y.
    Picture diagonal = Blank();
    for (int i = 0; i < 10; ++i) diagonal[i][i] = '#';
    Picture column0 = Blank();
    for (int i = 0; i < 10; ++i) column0[i][0] = '#';
    // A line takes one step per pixel along its longer axis, and the other coordinate is computed
    // and rounded with halves going away from zero. From (0,0) to (4,2) the heights 0, 0.5, 1,
    // 1.5, 2 become 0, 1, 1, 2, 2. Clipping must not shift the remaining points: from (-2,0) to
    // (4,3) the first visible column is 0, at height 1, as on the uncut line. The extreme cases
    // span 4294967295 pixels, a difference that overflows an int but that a double holds exactly.
    const struct {
        const char* what;
        int x0, y0, x1, y1;
        Picture expected;
    } cases[] = {
        {"flat: 0.5 and 1.5 round up", 0, 0, 4, 2,
         Points({{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}})},
        {"flat, leftwards", 4, 2, 0, 0, Points({{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}})},
        {"steep", 0, 0, 2, 4, Points({{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}})},
        {"single point", 3, 3, 3, 3, Points({{3, 3}})},
        {"single point outside", -1, 3, -1, 3, Blank()},
        {"starts left of the clip edge", -2, 0, 4, 3,
         Points({{0, 1}, {1, 2}, {2, 2}, {3, 3}, {4, 3}})},
        {"leaves across the bottom", 0, 8, 9, 12, Points({{0, 8}, {1, 8}, {2, 9}, {3, 9}})},
        {"-0.5 rounds away from zero", 0, -1, 4, 1, Points({{2, 0}, {3, 1}, {4, 1}})},
        {"leftwards from beyond the right", 12, 0, 7, 5, Points({{9, 3}, {8, 4}, {7, 5}})},
        {"extreme diagonal", INT_MIN, INT_MIN, INT_MAX, INT_MAX, diagonal},
        {"extreme horizontal", INT_MIN, 0, INT_MAX, 0,
         Picture{"##########", "..........", "..........", "..........", "..........", "..........",
                 "..........", "..........", "..........", ".........."}},
        {"extreme vertical upwards", 0, INT_MAX, 0, INT_MIN, column0},
        {"extreme outside", INT_MAX, INT_MAX, INT_MAX, INT_MIN, Blank()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Draw([&](CBitmap& b) { b.DrawLine(c.x0, c.y0, c.x1, c.y1, kInk); }), c.expected);
    }
}

TEST(Drawing, BoldLineIsFourOffsetLines) {
    // The offsets are 0 and 1 in each direction, so the line over columns 0 to 3 in row 0 widens
    // to columns 0 to 4 in rows 0 and 1.
    EXPECT_EQ(Draw([](CBitmap& b) { b.BoldLine(0, 0, 3, 0, kInk); }),
              (Picture{"#####.....", "#####.....", "..........", "..........", "..........",
                       "..........", "..........", "..........", "..........", ".........."}));
    // Offsets past INT_MAX are taken in 64 bits: nothing wraps onto the picture.
    EXPECT_EQ(Draw([](CBitmap& b) { b.BoldLine(INT_MAX, INT_MAX, INT_MAX, INT_MAX, kInk); }),
              Blank());
    // The four copies land on (-1,-1), (0,-1), (-1,0) and (0,0), and only the last one is inside
    // the bitmap.
    EXPECT_EQ(Draw([](CBitmap& b) { b.BoldLine(-1, -1, -1, -1, kInk); }), Points({{0, 0}}));
}
