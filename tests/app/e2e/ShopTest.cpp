// The shop: two medicines bought by typing 2, the sword sold at the shop's 50 %, the key item
// shown as unsellable and refused; the money and the counts exact.
#include <gtest/gtest.h>

#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;

TEST_F(WorldRun, Shop) {
    Load("shop");
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    const Lines lines = r.TraceLines();
    const int bought = Find(lines, "push #FFFFFF \"『薬草』を購入しました。\\n-20ゴールド\"");
    const int unsellable = Find(lines, "push #FF8080 \"売却不可\"", size_t(bought));
    const int refused = Find(lines, "push #FFFFFF \"古い鍵\\nこのアイテムは売却できません。\"");
    const int sold = Find(lines, "push #FFFFFF \"『鉄の剣』を売却しました。\\n+50ゴールド\"");
    EXPECT_GE(bought, 0);
    EXPECT_GT(unsellable, bought);
    EXPECT_GT(refused, unsellable);
    EXPECT_GT(sold, refused);
    EXPECT_GT(Find(lines, "push #FFFFFF \"\\n所持金: 130ゴールド\"", size_t(sold)), sold);
    const auto v = Results({"g_ran", "g_money", "g_medicines", "g_swords", "g_keys"});
    EXPECT_EQ(v.at("g_ran"), 1);
    EXPECT_EQ(v.at("g_money"), 100 - 2 * 10 + 100 / 2);
    EXPECT_EQ(v.at("g_medicines"), 2);
    EXPECT_EQ(v.at("g_swords"), 0);
    EXPECT_EQ(v.at("g_keys"), 1);
}

}  // namespace
