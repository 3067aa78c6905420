// The map renderer on the harness's synthetic sheets: where chips land, their blends, the
// highlights of an area, animation and the wall cut-away.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/BlendRules.h"
#include "tests/world/StackText.h"
#include "tests/world/WorldHarness.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"

namespace {

using namespace worldtest;

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.x << ", " << b.y << ") " << b.w << " x " << b.h;
}

// A picture of the screen.
using Shot = std::vector<uint32_t>;
constexpr int kWidth = 640;

// The box around the pixels where two pictures of the screen differ.
Box DiffBox(const Shot& a, const Shot& b) {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        const int x = int(i % kWidth), y = int(i / kWidth);
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

class MapRender : public ::testing::Test {
protected:
    WorldHarness h;

    uint32_t Pixel(int x, int y) const { return h.screen.pixels[y * h.screen.width + x]; }
    // The screen after centring on (cx, cy, ch) and rendering the current map.
    Shot TakeShot(int d, int32_t cx, int32_t cy, int32_t ch, int32_t animate = 0) {
        h.RenderCentered(d, cx, cy, ch, animate);
        return Shot(h.screen.pixels, h.screen.pixels + kWidth * 480);
    }
    // The centre of the top face of cell (x, y) at height hgt in the current view.
    std::pair<int, int> FaceCentre(int32_t x, int32_t y, int32_t hgt) const {
        int32_t sx = 0, sy = 0;
        g_currentMap->ProjectCell(&sx, &sy, x, y, g_renderOriginX, g_renderOriginY, g_renderDir);
        return {sx + 20, sy + 10 - 10 * hgt};
    }
};

TEST_F(MapRender, OneCellChipsLandWhereTheViewPutsThem) {
    CMap& map = h.UseMap(new CMap(1, 1));
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        SetCell(h, map, 0, 0, "0:0+0");
        const Shot empty = TakeShot(d, 0, 0, 1);
        SetCell(h, map, 0, 0, "1:0+1");
        const Shot ground = TakeShot(d, 0, 0, 1);
        EXPECT_EQ(DiffBox(empty, ground), (Box{300, 230, 40, 31}));
        SetCell(h, map, 0, 0, "1:0+1[1:0+3d0]");
        const Shot wall = TakeShot(d, 0, 0, 1);
        EXPECT_EQ(DiffBox(ground, wall), (Box{300, 200, 40, 51}));
        // The wall's variant turns with the view: its mark's colour sits on its face.
        EXPECT_EQ(Pixel(320, 210), ChipColor(true, kWall, d, 3));
        // A large object is 80 wide, 20 px taller, drawn 20 left and 10 up.
        SetCell(h, map, 0, 0, "1:0+1[4:0+4]");
        EXPECT_EQ(DiffBox(ground, TakeShot(d, 0, 0, 1)), (Box{280, 180, 80, 81}));
    }
}

TEST_F(MapRender, ASurfaceOutsideItsHeightsIsInvisibleButCarriesItsObjects) {
    CMap& map = h.UseMap(new CMap(1, 1));
    SetCell(h, map, 0, 0, "0:0+1");
    const Shot empty = TakeShot(0, 0, 0, 1);
    SetCell(h, map, 0, 0, "5:0+1");  // heights 2-4 only
    EXPECT_EQ(DiffBox(empty, TakeShot(0, 0, 0, 1)), Box{});
    SetCell(h, map, 0, 0, "5:0+1[3:0+2]");
    EXPECT_EQ(DiffBox(empty, TakeShot(0, 0, 0, 1)), (Box{300, 210, 40, 41}));
    for (int32_t hgt : {2, 4}) {
        SetCell(h, map, 0, 0, "5:0+" + std::to_string(hgt));
        EXPECT_EQ(DiffBox(empty, TakeShot(0, 0, 0, 1)).h, 10 * hgt + 21);
    }
}

