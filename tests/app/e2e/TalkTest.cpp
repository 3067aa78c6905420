// Talking: Z toward the elder speaks to him once, he turns, his face and both pages show in
// order and the answer is kept; facing away or from two cells nothing answers; a sign alike.
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;

TEST_F(WorldRun, Talk) {
    Load("talk");
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    const auto v =
        Results({"g_speak", "g_read", "g_elderDir", "g_face", "g_talk", "g_answer", "g_index"});
    // Once facing him, never facing away or from two cells off.
    EXPECT_EQ(v.at("g_speak"), 100);
    EXPECT_EQ(v.at("g_elderDir"), 0);  // toward the hero at his west
    EXPECT_EQ(uint32_t(v.at("g_face")) & 0xFFFFFF, 0x102030u + 2 * 0x0A1408u);
    EXPECT_EQ(v.at("g_talk"), 11);
    EXPECT_EQ(v.at("g_index"), 1);
    EXPECT_EQ(v.at("g_answer"), 8);
    EXPECT_EQ(v.at("g_read"), 100);
    // The pages in order, each pushed before it shows, then the question.
    const Lines lines = r.TraceLines();
    const int first = Find(lines, "push #FFFFFF \"長老「よく来たな、旅の者よ。」\"");
    const int shown = Find(lines, "window message \"長老「よく来たな、旅の者よ。」\"");
    const int second = Find(lines, "push #FFFFFF \"長老「北の原に鬼が出るのじゃ。」\"");
    const int shownSecond = Find(lines, "window message \"長老「北の原に鬼が出るのじゃ。」\"");
    const int question = Find(lines, "window select \"長老「退治してくれるか？」\" 2");
    EXPECT_GE(first, 0);
    EXPECT_GT(shown, first);
    EXPECT_GT(second, shown);
    EXPECT_GT(shownSecond, second);
    EXPECT_GT(question, shownSecond);
}

}  // namespace
