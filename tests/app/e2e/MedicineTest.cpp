// A fight's medicine from the main menu: it heals 30, clamped at the life's max; each use takes
// one from the stack and empties the action gauge, and DetectItemUse sees it in its frame only.
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using e2e::WorldRun;

TEST_F(WorldRun, FightMedicine) {
    Load("medicine");
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    const auto v = Results({"g_life1", "g_life2", "g_stack1", "g_stack2", "g_gauge1", "g_gauge2",
                            "g_seen", "g_twice"});
    EXPECT_EQ(v.at("g_life1"), 80);
    EXPECT_EQ(v.at("g_life2"), 100);
    EXPECT_EQ(v.at("g_stack1"), 2);
    EXPECT_EQ(v.at("g_stack2"), 1);
    // Emptied by the use; the frame's regeneration (1.0 standing) follows it.
    EXPECT_DOUBLE_EQ(v.at("g_gauge1"), 1.0);
    EXPECT_DOUBLE_EQ(v.at("g_gauge2"), 1.0);
    // One frame for each use, one record each: a second look in that frame finds none.
    EXPECT_EQ(v.at("g_seen"), 2);
    EXPECT_EQ(v.at("g_twice"), 0);
}

}  // namespace
