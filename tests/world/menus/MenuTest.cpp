// The menus of the operated character on the play harness, by scheduled keys: the mini status,
// the hotkeys and their menu, the main menu's gating and rows, and the magic menu with its costs,
// shortages and registration; an area spell cast through the menus and by a hotkey.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/PathResolver.h"
#include "scenario/ItemData.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptObject.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/Variable.h"
#include "tests/world/MenuFixture.h"
#include "tools/pack/Project.h"
#include "tools/pack/ScenarioSection.h"
#include "tools/pack/ScriptsSection.h"
#include "tools/pack/TempFolder.h"
#include "world/menus/Hotkeys.h"
#include "world/menus/MainMenu.h"
#include "world/model/ItemContainer.h"
#include "world/model/MagicEntry.h"
#include "world/model/Party.h"
#include "world/model/WorldScript.h"
#include "world/view/MiniStatus.h"
#include "world/window/MessageWindow.h"

namespace {

using namespace worldtest;

// ---- The mini status ------------------------------------------------------------------------

TEST_F(MenuTest, MiniStatusAloneAndInAParty) {
    // A frame skin of one colour: the window's frame shows where it stands.
    g_frameSkin.Create(128, 96);
    std::fill(g_frameSkin.pixels, g_frameSkin.pixels + 128 * 96, 0x00AA00u);
    g_frameSkin.colorKey = 0xFF00FF;
    std::fill(g_screen->pixels, g_screen->pixels + 640 * 480, 0x123456u);
    ShowMiniStatus();
    EXPECT_EQ(g_miniStatusWindow.x, 32);
    EXPECT_EQ(g_miniStatusWindow.y, 24);
    EXPECT_EQ(g_miniStatusWindow.w, 6);
    EXPECT_EQ(g_miniStatusWindow.h, 4);
    EXPECT_EQ(g_miniStatusWindow.wrap, 0);
    EXPECT_EQ(g_miniStatusWindow.align, 1);
    EXPECT_EQ(WindowLines(),
              (std::vector<std::string>{"push #FFFF00 \"hero\\n\"", "push #FFFFFF \"\\n\"",
                                        "push #FFFFFF \"\\n\"", "push #FFFFFF \"\\n\""}));
    // The window covers its 8 x 6 cells and nothing left of them.
    EXPECT_NE(g_screen->pixels[24 * 16 * 640 + 32 * 16], 0x123456u);
    EXPECT_NE(g_screen->pixels[(30 * 16 - 1) * 640 + 40 * 16 - 1], 0x123456u);
    EXPECT_EQ(g_screen->pixels[24 * 16 * 640 + 32 * 16 - 1], 0x123456u);
    EXPECT_EQ(g_screen->pixels[(24 * 16 - 1) * 640 + 32 * 16], 0x123456u);

    // A party of three: two cells a member, the bottom where it was; one bar for the others.
    CParty party("P");
    CChara* second = Hero(3, 3, 0);
    second->SetName("two", nullptr);
    CChara* third = Hero(3, 5, 0);
    third->SetName("three", nullptr);
    for (CChara* c : {hero_, second, third}) c->SetParty(&party, true);
    trace_.clear();
    ShowMiniStatus();
    EXPECT_EQ(g_miniStatusWindow.y, 20);
    EXPECT_EQ(g_miniStatusWindow.h, 8);
    EXPECT_EQ(CountPrefix("push #FFFF00 \"hero\\n\""), 1);
    EXPECT_EQ(CountPrefix("push #FFFFFF \"two\\n\""), 1);
    EXPECT_EQ(CountPrefix("push #FFFFFF \"three\\n\""), 1);
    EXPECT_EQ(CountPrefix("push #FFFFFF \"\\n\""), 3 + 1 + 1);
    EXPECT_NE(g_screen->pixels[20 * 16 * 640 + 32 * 16], 0x123456u);
    for (CChara* c : {hero_, second, third}) c->SetParty(nullptr, true);
    // Nobody operated: nothing.
    h.Operate(nullptr);
    trace_.clear();
    ShowMiniStatus();
    EXPECT_TRUE(WindowLines().empty());
}

// ---- The hotkeys ----------------------------------------------------------------------------

TEST_F(MenuTest, TheCommonHotkeyWinsOverTheIndividualOne) {
    auto common = Plain("Calm");
    auto own = Plain("Own");
    g_commonHotkeys[2].SetMagic(common.get());
    hero_->hotkeys[0].SetMagic(own.get());
    h.Tap(kFirstCommonHotkeyAction + 2);
    h.Tap(kFirstIndividualHotkeyAction);
    h.Frame();
    ASSERT_EQ(UseRecords(), 1);
    EXPECT_TRUE(g_useRecords->IsMagic(common.get()));
    EXPECT_EQ(hero_->magicGauge, 16 + kMpStand);  // paid, then the frame's regeneration
    // The individual one alone, once the gauge is full again.
    hero_->actionGauge = hero_->actionGaugeMax;
    h.Tap(kFirstIndividualHotkeyAction);
    h.Frame();
    ASSERT_EQ(UseRecords(), 1);
    EXPECT_TRUE(g_useRecords->IsMagic(own.get()));
}

TEST_F(MenuTest, HotkeysWaitForTheGaugeAndRefuseWhatIsMissing) {
    auto spell = Plain("Calm");
    g_commonHotkeys[0].SetMagic(spell.get());
    hero_->actionGauge = 5;
    h.Tap(kFirstCommonHotkeyAction);
    h.Frame();
    EXPECT_EQ(UseRecords(), 0);
    EXPECT_EQ(CountPrefix("window "), 0);

    // An item not carried, a magic not learned: their texts, nothing used.
    CItemData herb("Herb");
    CMagicData unknown("Unknown");
    g_commonHotkeys[1].SetItem(&herb);
    g_commonHotkeys[2].SetMagic(&unknown);
    struct Case {
        int slot;
        std::string text;
    };
    for (const Case& c : {Case{1, "push #FFFFFF \"『Herb』がありません。\""},
                          Case{2, "push #FFFFFF \"『Unknown』は未修得です。\""}}) {
        trace_.clear();
        hero_->actionGauge = hero_->actionGaugeMax;
        Schedule(Dismiss());
        h.Tap(kFirstCommonHotkeyAction + c.slot);
        h.Frame();
        EXPECT_TRUE(HasLine(c.text)) << c.text;
        EXPECT_EQ(UseRecords(), 0);
    }
    // Both shortages.
    for (auto [life, magic, term] :
         {std::tuple{2.0f, 20.0f, "HP"}, std::tuple{100.0f, 3.0f, "MP"}}) {
        trace_.clear();
        hero_->life = life;
        hero_->magicGauge = magic;
        Schedule(Dismiss());
        EXPECT_FALSE(hero_->CastMagicHotkey(4, 1, spell.get()));
        EXPECT_TRUE(HasLine(std::string("push #FFFFFF \"") + term + "が不足しています。\""));
        EXPECT_EQ(UseRecords(), 0);
    }
}

TEST_F(MenuTest, AnItemHotkeyUsesThePieceOrSaysWhatIsLacking) {
    h.Scenario().terms[9].Assign("Lv");
    auto spell = Plain("Calm");
    CItemData base("Scroll");
    CCharmData charm(base);
    charm.magic.record = spell.get();
    charm.magic.value = spell->id;
    ASSERT_EQ(hero_->inventory->AddItem(&charm, 2), 0);
    hero_->hotkeys[4].SetItem(&charm);
    h.Tap(kFirstIndividualHotkeyAction + 4);
    h.Frame();
    EXPECT_EQ(hero_->inventory->CountItem(&charm), 1);  // consumed: one piece taken
    EXPECT_EQ(UseRecords(), 2);                         // the magic's and the charm's
    // A level below the item's: the requirement's text, nothing used.
    charm.requiredLevel.value = 5;
    Schedule(Dismiss());
    EXPECT_FALSE(hero_->UseItemHotkey(4, 1, &charm));
    EXPECT_TRUE(HasLine("push #FFFFFF \"Scroll\\n必要Lvに達していません。\""));
    EXPECT_EQ(hero_->inventory->CountItem(&charm), 1);
}

TEST_F(MenuTest, EquipmentAndAmmunitionAreNotUsedByHotkey) {
    CItemData base("Sword");
    CWeaponData sword(base);
    CItemData arrowBase("Arrow");
    CAmmoData arrow(arrowBase);
    ASSERT_EQ(hero_->inventory->AddItem(&sword, 1), 0);
    ASSERT_EQ(hero_->inventory->AddItem(&arrow, 5), 0);
    g_commonHotkeys[0].SetItem(&sword);
    hero_->hotkeys[0].SetItem(&arrow);
    h.Tap(kFirstCommonHotkeyAction);
    h.Frame();
    h.Tap(kFirstIndividualHotkeyAction);
    h.Frame();
    EXPECT_EQ(CountPrefix("window "), 0);
    EXPECT_EQ(hero_->inventory->CountItem(&sword), 1);
    EXPECT_EQ(hero_->inventory->CountItem(&arrow), 5);
    EXPECT_EQ(hero_->CountEquipped(&sword), 0);
    EXPECT_EQ(UseRecords(), 0);
}

TEST_F(MenuTest, AResetSlotShowsADash) {
    auto spell = Plain("Calm");
    g_commonHotkeys[0].SetMagic(spell.get());
    Schedule(Pick("Hotkey", 0) + Pick("共通Hotkey", 0) + Pick("Magic(Calm)", 1) +
             Pick("共通Hotkey", 0, true) + Pick("Hotkey", 0, true));
    EXPECT_EQ(RunHotkeyMenu(0, 0, true), nullptr);
    EXPECT_EQ(g_commonHotkeys[0].kind, CHotkeySlot::kEmpty);
    EXPECT_EQ(g_commonHotkeys[0].record, nullptr);
    // The list before and after the reset.
    const std::vector<std::string> lines = WindowLines();
    std::vector<std::string> firstRows;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == "option #FFFFFF \"< 1>: \"") firstRows.push_back(lines[i + 1]);
    EXPECT_EQ(firstRows,
              (std::vector<std::string>{"push #FFFFFF \"Magic(Calm)\"", "push #FFFFFF \"-\""}));
    EXPECT_EQ(g_hotkeyActionCursor, 1);
}

