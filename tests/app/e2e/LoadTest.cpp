// The load: slot 0 of the save run loaded from the title. The map function starts over, the
// hero stands in his cell with the state he was saved with, and a save to slot 1 before any
// frame writes the same game as slot 0.
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;

TEST_F(WorldRun, Load) {
    Load("save");
    Write();
    const e2e::RunResult saved = Play();
    ASSERT_EQ(saved.status, 0) << Story(saved);
    const e2e::RunResult r = Play("load.txt", false);
    ASSERT_EQ(r.status, 0) << Story(r);
    // The title's load menu shows slot 0's header; the loaded game runs the map function anew.
    const Lines lines = r.TraceLines();
    const int menu = Find(lines, "window select \"ロード\"");
    EXPECT_GT(menu, Find(lines, "push #FFFFFF \"勇者 レベル3\""));
    const int loaded = Find(lines, "flow CLoadHandler", size_t(menu));
    ASSERT_GT(loaded, menu);
    EXPECT_GT(Find(lines, "mapfunc \"MapA\"", size_t(loaded)),
              Find(lines, "map \"A.map\" ok", size_t(loaded)));
    const auto v = Results({"g_loads", "g_check", "g_fresh"});
    EXPECT_EQ(v.at("g_loads"), 1);
    EXPECT_EQ(v.at("g_check"), 1);
    EXPECT_EQ(v.at("g_fresh"), 1);
    // Saved again before any frame: the same game as slot 0, field for field after the header.
    const e2e::Slot first = ReadSlot(0);
    const e2e::Slot again = ReadSlot(1);
    ASSERT_TRUE(first.read);
    ASSERT_TRUE(again.read);
    EXPECT_EQ(again.map, first.map);
    EXPECT_EQ(again.level, first.level);
    EXPECT_TRUE(again.rest == first.rest)
        << first.rest.size() << " bytes against " << again.rest.size();
}

}  // namespace