// The stamp of a chip by light mode and effect bits, as its face's centre shows it over the
// back colour; and the highlights of an area pass.
TEST_F(MapRender, BlendsByLightModeAndEffect) {
    enum Stamp { kNone, kPlain, kDark, kLight, kHalf, kDarkHalf, kLightHalf, kRed, kBlue };
    struct Case {
        int32_t lightMode;
        int32_t effect;
        Stamp stamp;
    };
    const Case cases[] = {
        {0, 0, kPlain},      {0, 1, kDark},       {0, 2, kLight},   {0, 3, kLight},
        {0, 4, kNone},       {0, 8, kNone},       {0, 16, kHalf},   {0, 17, kDarkHalf},
        {0, 18, kLightHalf}, {0, 19, kLightHalf}, {0, 0x20, kNone}, {0, 0x21, kNone},
        {1, 0, kDark},       {1, 4, kDark},       {1, 2, kDark},    {1, 16, kDarkHalf},
        {1, 0x20, kNone},    {2, 0, kLight},      {2, 4, kLight},   {2, 17, kLightHalf},
        {2, 0x80, kNone},    {3, 0, kLight},      {-1, 0, kNone},   {INT_MAX, 16, kNone},
    };
    const uint32_t back = 0x204060;
    const uint32_t face = ChipColor(false, kGround, 0, 1);
    auto expected = [&](Stamp s) -> uint32_t {
        switch (s) {
            case kNone:
                return back;
            case kPlain:
                return blend::Plain{}(face, back);
            case kDark:
                return blend::Dark{}(face, back);
            case kLight:
                return blend::Light{}(face, back);
            case kHalf:
                return blend::Half{}(face, back);
            case kDarkHalf:
                return blend::DarkHalf{}(face, back);
            case kLightHalf:
                return blend::LightHalf{}(face, back);
            case kRed:
                return blend::Channel<16>{}(face, back);
            case kBlue:
                return blend::Channel<0>{}(face, back);
        }
        return 0;
    };
    CMap& map = h.UseMap(new CMap(1, 1));
    g_backColor = back;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "light " << c.lightMode << " effect " << c.effect);
        SetCell(h, map, 0, 0, "1:0+1e" + std::to_string(c.effect));
        g_lightMode = c.lightMode;
        h.RenderCentered(0, 0, 0, 1);
        EXPECT_EQ(Pixel(320, 240), expected(c.stamp));
    }
    // An area pass: the highlight replaces the blend; a mode it does not know leaves the blend.
    g_lightMode = 0;
    SetCell(h, map, 0, 0, "1:0+1e4");
    for (const auto& [mode, stamp] :
         {std::pair{1, kRed}, std::pair{2, kBlue}, std::pair{3, kNone}}) {
        SCOPED_TRACE(mode);
        map.RenderRange(g_renderOriginX, g_renderOriginY, 0, 0, 0, 0, 0, 1, 360, mode);
        EXPECT_EQ(Pixel(320, 240), expected(stamp));
    }
    EXPECT_EQ(g_animateFlag, 0);
}

TEST_F(MapRender, TheBackColourClearsUnlessItIsAllOnes) {
    CMap& map = h.UseMap(new CMap(0, 0));
    std::fill(h.screen.pixels, h.screen.pixels + 640 * 480, 0x123456u);
    g_backColor = kNoBackColor;
    map.Render(0, 0, 0, 1);
    EXPECT_EQ(Pixel(0, 0), 0x123456u);
    EXPECT_EQ(Pixel(639, 479), 0x123456u);
    // The area pass clears even then.
    CBitmap filled(640, 480);
    filled.FillRect(0, 0, 640, 480, kNoBackColor);
    map.RenderRange(0, 0, 0, 0, 0, 0, 0, 1, 360, 1);
    EXPECT_EQ(Pixel(5, 5), filled.pixels[0]);
    g_backColor = 0x00AA00;
    map.Render(0, 0, 0, 0);
    EXPECT_EQ(Pixel(639, 479), 0x00AA00u);
}

