// The fixture maps of the goldens and the rotation invariant.
#include "tests/world/Fixtures.h"

#include <algorithm>
#include <string>

#include "tests/world/StackText.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"

namespace worldtest {

// Heights climb along the diagonals and stop at 3: cell (2, 2) has x + y = 4 and is cut to 3.
// Cells with an odd x + y are floors.
Fixture TerracesFixture(const WorldHarness& h) {
    auto* map = new CMap(3, 3);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            const int32_t height = std::min(3, x + y);
            const bool floor = (x + y) % 2 == 1;
            std::string text =
                std::to_string(floor ? kFloor : kGround) + ":0+" + std::to_string(height);
            // Only floors get a direction; at (1, 2) it is (1 + 4) % 4 = 1.
            if (floor) text.append("d").append(std::to_string((x + 2 * y) % 4));
            SetCell(h, *map, x, y, text);
        }
    }
    // Set after the loop, which has already filled this cell. The lower surface ends at 1 and the
    // upper starts at 3.
    SetCell(h, *map, 1, 0, "1:0+1 | 2:3+0d1");  // the floating floor
    SetCell(h, *map, 2, 1, "1:0+3[3:0+2]");
    return {std::unique_ptr<CMap>(map), 1, 1, 2};
}

Fixture RoomFixture(const WorldHarness& h) {
    auto* map = new CMap(5, 5);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            const bool edge = x == 0 || y == 0;
            // The inner lines leave out (1, 3) and (3, 1), which are the openings.
            const bool inner = (x == 1 && y >= 1 && y != 3) || (y == 1 && x >= 1 && x != 3);
            std::string text = "1:0+1";
            if (edge || inner) text += "[1:0+3d" + std::string(y <= 1 && x > 1 ? "1" : "0") + "]";
            SetCell(h, *map, x, y, text);
        }
    }
    SetCell(h, *map, 3, 3, "2:0+1d2[3:0+2]");
    return {std::unique_ptr<CMap>(map), 2, 2, 1};
}

Fixture EffectsFixture(const WorldHarness& h) {
    static const int32_t kEffects[] = {0, 1, 2, 4, 16, 17, 18, 19, 0x20};
    auto* map = new CMap(3, 3);
    for (int32_t i = 0; i < 9; ++i) {
        // The number goes into the text in decimal, so 0x20 is written as e32.
        const std::string e = std::to_string(kEffects[i]);
        SetCell(h, *map, i % 3, i / 3,
                "2:0+1d" + std::to_string(i % 4) + "e" + e + "[3:0+2e" + e + "]");
    }
    return {std::unique_ptr<CMap>(map), 1, 1, 1};
}

Fixture RangeFixture(const WorldHarness& h) {
    auto* map = new CMap(5, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x)
            SetCell(h, *map, x, y, (x + y) % 3 == 0 ? "2:0+1d1" : "1:0+0");
    // 1 + 3 = 4 is no multiple of 3, so the box stands on one of the plain cells.
    SetCell(h, *map, 1, 3, "1:0+0[3:0+2]");
    return {std::unique_ptr<CMap>(map), 2, 2, 0, 0};
}

// The caller owns the returned map. Each cell needs at least one surface, as the clone is made
// through the cell's first one.
CMap* RotateMap(const CMap& map) {
    auto* rotated = new CMap(map.height, map.width);
    for (int32_t y = 0; y < map.height; ++y) {
        for (int32_t x = 0; x < map.width; ++x) {
            // On a map 3 wide and 2 high, (2, 1) goes to (0, 2) and (0, 0) to (1, 0).
            const int32_t nx = map.height - 1 - y;
            const int32_t ny = x;
            auto* copy = static_cast<CMapSurface*>(map.GetCell(x, y)->Clone());
            for (CMapSurface* s = copy; s != nullptr; s = s->Next()) {
                s->x = nx;
                s->y = ny;
                // The sum is not wrapped: a stored 3 becomes 4.
                s->dir += 1;
                for (CMapObject* o = s->objects; o != nullptr; o = o->Next()) {
                    o->x = nx;
                    o->y = ny;
                    o->dir += 1;
                }
            }
            PutStack(*rotated, nx, ny, copy);
        }
    }
    return rotated;
}

Fixture RotateFixture(const Fixture& f) {
    Fixture r;
    r.map.reset(RotateMap(*f.map));
    r.ch = f.ch;
    r.facing = f.facing;
    r.cx = f.map->height - 1 - f.cy;
    r.cy = f.cx;
    // A facing of -1 marks a plain render and must stay; adding one would turn it into the real
    // facing 0.
    if (f.facing >= 0) r.facing = f.facing + 1;
    return r;
}

void RenderFixture(const Fixture& f, int d, const Pass& pass) {
    // The map belongs to the fixture, so the global is put back at the end and cannot outlive it.
    // Light mode, back colour and direction stay as set here.
    CMap* current = g_currentMap;
    g_currentMap = f.map.get();
    g_lightMode = pass.lightMode;
    g_backColor = pass.backColor;
    g_renderDir = d;
    SetRenderCenterCell(f.cx, f.cy, f.ch);
    // A cone of 0 degrees still takes the area pass; only a negative value means a plain render.
    if (pass.degrees < 0)
        f.map->Render(g_renderOriginX, g_renderOriginY, d, 0);
    else
        f.map->RenderRange(g_renderOriginX, g_renderOriginY, d, f.cx, f.cy, f.facing, 0, pass.max,
                           pass.degrees, pass.mode);
    g_currentMap = current;
}

}  // namespace worldtest
