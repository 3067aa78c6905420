// Walking: held keys step cell by cell, a wall refuses, the run key dashes, A and S turn the
// view, and a gate takes the party to the next map at once.
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::CountPrefix;
using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;

TEST_F(WorldRun, Walk) {
    Load("walk");
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    const auto v = Results({"g_wallSteps", "g_wallJumps", "g_wallX", "g_wallDir", "g_walkFrames",
                            "g_dashFrames", "g_turnX", "g_turnY", "g_backX", "g_backY", "g_bx",
                            "g_by", "g_bdir"});
    // From (1, 2) to the cell before the wall at (6, 2), one cell a step, then no further.
    EXPECT_EQ(v.at("g_wallSteps"), 4);
    EXPECT_EQ(v.at("g_wallJumps"), 0);
    EXPECT_EQ(v.at("g_wallX"), 5);
    EXPECT_EQ(v.at("g_wallDir"), 2);
    // Seven steps a second at 30 frames: three steps take 12 or 13 frames; dashing (200 %)
    // takes about half.
    EXPECT_NEAR(v.at("g_walkFrames"), 13, 1);
    EXPECT_NEAR(v.at("g_dashFrames"), 6, 1);
    // A turned the view: RIGHT stepped toward +y from (2, 6); S turned it back.
    EXPECT_EQ(v.at("g_turnX"), 2);
    EXPECT_GT(v.at("g_turnY"), 6);
    EXPECT_GT(v.at("g_backX"), 2);
    EXPECT_EQ(v.at("g_backY"), v.at("g_turnY"));
    // Through the gate: the map changes without a frame between, the party at the transit cell.
    const Lines lines = r.TraceLines();
    const int gate = Find(lines, "sound \"Gate.wav\"");
    const int loaded = Find(lines, "map \"B.map\" ok");
    ASSERT_GE(gate, 0);
    ASSERT_GT(loaded, gate);
    EXPECT_EQ(CountPrefix(lines, "present ", gate, Find(lines, "mapfunc \"MapB\"")), 0);
    EXPECT_EQ(v.at("g_bx"), 2);
    EXPECT_EQ(v.at("g_by"), 3);
    EXPECT_EQ(v.at("g_bdir"), 1);
}

}  // namespace
