// The game of the save-slot fuzz target and its seed writer: the small scenario of the
// world-sections target, the scripts of the variable-section target as the game's module, a
// headless host, a scratch project folder, and the reset of a new game.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "SavedVariablesModule.h"
#include "WorldSectionsWorld.h"
#include "app/AppState.h"
#include "app/MainLoop.h"
#include "app/builtins/CharaBuiltins.h"
#include "platform/PathResolver.h"
#include "platform/host/headless/HeadlessHost.h"
#include "script/runtime/Script.h"
#include "world/model/GameState.h"
#include "world/model/WorldScript.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"

// What ResetGameState clears of the state a slot holds, without its font and window: the
// characters, the world's sections, the view and transit values, the script variables.
inline void ResetSlotGame() {
    ClearMapCharas();
    FreeUnownedCharas();
    g_currentChara = nullptr;
    ClearGameState();
    InitGroups();
    ClearCommonHotkeys();
    g_transitX = g_transitY = g_transitH = g_transitDir = 0;
    g_renderDir = g_lightMode = 0;
    g_fixRenderDir = false;
    g_backColor = 0;
    g_nextMapName = CString();
    g_script->FreeVariables();
    g_script->InitVariables();
}

// Made once and kept for the whole run; the scratch folder goes at exit. Boxes answer at once
// and print nothing.
inline void SaveSlotWorld() {
    static const bool made = [] {
        static kestu::HeadlessHost host;
        host.SetBoxSink([](const std::string&) {});
        SetHost(&host);
        static std::string scratch;
        char pattern[] = "/tmp/kestu-fuzz-slot-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        scratch = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch, ec);
        });
        GetPathResolver().SetProjectFolder(scratch + "/");
        WorldSectionsScenario();
        g_script = SavedVariablesModule();
        ResetSlotGame();
        return true;
    }();
    (void)made;
}
