// Fights: Z held against a foe until it falls, its rewards, the drop, the level-up and the
// magic learned.
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;

TEST_F(WorldRun, Fight) {
    Load("fight");
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    // The level-up comes with the hit that brings the experience over level 2's (the reward
    // grows with the damage dealt): its line, the status sheet, the magic of level 2 and its
    // sheet; the kill's drop after.
    const Lines lines = r.TraceLines();
    const int level = Find(lines, "push #FFFFFF \"勇者のレベルが2になりました。\"");
    const int sheet = Find(lines, "window message \"勇者\" 0", size_t(level));
    const int learned = Find(lines, "push #FFFFFF \"勇者は魔法『火炎陣』を習得しました。\"");
    const int info = Find(lines, "window message \"火炎陣\" 0", size_t(learned));
    const int drop = Find(lines, "window message \"勇者は『薬草』を獲得しました。\" 0");
    EXPECT_GE(level, 0);
    EXPECT_GT(sheet, level);
    EXPECT_GT(learned, sheet);
    EXPECT_GT(info, learned);
    EXPECT_GT(drop, info);
    EXPECT_EQ(Find(lines, "push #FFFFFF \"勇者のレベルが3"), -1);
    const auto v = Results(
        {"g_frames", "g_exp", "g_money", "g_kills", "g_drops", "g_level", "g_learned", "g_before"});
    EXPECT_LT(v.at("g_frames"), 600);
    // The whole reward of 15 (at least: the last hit may deal more than the life left).
    EXPECT_GE(v.at("g_exp"), 15);
    EXPECT_LT(v.at("g_exp"), 30);
    EXPECT_EQ(v.at("g_money"), 7);
    EXPECT_EQ(v.at("g_kills"), 1);
    EXPECT_EQ(v.at("g_drops"), 1);
    EXPECT_EQ(v.at("g_level"), 2);
    EXPECT_EQ(v.at("g_before"), 0);
    EXPECT_EQ(v.at("g_learned"), 1);
}

}  // namespace
