// The menu tests' shell on the play harness: the magic shell with the menus' terms and the
// highlight colour, an operated hero of group A, every remembered cursor at its first row, and
// the keys that choose in a selection or end a message.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/world/MagicFixture.h"
#include "world/menus/EquipMenu.h"
#include "world/menus/Hotkeys.h"
#include "world/menus/ItemMenus.h"
#include "world/menus/MainMenu.h"
#include "world/menus/PartyMenu.h"
#include "world/view/MiniStatus.h"
#include "world/window/MessageWindow.h"

namespace worldtest {

inline constexpr uint32_t kHighlight = 0xFFFF00;
inline constexpr uint32_t kMenuKey = 7;

class MenuTest : public MagicTest {
protected:
    void SetUp() override {
        MagicTest::SetUp();
        CScenarioData& root = h.Scenario();
        root.terms[0].Assign("Item");
        root.terms[1].Assign("Magic");
        root.terms[5].Assign("Party");
        root.terms[8].Assign("Cancel");
        root.terms[65].Assign("Cast");
        root.terms[75].Assign("Hotkey");
        root.systemColors[2] = kHighlight;
        root.systemSounds[2].Assign("open.wav");  // menu open
        hero_ = Hero(2, 4, 2);
        hero_->SetName("hero", nullptr);
        h.Operate(hero_);
        ClearCommonHotkeys();
        g_mainMenuCursor = 0;
        g_magicActionCursor = 0;
        g_hotkeyGroupCursor = 0;
        g_commonHotkeyCursor = 0;
        g_individualHotkeyCursor = 0;
        g_hotkeyActionCursor = 0;
        g_slotMenuCursor = 0;
        g_partyActionCursor = 0;
        g_itemActionCursor = 0;
        g_itemListCursor = 0;
    }
    void TearDown() override {
        // A failed test shows the windows it went through.
        if (HasFailure())
            for (const std::string& line : WindowLines()) std::printf("trace: %s\n", line.c_str());
        g_frameSkin.Create(1, 1);
        ClearCommonHotkeys();
        g_miniStatusWindow.Init(0, 0, 1, 1, 0);
        MagicTest::TearDown();
    }
    bool HasLine(const std::string& line) const {
        const std::vector<std::string> lines = WindowLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    int CountPrefix(const std::string& prefix) const {
        int n = 0;
        for (const std::string& line : WindowLines()) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    // Keys for the selection whose trace line begins with `select`: `downs` cursor steps, then
    // decide (or cancel).
    static std::string Pick(const std::string& select, int downs, bool cancel = false) {
        std::string s = "on \"window select \\\"" + select + "\" tap 0xFF\n";
        for (int i = 0; i < downs; ++i) s += "+2 tap DOWN\n";
        return s + (cancel ? "+2 tap X\n" : "+2 tap Z\n");
    }
    static std::string Dismiss() { return "on \"window message\" tap 0xFF\n+2 tap Z\n"; }
    std::unique_ptr<CMagicData> Plain(const char* name) {
        auto m = Magic<CMagicData>(name);
        EXPECT_EQ(hero_->GainMagic(m.get()), 0);
        return m;
    }

    CChara* hero_ = nullptr;
};
}  // namespace worldtest
