// The maps of the golden pictures and the rotation invariant, and the rotation itself.
#pragma once

#include <cstdint>
#include <memory>

#include "tests/world/WorldHarness.h"

namespace worldtest {

// A map with the view it is looked at from: the centre cell and height, and for the area pass
// the facing (-1: a plain render).
struct Fixture {
    std::unique_ptr<CMap> map;
    int32_t cx = 0, cy = 0, ch = 0;
    int32_t facing = -1;
};

// One way of drawing a fixture: a plain render under a light mode, or (degrees >= 0) the area
// pass of a cone from the fixture's centre; the back colour both clear with.
struct Pass {
    int32_t lightMode = 0;
    uint32_t backColor = 0;
    float degrees = -1;
    float max = 0;
    int32_t mode = 0;
};

// Draws the fixture's map, centred on its cell, in view direction d into the screen surface;
// the current map is the same before and after.
void RenderFixture(const Fixture& f, int d, const Pass& pass);

// (a) 3 x 3 terraces of heights 0-3, surfaces with and without directions, a floor floating
// above a gap and a box.
Fixture TerracesFixture(const WorldHarness& h);
// (b) a 5 x 5 room: walls two deep along two sides, each inner line with an opening, so that
// walls stand at the map's edge, before walls on all rear sides and before open floor.
Fixture RoomFixture(const WorldHarness& h);
// (c) 3 x 3 cells whose surface and box carry the effects 0, 1, 2, 4, 16, 17, 18, 19, 0x20.
Fixture EffectsFixture(const WorldHarness& h);
// (d) a 5 x 5 field for the area pass, centred on (2, 2) facing 0.
Fixture RangeFixture(const WorldHarness& h);

// M' of M: M'(H - 1 - y, x) holds a copy of M(x, y), W' = H, H' = W, every stored direction
// turned by one. M in view direction d + 1 looks as M' does in d.
CMap* RotateMap(const CMap& map);
// The view of a fixture on its rotated map (centre rotated, facing turned by one).
Fixture RotateFixture(const Fixture& f);

}  // namespace worldtest