// ---- The main menu --------------------------------------------------------------------------

TEST_F(MenuTest, TheMainMenuOpensOnlyWithAFullGaugeAndLife) {
    hero_->actionGauge = 9;
    OpenMainMenu(0, 0);
    hero_->actionGauge = hero_->actionGaugeMax;
    hero_->life = 0;
    OpenMainMenu(0, 0);
    EXPECT_TRUE(WindowLines().empty());
    EXPECT_TRUE(SoundLines().empty());
    hero_->life = 100;
    Schedule(Pick("hero", 0, true));
    OpenMainMenu(0, 0);
    EXPECT_TRUE(HasLine("window select \"hero\" 10"));
    ASSERT_EQ(SoundLines().size(), 2u);  // opened, cancelled
    EXPECT_NE(SoundLines()[0].find("open.wav"), std::string::npos);
}

TEST_F(MenuTest, TheCancelRowIsNinthOrTenthWithTheExtraCommand) {
    // The cursor on the last row: deciding there is the cancel.
    for (bool extra : {false, true}) {
        trace_.clear();
        h.Scenario().extraCommandLabel.Assign(extra ? "Extra" : "");
        h.Scenario().extraCommandFunction.Assign("Fn");
        g_mainMenuCursor = extra ? 10 : 9;
        Schedule(Pick("hero", 0));
        OpenMainMenu(0, 0);
        const std::string count = extra ? "11" : "10";
        EXPECT_EQ(CountPrefix("window select \"hero\" " + count), 1) << extra;
        EXPECT_EQ(HasLine("option #FFFFFF \"Extra\""), extra);
        EXPECT_EQ(g_mainMenuCursor, extra ? 10 : 9);
    }
    h.Scenario().extraCommandLabel.Assign("");
}

