// The game over: the hero alone falls to a strong foe (his death count, his death text), the
// play frame without anyone to operate runs the built-in game over (its picture, its music),
// Z goes to the title and Global.ks keeps the count of games; with a companion, she takes
// control first.
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::CountPrefix;
using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;

TEST_F(WorldRun, GameOver) {
    Load("gameover");
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    const auto v = Results({"g_games", "g_deaths", "g_text", "g_handed", "g_left"});
    EXPECT_EQ(v.at("g_games"), 2);
    EXPECT_EQ(v.at("g_deaths"), 1);
    EXPECT_GT(v.at("g_text"), 0);
    EXPECT_EQ(v.at("g_handed"), 1);
    EXPECT_GT(v.at("g_left"), 0);
    // Each game: the picture of "_GameOver.bmp" before decide, its music, then the title.
    const Lines lines = r.TraceLines();
    size_t from = 0;
    for (int game = 1; game <= 2; ++game) {
        SCOPED_TRACE(game);
        const int mapfunc = Find(lines, "mapfunc \"MapA\"", from);
        const int music = Find(lines, "music \"Over.mid\" loop=1 -> 1", size_t(mapfunc));
        const int decide = Find(lines, "sound \"Enter.wav\"", size_t(music));
        const int title = Find(lines, "phase title", size_t(decide));
        ASSERT_TRUE(mapfunc >= 0 && music > mapfunc && decide > music && title > decide);
        const std::string& shown = lines[size_t(apptest::LastPresentLine(lines, decide))];
        EXPECT_EQ(shown.substr(shown.rfind(' ') + 1), apptest::FlatHash(0x800000));
        EXPECT_GT(CountPrefix(lines, "present ", size_t(music), size_t(decide)), 0);
        from = size_t(title);
    }
}

}  // namespace
