// The fast game speed chosen in the option menu holds on the next map: its load sets the frame
// rate again from the settings.
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;

TEST_F(WorldRun, FastSpeedHoldsOnTheNextMap) {
    Load("speed");
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    const Lines lines = r.TraceLines();
    const int loaded = Find(lines, "map \"B.map\" ok");
    ASSERT_GE(loaded, 0) << Story(r);
    const int a = Find(lines, "present ", size_t(loaded));
    const int b = Find(lines, "present ", size_t(a) + 1);
    ASSERT_GT(b, a) << Story(r);
    EXPECT_NEAR(apptest::PresentMsAt(lines, b) - apptest::PresentMsAt(lines, a), 1000.0 / 45, 1e-3);
}

}  // namespace
