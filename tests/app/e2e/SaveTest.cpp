// The save: a skirmish of two groups that the AI runs for 3000 frames (a healer heals, a
// summoner summons), then the inn saves the game to slot 0: its header.
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;

TEST_F(WorldRun, Save) {
    Load("save");
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    const auto v = Results({"g_frames", "g_heals", "g_summons", "g_level"});
    EXPECT_EQ(v.at("g_frames"), 3000);
    EXPECT_GE(v.at("g_heals"), 1);
    EXPECT_GE(v.at("g_summons"), 1);
    const Lines lines = r.TraceLines();
    EXPECT_GT(Find(lines, "window message \"セーブ: データ0\" 0"),
              Find(lines, "window select \"セーブ\""));
    const e2e::Slot slot = ReadSlot(0);
    ASSERT_TRUE(slot.read);
    EXPECT_EQ(slot.date, "01/02/03");
    EXPECT_EQ(slot.time, "04:05:06");
    EXPECT_EQ(slot.map, "宿場町");
    EXPECT_EQ(slot.name, "勇者");
    EXPECT_EQ(slot.level, 3u);
    EXPECT_EQ(v.at("g_level"), 3);
    EXPECT_FALSE(ReadSlot(1).read);
}

}  // namespace
