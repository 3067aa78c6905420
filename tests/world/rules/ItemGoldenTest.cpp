// The medicine's four animation styles as golden pictures: a character alone on a tiny map drinks
// a medicine of two colours under a fixed seed; three frames of each style side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Random.h"
#include "scenario/ItemData.h"
#include "tests/world/GoldenSupport.h"
#include "tests/world/PlayHarness.h"
#include "world/model/Chara.h"

namespace {

using namespace worldtest;

// The part of the screen around the drinker, and the animation frames shown of each style.
constexpr int kCropX = 240, kCropY = 140, kCropW = 160, kCropH = 150;
constexpr int kShownFrames[2][3] = {{2, 8, 16}, {2, 12, 28}};  // styles 0-2; style 3
constexpr int kStillFrames = 6;

TEST(MedicineGolden, EachStyleAnimatesAroundTheTarget) {
    for (int style = 0; style < 4; ++style) {
        SCOPED_TRACE(style);
        PlayHarness h;
        h.UseFlatMap(3, 3, 1);
        CChara* user = h.Spawn(kWalker, 1, 1);
        ASSERT_NE(user, nullptr);
        h.Operate(user);
        const CItemData base;
        CMedicineData potion(base);
        potion.lifeAmount.value = 10;
        potion.effectPattern.value = style;
        potion.effectColor1 = 0xFF6040;
        potion.effectColor2 = 0x40C0FF;
        h.host.SetKeptFrames(60);
        SeedRandom(2024);
        const int before = h.host.PresentCount();
        ASSERT_EQ(potion.Use(0, 0, user), kUseTookPlace | kUseConsumed);
        const int* shown = kShownFrames[style == 3 ? 1 : 0];
        CBitmap sheet(3 * kCropW, kCropH);
        for (int i = 0; i < 3; ++i) {
            const int index = before + kStillFrames + shown[i] + 1;
            const std::vector<uint32_t>* frame = h.host.KeptFrame(index);
            ASSERT_NE(frame, nullptr) << index;
            for (int y = 0; y < kCropH; ++y)
                for (int x = 0; x < kCropW; ++x)
                    sheet.pixels[y * sheet.width + i * kCropW + x] =
                        (*frame)[size_t(kCropY + y) * 640 + kCropX + x];
        }
        ExpectGolden("medicine-style" + std::to_string(style), sheet);
    }
}

}  // namespace
