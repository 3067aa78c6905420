// The system page of the main menu: the first game goes back to the title through it (Global.ks
// written on the way), the second quits through it with the music stopped; both menus open on
// the rows chosen in the first game.
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;

TEST_F(WorldRun, SystemMenuBackToTitleThenQuit) {
    Load("system");
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    EXPECT_EQ(Results({"g_games"}).at("g_games"), 2);
    const Lines lines = r.TraceLines();
    const int first = Find(lines, "mapfunc \"MapA\"");
    const int title = Find(lines, "phase title", size_t(first));
    const int second = Find(lines, "mapfunc \"MapA\"", size_t(title));
    ASSERT_TRUE(first >= 0 && title > first && second > title) << Story(r);
    // The quit: the music stops and no further phase or map follows.
    const int stop = Find(lines, "music stop", size_t(second));
    ASSERT_GT(stop, second) << Story(r);
    EXPECT_EQ(Find(lines, "phase ", size_t(stop)), -1);
    EXPECT_EQ(Find(lines, "mapfunc ", size_t(second + 1)), -1);
}

}  // namespace
