// A bow in a fight: the bow and three arrows set from the equip menus, then Z held toward a
// brute five cells ahead: three shots, one arrow each, then the attack is refused (the action
// gauge stays full).
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;

TEST_F(WorldRun, FightBow) {
    Load("bow");
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    const Lines lines = r.TraceLines();
    EXPECT_GE(Find(lines, "push #FFFFFF \"木の矢\""), 0);  // the slot's ammunition shown
    const auto v = Results({"g_bow", "g_arrows", "g_shots", "g_hits", "g_gauge", "g_max"});
    EXPECT_EQ(v.at("g_bow"), 1);
    EXPECT_EQ(v.at("g_shots"), 3);
    EXPECT_GE(v.at("g_hits"), 1);  // a shot may miss
    EXPECT_LE(v.at("g_hits"), 3);
    EXPECT_EQ(v.at("g_arrows"), 0);
    EXPECT_EQ(v.at("g_gauge"), v.at("g_max"));
}

}  // namespace
