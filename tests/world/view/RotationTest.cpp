// The rotation invariant: a map seen in view direction d + 1 is its rotated map seen in d, pixel
// for pixel, for every fixture, pass and direction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/Fixtures.h"
#include "tests/world/WorldHarness.h"
#include "world/view/MapRender.h"

namespace {

using namespace worldtest;

// Each fixture is rendered in direction d + 1, its rotated copy in direction d, and the two
// screens are compared pixel by pixel. Check does this for every pass it is given and all four
// directions, after confirming that rotation swapped the map's width and height. The tests differ
// only in the map and the passes they hand to Check. Both renders use the harness's one screen, so
// each picture is copied out before the next is drawn.
class Rotation : public ::testing::Test {
protected:
    WorldHarness h;

    std::vector<uint32_t> Screen() const {
        return std::vector<uint32_t>(h.screen.pixels, h.screen.pixels + 640 * 480);
    }

    void Check(const Fixture& f, const std::vector<Pass>& passes) {
        const Fixture turned = RotateFixture(f);
        EXPECT_EQ(turned.map->width, f.map->height);
        EXPECT_EQ(turned.map->height, f.map->width);
        for (size_t p = 0; p < passes.size(); ++p) {
            for (int d = 0; d < 4; ++d) {
                SCOPED_TRACE(testing::Message() << "pass " << p << " direction " << d);
                // At d = 3 this asks for direction 4, a full turn.
                RenderFixture(f, d + 1, passes[p]);
                const std::vector<uint32_t> original = Screen();
                RenderFixture(turned, d, passes[p]);
                int differ = 0;
                const std::vector<uint32_t> rotated = Screen();
                for (size_t i = 0; i < original.size(); ++i) differ += original[i] != rotated[i];
                EXPECT_EQ(differ, 0);
                // Not a blank screen that would pass any map.
                int drawn = 0;
                // The top left pixel stands for the background, and more than 1000 pixels must
                // differ from it.
                for (uint32_t pixel : original) drawn += pixel != original[0];
                EXPECT_GT(drawn, 1000);
            }
        }
    }
};

TEST_F(Rotation, Terraces) {
    Check(TerracesFixture(h), {Pass{}});
}

TEST_F(Rotation, Room) {
    Check(RoomFixture(h), {Pass{}});
}

TEST_F(Rotation, Effects) {
    Check(EffectsFixture(h), {Pass{0, 0x303030}, Pass{1, 0x303030}, Pass{2, 0x303030}});
}

TEST_F(Rotation, RangeCentreAndFacingTurnWithTheMap) {
    Check(RangeFixture(h), {Pass{0, kNoBackColor, 90, 3, 1}, Pass{0, kNoBackColor, 360, 2, 2},
                            Pass{0, kNoBackColor, 0, 4, 1}});
}

TEST_F(Rotation, TheBenchmarkMap) {
    Fixture f;
    f.map.reset(GenerateBenchMap(h, 24, 7));
    f.cx = 10;
    f.cy = 13;
    f.ch = 2;
    Check(f, {Pass{}, Pass{2, 0x101010}});
}

}  // namespace