TEST_F(MenuTest, TheMagicPageIsBlockedAndThePartyPageSaysThereIsNone) {
    hero_->noMagic = 1;
    g_mainMenuCursor = 1;
    Schedule(Pick("hero", 0) + Pick("hero", 0, true));
    OpenMainMenu(0, 0);
    EXPECT_EQ(CountPrefix("window select \"Magic\""), 0);
    EXPECT_EQ(CountPrefix("window select \"hero\""), 2);

    trace_.clear();
    hero_->noMagic = 0;
    Schedule(Pick("hero", 0) + Pick("Magic", 0, true) + Pick("hero", 5) + Dismiss() +
             Pick("hero", 0, true));
    OpenMainMenu(0, 0);
    EXPECT_EQ(CountPrefix("window select \"Magic\""), 1);
    EXPECT_TRUE(HasLine("push #FFFFFF \"Partyは編成されていません。\""));
    EXPECT_EQ(g_mainMenuCursor, 6);
}

TEST_F(MenuTest, TheItemAndEquipmentPagesAreBlockedWithoutItems) {
    // Blocked: deciding on either row shows the main menu again at once.
    hero_->noItems = 1;
    Schedule(Pick("hero", 0) + Pick("hero", 2) + Pick("hero", 0, true));
    OpenMainMenu(0, 0);
    EXPECT_EQ(CountPrefix("window select "), 3);
    EXPECT_EQ(CountPrefix("window select \"hero\""), 3);
    EXPECT_EQ(g_mainMenuCursor, 2);
    // Free again: the inventory's item window (only its cancel) and the equipment window.
    trace_.clear();
    hero_->noItems = 0;
    g_mainMenuCursor = 0;
    Schedule(Pick("hero", 0) + Pick("Cancel", 0) + Pick("hero", 2) + Pick("装備", 0) +
             Pick("hero", 0, true));
    OpenMainMenu(0, 0);
    EXPECT_EQ(CountPrefix("window select \"Cancel\" 1"), 1);
    EXPECT_EQ(CountPrefix("window select \"装備\" 1"), 1);
    EXPECT_EQ(CountPrefix("window select \"hero\""), 3);
}

