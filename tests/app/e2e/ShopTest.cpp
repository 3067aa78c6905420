// The shop: two medicines bought by typing 2, the sword sold at the shop's 50 %, the key item
// shown as unsellable and refused; the money and the counts exact.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The pixels of the text colour in the load window's content (the window at cell (1, 1), 15 x 3
// cells inside its frame), row by row: what it says, whatever the back under the text holds.
std::vector<bool> LoadWindowText(const apptest::fs::path& shot) {
    const apptest::PngPicture picture = apptest::ReadPng(shot);
    EXPECT_EQ(picture.width, 640) << shot;
    std::vector<bool> text;
    for (int y = 32; y < 32 + 3 * 16; ++y)
        for (int x = 32; x < 32 + 15 * 16; ++x) text.push_back(picture.At(x, y) == 0xFFFFFFu);
    return text;
}

// The shop's load and money window says what is held after each purchase and each sale: the
// same text as the window shows when a later visit opens it afresh on that money.
TEST_F(WorldRun, ShopMoneyWindowFollowsEachPurchaseAndSale) {
    Load("shopmoney");
    Write();
    const apptest::fs::path shots = temp_.Path() / "shots";
    apptest::fs::create_directories(shots);
    const e2e::RunResult r = Play("schedule.txt", true, {"--shots", shots.string()});
    ASSERT_EQ(r.status, 0) << Story(r);
    EXPECT_EQ(Results({"g_money"}).at("g_money"), 100 - 2 * 10 + 10 / 2);
    const std::vector<bool> fresh80 = LoadWindowText(shots / "fresh80.png");
    const std::vector<bool> fresh85 = LoadWindowText(shots / "fresh85.png");
    // The two sums look different, so the comparisons below can tell them apart.
    EXPECT_NE(fresh80, fresh85);
    EXPECT_EQ(LoadWindowText(shots / "bought.png"), fresh80);
    EXPECT_EQ(LoadWindowText(shots / "stock.png"), fresh80);
    EXPECT_EQ(LoadWindowText(shots / "sold.png"), fresh85);
    // And the trace says so as each purchase is made.
    const Lines lines = r.TraceLines();
    const int bought = Find(lines, "push #FFFFFF \"『薬草』を購入しました。\\n-20ゴールド\"");
    ASSERT_GE(bought, 0);
    const int money = Find(lines, "push #FFFFFF \"\\n所持金: 80ゴールド\"");
    EXPECT_GT(money, bought);
    EXPECT_LT(money, Find(lines, "window message \"『薬草』を購入しました。", size_t(bought)));
}

}  // namespace
