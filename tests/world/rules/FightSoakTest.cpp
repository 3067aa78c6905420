// The fight soak: two hostile groups of six fighters of the types 0, 1, 2 and 4 on their own
// decisions for 3000 frames, the fallen replaced, every frame checked for the walk's and the
// links' invariants, gauges in range and no reference to a character that is gone. The run
// hash is the same twice and in every build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "tests/world/PlayHarness.h"
#include "tests/world/SoakChecks.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Map.h"

namespace {

using namespace worldtest;

// The hash of the soak. A change here is a change of what fighters do frame by frame (their
// decisions, the rolls of attacks and damage, experience, kills and levels, all in the
// digest): it must be explained.
constexpr uint64_t kPinnedSoakHash = 0xb29644ccb0ddd739;

struct SoakTotals {
    uint64_t hash = 0;
    int attacks = 0;
    int replaced = 0;
    int64_t kills = 0;
    int levelUps = 0;
};

SoakTotals RunSoak() {
    PlayHarness h;
    FightRun run(h, kFightRunSide, kFightRunPerGroup);
    SmallScreen screen;
    SoakTotals totals;
    std::map<const CChara*, std::pair<int32_t, int32_t>> posts;
    for (int frame = 0; frame < kFightRunFrames; ++frame) {
        SCOPED_TRACE(frame);
        // The fallen are forgotten long before they go: a new character may take the address.
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
            if (!(node->Chara()->life > 0)) posts.erase(node->Chara());
        totals.replaced += run.ReplaceFallen();
        h.Update();
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
            totals.attacks += node->Chara()->actionFrame == 0;
        h.Render();
        h.Particles();
        h.Fold();
        CheckLinks();
        CheckCharas(posts);
        if (testing::Test::HasFatalFailure()) return totals;
    }
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        totals.kills += node->Chara()->kills;
        totals.levelUps += node->Chara()->level - 1;
    }
    totals.hash = h.RunHash();
    return totals;
}

TEST(FightSoak, TwoHostileGroupsFightForThreeThousandFramesWithTheSameRunHashTwice) {
    const SoakTotals first = RunSoak();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // A fight, not a stand-off: many attacks, the fallen replaced, kills and levels gained.
    EXPECT_GT(first.attacks, 500);
    EXPECT_GT(first.replaced, 10);
    EXPECT_GT(first.kills, 0);
    EXPECT_GT(first.levelUps, 0);
    const SoakTotals second = RunSoak();
    EXPECT_EQ(second.hash, first.hash);
    EXPECT_EQ(second.attacks, first.attacks);
    EXPECT_EQ(first.hash, kPinnedSoakHash) << "run hash " << std::hex << first.hash;
    std::printf("soak: %d attacks, %d replaced, %lld kills of the living, %d level-ups\n",
                first.attacks, first.replaced, static_cast<long long>(first.kills), first.levelUps);
}

}  // namespace
