// The party menu on the play harness, by scheduled keys: the member rows with the operated
// character highlighted, each member's actions, goods handed over only within the party item
// range, control refused to a fallen member and passed to a living one, and two members'
// places exchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/MenuFixture.h"
#include "world/menus/PartyMenu.h"
#include "world/model/CharaList.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"
#include "world/view/View.h"

namespace {

using namespace worldtest;

class PartyMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        CScenarioData& root = h.Scenario();
        root.terms[4].Assign("Status");
        root.terms[62].Assign("down");
        root.terms[23].Assign("Money");
        root.terms[24].Assign("G");
        root.settings[5].value = 3;  // the party item range
        // The hero at (2, 4); two 3 cells east of it, three 4 cells east.
        two_ = Hero(5, 4, 0);
        two_->SetName("two", nullptr);
        three_ = Hero(6, 4, 0);
        three_->SetName("three", nullptr);
        for (CChara* c : {hero_, two_, three_}) c->SetParty(&party_, true);
    }
    void TearDown() override {
        for (CChara* c : {hero_, two_, three_}) c->SetParty(nullptr, true);
        MenuTest::TearDown();
    }
    std::vector<std::string> Members() const {
        std::vector<std::string> names;
        for (CCharaList* n = party_.members; n != nullptr; n = n->Next())
            names.push_back(std::to_string(n->key) + " " + n->Chara()->name.text);
        return names;
    }

    CParty party_{"P"};
    CChara* two_ = nullptr;
    CChara* three_ = nullptr;
};

TEST_F(PartyMenuTest, TheMembersAndTheActionsOfEach) {
    // The operated character's row in the highlight colour; its own actions lack the goods and
    // the control; the status sheet of a member.
    Schedule(Pick("P", 0) + Pick("hero", 0, true) + Pick("P", 1) + Pick("two", 0) +
             "on \"window message \\\"two\" tap 0xFF\n+2 tap Z\n" + Pick("two", 0, true) +
             Pick("P", 0, true));
    EXPECT_EQ(party_.PartyMenu(0, 0), 0);
    const std::vector<std::string> lines = WindowLines();
    EXPECT_TRUE(HasLine("push #FFFFFF \"P\""));
    EXPECT_TRUE(HasLine("option #FFFF00 \"hero\""));
    EXPECT_TRUE(HasLine("option #FFFFFF \"two\""));
    EXPECT_TRUE(HasLine("option #FFFFFF \"three\""));
    EXPECT_EQ(CountPrefix("window select \"P\" 4"), 3);
    EXPECT_EQ(CountPrefix("window select \"hero\" 3"), 1);  // status, reorder, cancel
    EXPECT_EQ(CountPrefix("window select \"two\" 5"), 2);   // and goods, control
    EXPECT_TRUE(HasLine("option #FFFFFF \"金品受け渡し\""));
    EXPECT_TRUE(HasLine("option #FFFFFF \"操作対象に設定\""));
    EXPECT_TRUE(HasLine("option #FFFFFF \"並び替え\""));
    EXPECT_EQ(CountPrefix("window message \"two"), 1);  // the status sheet
    EXPECT_EQ(g_currentChara, hero_);
}

TEST_F(PartyMenuTest, GoodsWithinTheRangeOnlyAndNotForAFallenMember) {
    // two stands 3 cells away: 3 <= 3.5, its exchange window with the hero opens (cancelled).
    two_->inventory->AddMoney(5);
    Schedule(Pick("P", 1) + Pick("two", 1) + Pick("two", 0, true) + Pick("two", 0, true) +
             Pick("P", 0, true));
    EXPECT_EQ(party_.PartyMenu(0, 0), 0);
    EXPECT_FALSE(HasLine("push #FFFFFF \"距離が遠すぎます。\""));
    EXPECT_EQ(CountPrefix("window select \"two\" 5"), 3);  // actions, exchange, actions
    EXPECT_TRUE(HasLine("option #FFFFFF \"Money: 5G\\n\\n\""));
    EXPECT_EQ(g_partyActionCursor, 1);
    // three stands 4 cells away: 4 > 3.5. (The action's row is remembered from here on.)
    trace_.clear();
    Schedule(Pick("P", 2) + Pick("three", 0) + Dismiss() + Pick("three", 0, true) +
             Pick("P", 0, true));
    EXPECT_EQ(party_.PartyMenu(0, 0), 0);
    EXPECT_TRUE(HasLine("push #FFFFFF \"距離が遠すぎます。\""));
    EXPECT_EQ(CountPrefix("window select \"three\""), 2);
    // Without a range nobody is near enough.
    trace_.clear();
    h.Scenario().settings[5].value = 0;
    Schedule(Pick("P", 1) + Pick("two", 0) + Dismiss() + Pick("two", 0, true) + Pick("P", 0, true));
    EXPECT_EQ(party_.PartyMenu(0, 0), 0);
    EXPECT_TRUE(HasLine("push #FFFFFF \"距離が遠すぎます。\""));
    // A fallen member is refused first, near or far.
    trace_.clear();
    h.Scenario().settings[5].value = 3;
    two_->life = 0;
    Schedule(Pick("P", 1) + Pick("two", 0) + Dismiss() + Pick("two", 0, true) + Pick("P", 0, true));
    EXPECT_EQ(party_.PartyMenu(0, 0), 0);
    EXPECT_TRUE(HasLine("push #FFFFFF \"twoはdownです。\""));
    EXPECT_FALSE(HasLine("push #FFFFFF \"距離が遠すぎます。\""));
}