// Which cells an area pass highlights: the band between min and max, inside the cone.
TEST_F(MapRender, RangeHighlightsTheBandInsideTheCone) {
    CMap& map = h.UseMap(new CMap(7, 7));
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 7; ++x) SetCell(h, map, x, y, "1:0+0");
    const uint32_t plain = ChipColor(false, kGround, 0, 0);
    const uint32_t red = blend::Channel<16>{}(plain, 0);
    struct Cell {
        int32_t x, y;
        bool lit;
    };
    struct Case {
        const char* label;
        int32_t facing;
        float min, max, degrees;
        std::vector<Cell> cells;
    };
    // Facing 0 looks toward x - 1, facing 1 toward y - 1, 2 toward x + 1.
    const Case cases[] = {
        {"90 degrees",
         0,
         0,
         3,
         90,
         {{3, 3, true},
          {2, 3, true},
          {1, 3, true},
          {0, 3, true},
          {1, 2, true},
          {1, 4, true},
          {4, 3, false},
          {3, 2, false},
          {2, 5, false},
          {0, 1, false}}},
        {"360 degrees",
         1,
         1,
         2,
         360,
         {{3, 3, false},
          {3, 2, true},
          {5, 3, true},
          {3, 5, true},
          {2, 4, true},
          {5, 5, false},
          {0, 3, false}}},
        {"0 degrees",
         2,
         0,
         5,
         0,
         {{3, 3, true}, {4, 3, true}, {6, 3, true}, {2, 3, false}, {4, 4, false}, {5, 2, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int d = 0; d < 4; ++d) {
            g_renderDir = d;
            SetRenderCenterCell(3, 3, 0);
            map.RenderRange(g_renderOriginX, g_renderOriginY, d, 3, 3, c.facing, c.min, c.max,
                            c.degrees, 1);
            for (const Cell& cell : c.cells) {
                SCOPED_TRACE(testing::Message()
                             << "d " << d << " cell " << cell.x << "," << cell.y);
                const auto [px, py] = FaceCentre(cell.x, cell.y, 0);
                EXPECT_EQ(Pixel(px, py), cell.lit ? red : plain);
            }
        }
    }
}

TEST_F(MapRender, AnimationFollowsTheChainOfKinds) {
    CMap& map = h.UseMap(new CMap(3, 1));
    SetCell(h, map, 0, 0, "3:0+1[5:0+1]");
    SetCell(h, map, 1, 0, "6:0+1[9:0+2]");
    SetCell(h, map, 2, 0, "1:0+1[3:0+2]");
    CMapSurface* water = map.GetCell(0, 0);
    // A pass that does not animate changes nothing.
    for (int i = 0; i < 5; ++i) map.Render(0, 0, 0, 0);
    EXPECT_EQ(CellText(map, 0, 0), "3:0+1[5:0+1]");
    EXPECT_EQ(water->countdown, 0);
    // Period 2: the kind turns after the second pass, then back after two more. The object of
    // period 1 turns every pass and takes its new kind's height.
    const char* after[] = {"3:0+1[6:0+5]", "4:0+1[5:0+1]", "4:0+1[6:0+5]", "3:0+1[5:0+1]"};
    for (const char* want : after) {
        map.Render(0, 0, 0, 1);
        EXPECT_EQ(CellText(map, 0, 0), want);
    }
    // A next kind that does not resolve leaves no kind; the object keeps its height.
    EXPECT_EQ(CellText(map, 1, 0), "0:0+1[0:0+2]");
    EXPECT_EQ(CellText(map, 2, 0), "1:0+1[3:0+2]");
    // A kindless part neither draws nor animates.
    map.Render(0, 0, 0, 1);
    EXPECT_EQ(CellText(map, 1, 0), "0:0+1[0:0+2]");
    // A period of INT_MIN from a damaged scenario: the countdown cannot go below it, and the
    // kind turns at every pass.
    CSurfaceData* narrow = h.Surface(kNarrow);
    narrow->period.value = INT_MIN;
    narrow->nextKind.record = h.Surface(kGround);
    SetCell(h, map, 2, 0, "5:0+1");
    map.Render(0, 0, 0, 1);
    EXPECT_EQ(CellText(map, 2, 0), "1:0+1");
}

// A wall is cut away (drawn as its cut-away kind, half-transparent) where a cell behind it in
// the view holds no wall, unless a cell behind it lies outside the map or is empty.
TEST_F(MapRender, WallsAreCutAwayOverOpenFloor) {
    CMap& map = h.UseMap(new CMap(3, 3));
    struct Case {
        const char* label;
        std::vector<std::pair<int, int>> walls;  // walls besides the one at (1, 1)
        int32_t wallKind;
        bool cut;
        int variant;  // of the cut-away kind, from the walls in front
    };
    // View 0: behind (1, 1) lie (0, 0), (0, 1), (1, 0); in front (2, 1) and (1, 2).
    const Case cases[] = {
        {"walls behind on all three sides", {{0, 0}, {0, 1}, {1, 0}}, kWall, false, 0},
        {"one cell behind open", {{0, 1}, {1, 0}}, kWall, true, 2},
        {"open behind, a wall in front along x", {{2, 1}}, kWall, true, 3},
        {"open behind, a wall in front along y", {{1, 2}}, kWall, true, 1},
        {"open behind, walls in front on both", {{2, 1}, {1, 2}}, kWall, true, 0},
        {"a cut-away kind without record", {}, kLostWall, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x) SetCell(h, map, x, y, "1:0+1");
        for (const auto& [x, y] : c.walls) SetCell(h, map, x, y, "1:0+1[1:0+3d0]");
        const Shot under = TakeShot(0, 1, 1, 4);  // without the wall at (1, 1)
        SetCell(h, map, 1, 1, "1:0+1[" + std::to_string(c.wallKind) + ":0+3d0]");
        h.RenderCentered(0, 1, 1, 4);
        const uint32_t below = under[240 * kWidth + 320];
        if (c.cut) {
            EXPECT_EQ(Pixel(320, 240),
                      blend::Half{}(ChipColor(true, kCutWall, c.variant, 1), below));
        } else {
            EXPECT_EQ(Pixel(320, 240), ChipColor(true, c.wallKind, 0, 3));
        }
    }
    // At the map's edge a wall stays whole: (0, 1) has its rear outside in view 0.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) SetCell(h, map, x, y, "1:0+1");
    SetCell(h, map, 0, 1, "1:0+1[1:0+3d1]");
    h.RenderCentered(0, 0, 1, 4);
    EXPECT_EQ(Pixel(320, 240), ChipColor(true, kWall, 1, 3));
    // From the other side its rear is open floor.
    h.RenderCentered(2, 0, 1, 4);
    EXPECT_NE(Pixel(320, 240), ChipColor(true, kWall, 3, 3));
    // An empty cell behind counts as the edge.
    SetCell(h, map, 1, 0, "0:0+0");
    SetCell(h, map, 1, 1, "1:0+1[1:0+3d0]");
    SetCell(h, map, 0, 0, "1:0+1[1:0+3]");
    h.RenderCentered(0, 1, 1, 4);
    EXPECT_EQ(Pixel(320, 240), ChipColor(true, kWall, 0, 3));
}

}  // namespace