// Every page of the main menu and back: the menu is drawn again over the screen it was first
// drawn on, not over its own picture nor what the page left, so when it closes the screen is
// the one it opened on, byte for byte, as when it is closed at once.
TEST_F(MenuTest, EveryPageAndBackLeavesTheScreenUnderTheMainMenuAsItWas) {
    // A skin whose frame and back pieces differ cell by cell, the back blended over the screen.
    g_frameSkin.Create(128, 96);
    for (int i = 0; i < 128 * 96; ++i) g_frameSkin.pixels[i] = 0x01030Bu * uint32_t(i % 97);
    g_frameSkin.colorKey = 0xFF00FF;
    CScenarioData& root = h.Scenario();
    root.terms[2].Assign("Equip");
    root.terms[3].Assign("Skill");
    root.terms[4].Assign("Status");
    auto spell = Plain("Calm");
    CItemData base("Scroll");
    CCharmData charm(base);
    ASSERT_EQ(hero_->inventory->AddItem(&charm, 2), 0);

    Schedule(Pick("hero", 0, true));
    OpenMainMenu(0, 0);
    const std::vector<uint32_t> opened(g_screen->pixels, g_screen->pixels + 640 * 480);
    const struct {
        const char* page;
        int row;
        std::string keys;  // in the page and back to the main menu
    } pages[] = {
        {"item", 0, Pick("Scroll", 0) + Pick("Scroll", 0, true) + Pick("Scroll", 0, true)},
        {"magic", 1, Pick("Magic", 0) + Pick("Calm", 0, true) + Pick("Magic", 0, true)},
        {"equipment", 2, Pick("Equip", 0, true)},
        {"skill", 3, Pick("Skill", 0, true)},
        {"status", 4, Dismiss()},
        {"hotkey", 5, Pick("Hotkey", 0) + Pick("共通Hotkey", 0, true) + Pick("Hotkey", 0, true)},
        {"party", 6, Dismiss()},
        {"map", 7, Dismiss()},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.page);
        trace_.clear();
        g_mainMenuCursor = 0;
        Schedule(Pick("hero", page.row) + page.keys + Pick("hero", 0, true));
        OpenMainMenu(0, 0);
        EXPECT_EQ(CountPrefix("window select \"hero\""), 2);
        EXPECT_GT(CountPrefix("window "), 2);  // the page's own windows ran
        EXPECT_EQ(std::vector<uint32_t>(g_screen->pixels, g_screen->pixels + 640 * 480), opened);
    }
}

