// The view: projection of cells and points, centring, the draw order and the view direction.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/world/WorldHarness.h"
#include "world/view/View.h"

namespace {

using namespace worldtest;

// Checks the arithmetic that turns map cells and points into screen positions, in the four view
// directions and at the limits of int. Centring writes the global render origin, and the
// projection given that origin must land on the middle of the screen, so the two are tested
// against each other. The draw-order walk is held to the same projection. The direction is a
// global as well, and a stored value outside 0 to 3 counts by its low two bits.
class View : public ::testing::Test {
protected:
    WorldHarness h;
};

TEST_F(View, CentringPutsTheCellAtTheMiddleOfTheScreen) {
    // The sides differ, so a rotation that mixed up width and height would put cells in the wrong
    // place.
    CMap& map = h.UseMap(new CMap(5, 3));
    for (int d = 0; d < 4; ++d) {
        for (const auto& [x, y, hgt] : {std::tuple{0, 0, 0}, std::tuple{4, 2, 3},
                                        std::tuple{2, 1, -2}, std::tuple{3, 0, 100}}) {
            SCOPED_TRACE(testing::Message()
                         << "d " << d << " cell " << x << "," << y << " h " << hgt);
            g_renderDir = d;
            SetRenderCenterCell(x, y, hgt);
            int32_t sx = 0, sy = 0;
            map.ProjectCell(&sx, &sy, x, y, g_renderOriginX, g_renderOriginY, d);
            EXPECT_EQ(sx, 300);
            // A cell's position lies 20 left of and 10 above the centre of its face at height 0,
            // and each unit of height lifts a point by 10 pixels. With height 3 centred at 240,
            // the ground centre is at 270 and the cell at 260.
            EXPECT_EQ(sy, 230 + 10 * hgt);
            // The centre of the top face at height h.
            map.ProjectPoint(&sx, &sy, float(x), float(y), float(hgt), g_renderOriginX,
                             g_renderOriginY, d);
            EXPECT_EQ(sx, 320);
            EXPECT_EQ(sy, 240);
            SetRenderCenterPoint(x + 0.25f, y + 0.75f, 1.5f);
            map.ProjectPoint(&sx, &sy, x + 0.25f, y + 0.75f, 1.5f, g_renderOriginX, g_renderOriginY,
                             d);
            EXPECT_EQ(sx, 320);
            EXPECT_EQ(sy, 240);
        }
    }
}

TEST_F(View, DrawOrdersGoBackToFront) {
    CMap& map = h.UseMap(new CMap(2, 3));
    using Cells = std::vector<std::pair<int, int>>;
    // Later cells are painted over earlier ones. Direction 2 is direction 0 reversed, and
    // direction 3 is direction 1 reversed.
    const Cells want[4] = {
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}},
        {{0, 2}, {0, 1}, {0, 0}, {1, 2}, {1, 1}, {1, 0}},
        {{1, 2}, {0, 2}, {1, 1}, {0, 1}, {1, 0}, {0, 0}},
        {{1, 0}, {1, 1}, {1, 2}, {0, 0}, {0, 1}, {0, 2}},
    };
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        Cells got;
        map.ForEachCellInDrawOrder(d, 70, -30, [&](int32_t x, int32_t y, int64_t sx, int64_t sy) {
            got.emplace_back(x, y);
            // The walk's positions are the projection's.
            int32_t px = 0, py = 0;
            map.ProjectCell(&px, &py, x, y, 70, -30, d);
            EXPECT_EQ(sx, px);
            EXPECT_EQ(sy, py);
        });
        EXPECT_EQ(got, want[d]);
    }
    // Any stored direction selects by its low two bits.
    for (int32_t d : {4, 5, -1, -4, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(d);
        Cells got;
        map.ForEachCellInDrawOrder(
            d, 0, 0, [&](int32_t x, int32_t y, int64_t, int64_t) { got.emplace_back(x, y); });
        EXPECT_EQ(got, want[d & 3]);
        int32_t a = 0, b = 0, c = 0, e = 0;
        // Projection has to reduce the direction just as the walk does, or cells would be drawn in
        // an order that does not fit their places.
        map.ProjectCell(&a, &b, 1, 2, 0, 0, d);
        map.ProjectCell(&c, &e, 1, 2, 0, 0, d & 3);
        EXPECT_EQ(a, c);
        EXPECT_EQ(b, e);
    }
}

TEST_F(View, OneCellLooksTheSameFromEverySide) {
    CMap& map = h.UseMap(new CMap(1, 1));
    for (int d = 0; d < 4; ++d) {
        int32_t sx = 0, sy = 0;
        // Turning a single cell maps it onto itself, so the results hold in all four directions:
        // 100 - 20 = 80 for the cell, and 50 + 10 = 60 for the centre of its face.
        map.ProjectCell(&sx, &sy, 0, 0, 100, 50, d);
        EXPECT_EQ(sx, 80);
        EXPECT_EQ(sy, 50);
        map.ProjectPoint(&sx, &sy, 0.0f, 0.0f, 0.0f, 100, 50, d);
        EXPECT_EQ(sx, 100);
        EXPECT_EQ(sy, 60);
    }
}

TEST_F(View, DirectionsAndExtremePoints) {
    for (const auto& [d, want] : {std::pair{0, 0}, std::pair{5, 1}, std::pair{-1, 3},
                                  std::pair{INT_MAX, 3}, std::pair{INT_MIN, 0}}) {
        ChangeRenderDir(d, true);
        EXPECT_EQ(g_renderDir, want);
    }
    CMap& map = h.UseMap(new CMap(3, 3));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Starts at 1, so the zeros expected for NaN must have been written by the call.
    int32_t sx = 1, sy = 1;
    map.ProjectPoint(&sx, &sy, nan, 0.0f, nan, 0, 0, 0);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
    map.ProjectPoint(&sx, &sy, inf, 0.0f, 0.0f, 0, 0, 0);
    EXPECT_EQ(sx, INT_MAX);
    // Height is subtracted from the screen's y, so an infinite height ends at the lower limit.
    map.ProjectPoint(&sx, &sy, 0.0f, 0.0f, inf, 0, 0, 0);
    EXPECT_EQ(sy, INT_MIN);
    map.ProjectPoint(&sx, &sy, 0.0f, -1e30f, 0.0f, INT_MAX, INT_MIN, 0);
    EXPECT_EQ(sx, INT_MAX);
    EXPECT_EQ(sy, INT_MIN);
    map.ProjectCell(&sx, &sy, INT_MAX, INT_MIN, INT_MAX, INT_MAX, 0);
    EXPECT_EQ(sx, INT_MAX);
    // INT_MAX + INT_MIN is -1, which moves y by only -10 from the origin. The sum must be formed
    // in a wider type, while x runs past the range and is clamped.
    EXPECT_EQ(sy, INT_MAX - 10);
    // The view keeps its direction through a stored value of any size.
    g_renderDir = INT_MAX;
    // Ten pixels per unit of height overflow 32 bits here, so the origin stops at the limit
    // instead of wrapping round.
    SetRenderCenterCell(1, 1, INT_MAX);
    EXPECT_EQ(g_renderOriginY, INT_MAX);
    SetRenderCenterCell(1, 1, INT_MIN);
    EXPECT_EQ(g_renderOriginY, INT_MIN);
}

}  // namespace
