// Golden pictures of the renderer: each fixture in the four view directions (columns) and its
// passes (rows), cut from the middle of the screen into one 24-bit BMP under tests/golden/world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "tests/world/Fixtures.h"
#include "tests/world/GoldenSupport.h"
#include "tests/world/WorldHarness.h"
#include "world/view/MapRender.h"

namespace {

using namespace worldtest;

// The part of the screen a fixture's tile shows.
struct Tile {
    int x, y, w, h;
};

class Golden : public ::testing::Test {
protected:
    WorldHarness h;

    // The fixture in directions 0-3 (columns) for each pass (rows), cut to the tile.
    void Check(const std::string& name, const Fixture& f, const std::vector<Pass>& passes,
               const Tile& tile) {
        CBitmap sheet(tile.w * 4, tile.h * int(passes.size()));
        for (size_t row = 0; row < passes.size(); ++row) {
            for (int d = 0; d < 4; ++d) {
                RenderFixture(f, d, passes[row]);
                for (int y = 0; y < tile.h; ++y)
                    for (int x = 0; x < tile.w; ++x)
                        sheet.pixels[(int(row) * tile.h + y) * sheet.width + d * tile.w + x] =
                            h.screen.pixels[(tile.y + y) * h.screen.width + tile.x + x];
            }
        }
        ExpectGolden(name, sheet);
    }
};

TEST_F(Golden, Terraces) {
    Check("terraces", TerracesFixture(h), {Pass{}}, {256, 186, 128, 110});
}

TEST_F(Golden, Room) {
    Check("room", RoomFixture(h), {Pass{}}, {216, 156, 208, 150});
}

TEST_F(Golden, EffectsInEachLightMode) {
    Pass plain{0, 0x303030};
    Pass dark{1, 0x303030};
    Pass light{2, 0x303030};
    Check("effects", EffectsFixture(h), {plain, dark, light}, {256, 186, 128, 100});
}

TEST_F(Golden, RangeHighlights) {
    // The back colour is all ones, which the area pass fills all the same.
    const Pass cone{0, kNoBackColor, 90, 3, 1};
    const Pass ring{0, kNoBackColor, 360, 2, 2};
    const Pass line{0, kNoBackColor, 0, 4, 1};
    Check("range", RangeFixture(h), {cone, ring, line}, {216, 176, 208, 120});
}

}  // namespace