// The scenario's own command runs a function of the scripts: the menu shows again while the
// gauge stays full, and ends, the view back at the render centre, when the function used it.
int g_drains = 0;
void DrainHandler() {
    ++g_drains;
    if (g_currentChara != nullptr) g_currentChara->actionGauge = 0;
}

class ExtraCommandTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        kestu::pack::Project project;
        project.Get<kestu::pack::ScenarioSection>().root->scenarioKey = CString("extra");
        project.Get<kestu::pack::ScriptsSection>().root.sources.push_back(
            {"Main.ks",
             "int g_runs;\nvoid Rest()\n{\n    g_runs = g_runs + 1;\n    Drain();\n}\n"
             "void Look()\n{\n    g_runs = g_runs + 10;\n}\n"});
        std::vector<std::string> errors;
        ASSERT_TRUE(project.Write(temp_.Path() / "game", errors));
        GetPathResolver().SetProjectFolder((temp_.Path() / "game").string() + "/");
        g_scriptMemory.Reset();
        SetObjectRegistry(&g_systemObjects);
        AddSystemFunction("Drain", TYPE_VOID, &DrainHandler);
        EndSystemFunction();
        SetObjectRegistry(&g_scriptObjects);
        g_script = new CScript();
        ASSERT_TRUE(LoadScriptData(*g_script, "extra"));
        g_script->InitVariables();
        g_drains = 0;
        h.Scenario().extraCommandLabel.Assign("Extra");
    }
    void TearDown() override {
        h.Scenario().extraCommandLabel.Assign("");
        DeleteCallFrames();
        if (g_script != nullptr) {
            g_script->FreeVariables();
            delete g_script;
            g_script = nullptr;
        }
        g_currentSource = nullptr;
        g_compilingScript = nullptr;
        DeleteScriptObjects();
        FreeSystemFunctions();
        g_scriptMemory.Reset();
        GetPathResolver().SetProjectFolder("./");
        MenuTest::TearDown();
    }
    int32_t Runs() const {
        return g_scriptMemory.LoadUnchecked<int32_t>(
            g_script->FindVariable(CString("g_runs"))->CellAddress());
    }

    kestu::pack::TempFolder temp_;
};

TEST_F(ExtraCommandTest, AFunctionThatLeavesTheGaugeFullShowsTheMenuAgain) {
    h.Scenario().extraCommandFunction.Assign("Look");
    Schedule(Pick("hero", 8) + Pick("hero", 0, true));
    OpenMainMenu(0, 0);
    EXPECT_EQ(Runs(), 10);
    EXPECT_EQ(g_drains, 0);
    EXPECT_EQ(CountPrefix("window select \"hero\" 11"), 2);
    EXPECT_EQ(g_mainMenuCursor, 8);
}

TEST_F(ExtraCommandTest, AFunctionThatUsesTheGaugeEndsTheMenu) {
    h.Scenario().extraCommandFunction.Assign("Rest");
    // The view is elsewhere when the menu opens; it ends centred on the render centre, the
    // hero's cell since the menu centred the view on it.
    const std::pair<int32_t, int32_t> centre = OriginFor(2, 4, 1);
    g_renderOriginX += 48;
    Schedule(Pick("hero", 8));
    OpenMainMenu(0, 0);
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(g_drains, 1);
    EXPECT_EQ(hero_->actionGauge, 0);
    EXPECT_EQ(CountPrefix("window select \"hero\""), 1);
    EXPECT_EQ(Origin(), centre);
}

