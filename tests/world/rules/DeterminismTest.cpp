// The determinism run: walkers on queued animations over the benchmark map give one run hash in
// every build. The frame benchmark runs the same frames without the presents (which the hash
// does not see) and prints the same run's hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "tests/world/PlayHarness.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"

namespace {

using namespace worldtest;

// The hash of 600 frames of 30 walkers on the 32 x 32 map. A change here is a change of what
// the characters do frame by frame: it must be explained, and the benchmark's print of it
// changes with it.
constexpr uint64_t kPinnedRunHash = 0xa825b249a90b143a;

TEST(Determinism, WalkersOnQueuedAnimationsGiveOneRunHash) {
    PlayHarness h;
    SetUpWalkerRun(h, kWalkerRunSide, kWalkerRunCount);
    int steps = 0;  // seen as step frame 2, the pass after a start
    std::set<std::pair<int32_t, int32_t>> cells;
    for (int frame = 0; frame < kWalkerRunFrames; ++frame) {
        WalkerFrame(h, true);
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
            const CChara* c = node->Chara();
            steps += c->stepFrame == 2;
            cells.insert({c->x, c->y});
        }
    }
    EXPECT_EQ(h.host.PresentCount(), kWalkerRunFrames);
    EXPECT_EQ(CRecord::Count(g_mapCharas), kWalkerRunCount);
    // Not a run that stands still: the walkers step thousands of times over many cells.
    EXPECT_GT(steps, 1000);
    EXPECT_GT(cells.size(), 300u);
    EXPECT_EQ(h.RunHash(), kPinnedRunHash) << "run hash " << std::hex << h.RunHash();
}

}  // namespace