TEST_F(PartyMenuTest, ControlIsRefusedToAFallenMemberAndPassedToALivingOne) {
    two_->life = 0;
    Schedule(Pick("P", 1) + Pick("two", 2) + Dismiss() + Pick("two", 0, true) + Pick("P", 0, true));
    EXPECT_EQ(party_.PartyMenu(0, 0), 0);
    EXPECT_TRUE(HasLine("push #FFFFFF \"twoはdownです。\""));
    EXPECT_EQ(g_currentChara, hero_);

    // Through the main menu: the party menu answers 1, the main menu 0; the menu then shows
    // again for the new operated character, whose gauge is full.
    trace_.clear();
    g_partyActionCursor = 0;
    CMessageWindow window;
    window.Init(0, 0, 10, 11, 1);
    Schedule(Pick("hero", 6) + Pick("P", 2) + Pick("three", 2));
    EXPECT_EQ(hero_->MainMenu(&window, 0, 0), 0);
    EXPECT_EQ(g_currentChara, three_);
    EXPECT_EQ(g_renderCenterX, 6);
    EXPECT_EQ(g_renderCenterY, 4);
    EXPECT_EQ(g_partyActionCursor, 2);
    trace_.clear();
    Schedule(Pick("three", 0, true));
    OpenMainMenu(0, 0);
    EXPECT_EQ(CountPrefix("window select \"three\" 10"), 1);
}

TEST_F(PartyMenuTest, ReorderingExchangesTwoMembersAtTheirKeys) {
    // The hero (row 0) with three (row 2); the member rows then begin at the hero's new row,
    // which a decide without a cursor step opens. A cancelled reorder changes nothing.
    Schedule(Pick("P", 0) + Pick("hero", 1) + Pick("並び替え先", 2) + Pick("hero", 0, true) +
             Pick("P", 0) + Pick("hero", 0) + Pick("並び替え先", 0, true) + Pick("hero", 0, true) +
             Pick("P", 0, true));
    EXPECT_EQ(party_.PartyMenu(0, 0), 0);
    EXPECT_EQ(Members(), (std::vector<std::string>{"0 three", "1 two", "2 hero"}));
    EXPECT_EQ(CountPrefix("window select \"hero\""), 4);
    EXPECT_EQ(CountPrefix("window select \"並び替え先\" 4"), 2);
    // The mini status was drawn again in the new order.
    std::vector<std::string> mini;
    for (const std::string& line : WindowLines())
        if (line.size() > 3 && line.compare(line.size() - 3, 3, "\\n\"") == 0 &&
            line.rfind("push ", 0) == 0 && line.find("\"\\n\"") == std::string::npos)
            mini.push_back(line);
    EXPECT_EQ(mini,
              (std::vector<std::string>{"push #FFFFFF \"three\\n\"", "push #FFFFFF \"two\\n\"",
                                        "push #FFFF00 \"hero\\n\""}));
}

TEST_F(PartyMenuTest, APartyWithoutMembersOffersOnlyTheCancel) {
    CParty empty("Nobody");
    Schedule(Pick("Nobody", 0));
    EXPECT_EQ(empty.PartyMenu(0, 0), 0);
    EXPECT_EQ(CountPrefix("window select \"Nobody\" 1"), 1);
    EXPECT_EQ(g_currentChara, hero_);
}

}  // namespace