// ---- The magic menu -------------------------------------------------------------------------

TEST_F(MenuTest, TheMagicMenuShowsCostsAndRefusesShortages) {
    auto spell = Area(90, 1, 3);
    ASSERT_EQ(hero_->GainMagic(spell.get()), 0);
    hero_->magicGauge = 3;
    Schedule(Pick("Magic", 0) + Pick("Blaze", 0) + Dismiss() + Pick("Blaze", 0, true) +
             Pick("Magic", 0, true));
    EXPECT_EQ(hero_->MagicMenu(1, 1), 0);
    EXPECT_TRUE(HasLine("push #00FF00 \"\\n消費HP: 3 (100.0/100.0)\""));
    EXPECT_TRUE(HasLine("push #808080 \"\\n消費MP: 4 (3.0/20.0)\""));
    EXPECT_TRUE(HasLine("option #FFFFFF \"Cast\""));
    EXPECT_TRUE(HasLine("option #FFFFFF \"Hotkeyに登録\""));
    EXPECT_TRUE(HasLine("push #FFFFFF \"MPが不足しています。\""));
    EXPECT_EQ(hero_->magicGauge, 3);
    EXPECT_EQ(UseRecords(), 0);

    trace_.clear();
    hero_->life = 2;
    hero_->magicGauge = 20;
    Schedule(Pick("Magic", 0) + Pick("Blaze", 0) + Dismiss() + Pick("Blaze", 0, true) +
             Pick("Magic", 0, true));
    EXPECT_EQ(hero_->MagicMenu(1, 1), 0);
    EXPECT_TRUE(HasLine("push #808080 \"\\n消費HP: 3 (2.0/100.0)\""));
    EXPECT_TRUE(HasLine("push #FFFFFF \"HPが不足しています。\""));
    EXPECT_EQ(hero_->life, 2);
}

// An area spell cast through the main menu, then registered on common hotkey 1 and cast by it.
TEST_F(MenuTest, AnAreaSpellThroughTheMenusAndByHotkey) {
    CChara* front = Foe(4, 4);
    auto spell = Area(90, 1, 3);
    ASSERT_EQ(hero_->GainMagic(spell.get()), 0);
    hero_->magicHitRate = 100;
    Schedule(Pick("hero", 1) + Pick("Magic", 0) + Pick("Blaze", 0) + Pick("Blaze", 0));
    h.Tap(kMenuKey);
    h.Frame();
    EXPECT_EQ(hero_->life, 97);
    EXPECT_EQ(hero_->magicGauge, 16 + kMpStand);
    EXPECT_LT(front->life, 100);
    ASSERT_EQ(UseRecords(), 1);
    EXPECT_TRUE(g_useRecords->IsMagic(spell.get()));

    // Registered on common hotkey 1 from the magic menu.
    trace_.clear();
    Schedule(Pick("Magic", 0) + Pick("Blaze", 2) + Pick("Hotkey", 0) + Pick("共通Hotkey", 0) +
             Dismiss() + Pick("Blaze", 0, true) + Pick("Magic", 0, true));
    EXPECT_EQ(hero_->MagicMenu(1, 1), 0);
    EXPECT_EQ(g_commonHotkeys[0].kind, CHotkeySlot::kMagic);
    EXPECT_EQ(g_commonHotkeys[0].record, spell.get());
    EXPECT_TRUE(HasLine("push #FFFFFF \"Blaze\\nHotkeyに登録しました。\""));

    // Cast by it once the gauge is full.
    hero_->actionGauge = hero_->actionGaugeMax;
    const float frontLife = front->life;
    trace_.clear();
    Schedule(Pick("Blaze", 0));
    h.Tap(kFirstCommonHotkeyAction);
    h.Frame();
    EXPECT_EQ(hero_->magicGauge, 12 + 2 * kMpStand);
    EXPECT_LT(front->life, frontLife);
    EXPECT_EQ(hero_->actionGauge, kApStand);
    ASSERT_EQ(UseRecords(), 1);
}

}  // namespace
