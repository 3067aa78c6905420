// An area attack in a fight: cast from the main menu, then from common hotkey 1 by F1. The two
// brutes in the cone lose life with each cast, the one behind the hero none; each cast pays the
// magic gauge once and DetectMagicUse sees it.
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::CountPrefix;
using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;

TEST_F(WorldRun, FightAreaAttack) {
    Load("area");
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    const auto v =
        Results({"g_known", "g_mp0", "g_mp1", "g_mp2", "g_mp3", "g_front1", "g_side1", "g_back1",
                 "g_front2", "g_side2", "g_back2", "g_casts", "g_registered"});
    EXPECT_EQ(v.at("g_known"), 1);
    EXPECT_EQ(v.at("g_registered"), 1);
    EXPECT_EQ(v.at("g_casts"), 2);
    // The cost of 6 once a cast; the gauge regenerates 0.05 a standing frame meanwhile.
    EXPECT_NEAR(v.at("g_mp0") - v.at("g_mp1"), 6, 0.1);
    EXPECT_NEAR(v.at("g_mp3") - v.at("g_mp2"), 6, 0.1);
    const double full = 900;
    EXPECT_LT(v.at("g_front1"), full);
    EXPECT_LT(v.at("g_side1"), full);
    EXPECT_LT(v.at("g_front2"), v.at("g_front1"));
    EXPECT_LT(v.at("g_side2"), v.at("g_side1"));
    EXPECT_EQ(v.at("g_back1"), full);
    EXPECT_EQ(v.at("g_back2"), full);
    // The second cast came from the hotkey: F1 asked for the confirmation without the menus.
    const Lines lines = r.TraceLines();
    const int registered = Find(lines, "window message \"火炎陣\" 0");
    ASSERT_GT(registered, 0);
    const int menu = Find(lines, "window select \"勇者\"", size_t(registered));
    const int confirm = Find(lines, "window select \"火炎陣\" 2", size_t(menu));
    EXPECT_GT(confirm, menu);
    EXPECT_EQ(CountPrefix(lines, "window select \"勇者\"", size_t(menu) + 1, size_t(confirm)), 0);
}

}  // namespace
