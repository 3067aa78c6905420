// One trail style of each attack kind as golden pictures: a caster and a foe on a tiny map under
// a fixed seed, three frames of the trail loop side by side.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Random.h"
#include "tests/world/GoldenSupport.h"
#include "tests/world/MagicFixture.h"

namespace {

using namespace worldtest;

// The part of the screen around the view centre, and the trail-loop frames shown.
constexpr int kCropX = 160, kCropY = 120, kCropW = 320, kCropH = 240;
constexpr int kShownFrames[3] = {2, 5, 9};

class MagicGolden : public MagicTest {
protected:
    void ExpectTrails(CMagicData& m, CChara* caster, const std::string& name) {
        h.host.SetKeptFrames(80);
        SeedRandom(2024);
        const int before = h.host.PresentCount();
        ASSERT_EQ(m.Execute(-1, -1, caster, 1, 10, false), 1);
        CBitmap sheet(3 * kCropW, kCropH);
        for (int i = 0; i < 3; ++i) {
            const int index = before + kViewPumps + kShownFrames[i];
            const std::vector<uint32_t>* frame = h.host.KeptFrame(index);
            ASSERT_NE(frame, nullptr) << index;
            for (int y = 0; y < kCropH; ++y)
                for (int x = 0; x < kCropW; ++x)
                    sheet.pixels[y * sheet.width + i * kCropW + x] =
                        (*frame)[size_t(kCropY + y) * 640 + kCropX + x];
        }
        ExpectGolden(name, sheet);
    }
};

TEST_F(MagicGolden, AreaAttackRisingRings) {
    h.UseFlatMap(6, 6, 1);
    CChara* hero = Hero(1, 2, 2);
    Foe(3, 2);
    auto m = Area(90, 1, 3);
    m->area.effectColor1 = 0xFF8020;
    m->area.effectColor2 = 0xFFE060;
    m->trailBlend.value = 1;  // additive
    ExpectTrails(*m, hero, "magic-area-attack-style0");
}

TEST_F(MagicGolden, SingleAttackHomingDarts) {
    h.UseFlatMap(6, 6, 1);
    CChara* hero = Hero(1, 2, 2);
    Foe(4, 3);
    auto m = Single(1, 4);
    m->single.effectPattern.value = 1;
    m->single.effectColor1 = 0x40A0FF;
    m->single.effectColor2 = 0xC0F0FF;
    ExpectTrails(*m, hero, "magic-single-attack-style1");
}

}  // namespace
