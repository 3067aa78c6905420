// The game reset after a game that changed everything it puts back, on the world's play
// harness with the project's scripts loaded as the player loads them.
#include <gtest/gtest.h>

#include "app/AppState.h"
#include "app/GlobalSave.h"
#include "app/MainLoop.h"
#include "app/ProjectLoading.h"
#include "platform/PathResolver.h"
#include "scenario/GroupData.h"
#include "scenario/ScenarioData.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptObject.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/Variable.h"
#include "tests/world/PlayHarness.h"
#include "tools/pack/Project.h"
#include "tools/pack/ScenarioSection.h"
#include "tools/pack/ScriptsSection.h"
#include "tools/pack/TempFolder.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/Map.h"
#include "world/model/Party.h"
#include "world/model/TargetOrigin.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"

namespace {

using namespace worldtest;

constexpr const char* kKey = "RESETTEST01";

class Reset : public ::testing::Test {
protected:
    PlayHarness h;
    kestu::pack::TempFolder temp_;

    void SetUp() override {
        kestu::pack::Project project;
        project.Get<kestu::pack::ScenarioSection>().root->scenarioKey = CString(kKey);
        project.Get<kestu::pack::ScriptsSection>().root.sources.push_back(
            {"Main.ks",
             "int g_plain = 1;\nglobalsave int g_kept = 3;\nvoid Play()\n{\n    g_plain = 9;\n"
             "    g_kept = 42;\n}\n"});
        std::vector<std::string> errors;
        ASSERT_TRUE(project.Write(temp_.Path() / "game", errors));
        GetPathResolver().SetProjectFolder((temp_.Path() / "game").string() + "/");
        h.Scenario().scenarioKey = CString(kKey);
        h.Scenario().startMap = CString("Start.map");
        // Group records of ids 0, 2 and 5, in that order, after any the harness has.
        CGroupData* last = nullptr;
        for (CGroupData* g = h.Scenario().groupList; g != nullptr;
             g = static_cast<CGroupData*>(g->next))
            last = g;
        for (int32_t id : {0, 2, 5}) {
            auto* record = new CGroupData("group");
            record->id = id;
            if (last == nullptr)
                h.Scenario().groupList = record;
            else
                last->next = record;
            last = record;
        }
        g_scriptMemory.Reset();
        ASSERT_TRUE(LoadScriptModule());
        g_firstReset = true;
    }
    void TearDown() override {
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
    }
    int Int(const char* name) const {
        return g_scriptMemory.LoadUnchecked<int32_t>(
            g_script->FindVariable(CString(name))->CellAddress());
    }
};

TEST_F(Reset, PutsBackEverythingAGameChanged) {
    ResetGameState();
    EXPECT_FALSE(g_firstReset);
    EXPECT_EQ(Int("g_plain"), 1);
    EXPECT_EQ(Int("g_kept"), 3);
    // A game that changed it all: characters on a map, one registered, one operated and
    // measured from; the script window, the transit place, the view; the variables, one saved.
    h.UseFlatMap(6, 6);
    CChara* hero = h.Spawn(kWalker, 2, 2);
    CChara* friendly = h.Spawn(kFighter, 3, 3);
    ASSERT_TRUE(hero != nullptr && friendly != nullptr);
    ASSERT_TRUE(RegisterChara(1, friendly));
    h.Operate(friendly);
    g_targetOrigin = hero;
    g_targetCharas = new CCharaList(hero);
    g_scriptWindow.Init(1, 2, 3, 4, 0);
    g_transitX = g_transitY = g_transitH = g_transitDir = 5;
    g_renderDir = 2;
    g_lightMode = 1;
    g_fixRenderDir = true;
    g_backColor = 0x123456;
    g_nextMapName = CString("Elsewhere.map");
    ASSERT_TRUE(g_script->RunFunction(CString("Play")));
    SaveGlobalSave();
    ASSERT_EQ(SetGroupRelation(2, 5, 2, 1), 1);
    ASSERT_TRUE(AddGroup(9, new CGroup));
    ASSERT_TRUE(InitItemBox(1, "box", 10));
    auto* party = new CParty("party");
    ASSERT_TRUE(AddParty(1, party));
    ASSERT_TRUE(party->AddMember(friendly));
    friendly->party = party;

    ResetGameState();
    EXPECT_EQ(g_scriptWindow.x, 9);
    EXPECT_EQ(g_scriptWindow.y, 23);
    EXPECT_EQ(g_scriptWindow.w, 20);
    EXPECT_EQ(g_scriptWindow.h, 5);
    EXPECT_EQ(g_scriptWindow.translucent, 1);
    EXPECT_EQ(g_scriptWindow.scrollMarks, 1);
    EXPECT_EQ(g_transitX, 0);
    EXPECT_EQ(g_transitY, 0);
    EXPECT_EQ(g_transitH, 0);
    EXPECT_EQ(g_transitDir, 0);
    EXPECT_EQ(g_renderDir, 0);
    EXPECT_EQ(g_lightMode, 0);
    EXPECT_FALSE(g_fixRenderDir);
    EXPECT_EQ(g_backColor, 0u);
    // The empty map, no character anywhere, nothing pointing at one.
    ASSERT_NE(g_currentMap, nullptr);
    EXPECT_EQ(g_currentMap->width, 0);
    EXPECT_EQ(g_currentMap->height, 0);
    EXPECT_EQ(g_mapCharas, nullptr);
    EXPECT_EQ(g_registeredCharas, nullptr);
    EXPECT_EQ(g_itemBoxes, nullptr);
    EXPECT_EQ(g_parties, nullptr);
    EXPECT_EQ(g_currentChara, nullptr);
    EXPECT_EQ(g_targetOrigin, nullptr);
    EXPECT_EQ(g_targetCharas, nullptr);
    EXPECT_STREQ(g_nextMapName.text, "Start.map");
    // The groups of the records again, the one of id 0 left out, their relations as recorded.
    std::vector<int32_t> keys;
    for (const CGroupList* node = g_groups; node != nullptr; node = node->Next())
        keys.push_back(node->key);
    EXPECT_EQ(keys, (std::vector<int32_t>{2, 5}));
    ASSERT_NE(FindGroup(2), nullptr);
    EXPECT_EQ(FindGroup(2)->RelationTo(FindGroup(5)), 1);
    // A plain variable starts again; the saved one comes back from Global.ks.
    EXPECT_EQ(Int("g_plain"), 1);
    EXPECT_EQ(Int("g_kept"), 42);
    EXPECT_EQ(LiveCallFrameCount(), 0);
}

}  // namespace
