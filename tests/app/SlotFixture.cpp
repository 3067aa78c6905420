// The in-process slot writer of the headless runs.
#include "tests/app/SlotFixture.h"

#include "app/MainLoop.h"
#include "app/ProjectLoading.h"
#include "app/SaveSlots.h"
#include "app/builtins/CharaBuiltins.h"
#include "platform/PathResolver.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/ScenarioData.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptObject.h"
#include "script/runtime/ScriptSource.h"
#include "world/menus/Hotkeys.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/GameState.h"
#include "world/model/Group.h"
#include "world/model/Map.h"

namespace apptest {

using kestu::pack::Json;

// Puts a small world into a project description, and writes a save slot from a project on disk
// inside the test process. The first step edits only JSON, so the test has to write the project
// out before the second can load it. The second fills the process-wide game globals, lets the
// caller's callback change them, saves, and clears them again.
void AddSlotWorld(Json& project) {
    const Json world = Json::parse(R"({
        "groups": [
            {"name": "旅人", "relations": [{"id": 2, "relation": 2}]},
            {"name": "魔物", "relations": [{"id": 1, "relation": 0}]}
        ],
        "charas": [
            {"name": "勇者", "highestLevel": 20,
             "graphicSets": [{"slots": [[{"duration": 8, "height": 2,
                 "sheetX": [0, 40, 80, 120], "sheetY": [0, 0, 0, 0]}]]}],
             "growth": {
                 "actionGauge": {"start": 10, "end": 10, "exponent": 1.0},
                 "life": {"start": 100, "end": 100, "exponent": 1.0},
                 "magicGauge": {"start": 20, "end": 20, "exponent": 1.0},
                 "attack": {"start": 10, "end": 10, "exponent": 1.0},
                 "defense": {"start": 5, "end": 5, "exponent": 1.0},
                 "walkSpeed": {"start": 7, "end": 7, "exponent": 1.0},
                 "hitRate": {"start": 90, "end": 90, "exponent": 1.0},
                 "magicHitRate": {"start": 80, "end": 80, "exponent": 1.0}}}
        ],
        "surfaces": [{"name": "草原", "lowestHeight": 0, "highestHeight": 0, "frames": [[0, 0]]}]
    })");
    Json& scenario = project["scenario"];
    // Each list is replaced whole: entries the project already had in it are lost, while the
    // scenario's other keys stay.
    for (const char* list : {"groups", "charas", "surfaces"}) scenario[list] = world[list];
}

// Works on globals throughout, so calls must not overlap. A failed load skips the save but still
// runs the whole teardown.
bool WriteFixtureSlot(const std::filesystem::path& game, int32_t slot,
                      const std::function<void()>& prepare) {
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped(host);
    host.SetBoxSink([](const std::string&) {});
    GetPathResolver().SetProjectFolder(game.string() + "/");
    bool written = false;
    g_scriptMemory.Reset();
    if (LoadScenarioData("Main.ks2") && LoadScriptModule()) {
        g_script->InitVariables();
        InitGroups();
        // Set before the callback so that it can be replaced: the end-to-end test puts "B.map"
        // here.
        g_nextMapName = g_scenarioData->startMap;
        prepare();
        written = SaveSlotFile(slot);
    }
    // What the test made goes as a reset takes it; then the scripts and the scenario.
    ClearMapCharas();
    FreeUnownedCharas();
    g_currentChara = nullptr;
    ClearGameState();
    ClearCommonHotkeys();
    g_nextMapName = CString();
    delete g_currentMap;
    // An empty map rather than null, because the next callback may write through the pointer: the
    // end-to-end test names the current map for slot 0, then again for slot 1.
    g_currentMap = new CMap(0, 0);
    DeleteCallFrames();
    // Can be null: when the scenario does not load, the && above never reaches LoadScriptModule.
    if (g_script != nullptr) {
        g_script->FreeVariables();
        delete g_script;
        g_script = nullptr;
    }
    g_currentSource = nullptr;
    g_compilingScript = nullptr;
    DeleteScriptObjects();
    FreeSystemFunctions();
    delete g_scenarioData;
    g_scenarioData = nullptr;
    g_scriptMemory.Reset();
    return written;
}

}  // namespace apptest
