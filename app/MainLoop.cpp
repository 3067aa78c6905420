// RunMainLoop's title phase and End, ResetGameState and the scripted title.
#include "app/MainLoop.h"

#include <cstdio>
#include <memory>

#include "app/Application.h"
#include "app/GameFlow.h"
#include "app/GlobalSave.h"
#include "app/Hooks.h"
#include "app/ProjectLoading.h"
#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Random.h"
#include "platform/Trace.h"
#include "platform/host/Host.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFault.h"
#include "script/runtime/ScriptSource.h"
#include "world/map/Map.h"
#include "world/map/MapRender.h"
#include "world/map/View.h"
#include "world/rules/CharaList.h"
#include "world/rules/GameState.h"

CString g_nextMapName;
bool g_firstReset = true;
std::shared_ptr<const kestu::HostFont> g_bitmapFont;

namespace {

constexpr int kTitleFrameRate = 30;

// A fault in the title phase ends the player without the global save, with status 1.
void EndOnTitleFault() {
    ShowScriptFault();
    g_skipGlobalSave = true;
    g_exitStatus = kExitFailedStart;
}

// Ends the player: the window's destruction runs the shutdown, which ends the process.
void End() {
    WriteTrace("step End");
    if (g_mainWindow != nullptr) g_mainWindow->SendMessage(WM_CLOSE, 0, 0);
}

}  // namespace

void ShowScriptFault() {
    const CScriptFaultPlace place = PlaceScriptFault();
    const CString path = place.source != nullptr ? place.source->GetFullPath() : CString();
    MessageBoxF("%s", FormatScriptFault(g_scriptFault, path.text, place.line).text);
}

void RunMainLoop() {
    for (;;) {
        try {
            ResetGameState();
        } catch (const CScriptFaultHandler&) {
            // Making the script variables can fault too (storage beyond the arena): the same
            // end as a fault in the title, instead of an exception nothing catches.
            EndOnTitleFault();
            break;
        }
        try {
            RunTitle();
            break;
        } catch (const CInitHandler&) {
            continue;
        } catch (const CExitHandler&) {
            continue;
        } catch (const CNewHandler&) {
            // Waiting for the play phase: until it exists nothing throws this one.
            std::fprintf(stderr, "kestu2run: the play phase is not built yet; ending\n");
            break;
        } catch (const CLoadHandler&) {
            std::fprintf(stderr, "kestu2run: the play phase is not built yet; ending\n");
            break;
        } catch (const CShutDownHandler&) {
            break;
        } catch (const CScriptFaultHandler&) {
            EndOnTitleFault();
            break;
        }
    }
    End();
}

void ResetGameState() {
    WriteTrace("step ResetGameState");
    ClearMapCharas();
    // The 0 x 0 map stands in until the play phase loads one.
    delete g_currentMap;
    g_currentMap = new CMap(0, 0);
    ClearGameState();
    if (g_appHooks.resetWorld != nullptr) g_appHooks.resetWorld();
    g_renderDir = 0;
    g_lightMode = 0;
    g_fixRenderDir = false;
    g_backColor = 0;
    // The font of the DrawText built-in, made anew like the system font.
    g_bitmapFont.reset();
    kestu::FontRequest request;
    request.face = g_scenarioData->fontName.text;
    request.height = 16;
    request.weight = 400;
    g_bitmapFont = kestu::GetHost().CreateFont(request);
    g_nextMapName = g_scenarioData->startMap;
    // The first reset has no variable storage to free yet.
    if (g_firstReset) {
        g_firstReset = false;
    } else {
        g_script->FreeVariables();
    }
    DeleteCallFrames();
    g_script->InitVariables();
    LoadGlobalSave();
    RandomizeByTime();
    if (g_appHooks.clearHotkeys != nullptr) g_appHooks.clearHotkeys();
}

void RunTitle() {
    WriteTrace("step RunTitle");
    SetFrameRate(kTitleFrameRate);
    const CString& name = g_scenarioData->titleFunction;
    if (name.length > 0) {
        g_script->RunFunction(name);  // whatever it answers, the title is over
        return;
    }
    // Waiting for the built-in title menu.
    std::fprintf(stderr,
                 "kestu2run: no title function named; the built-in title is not built yet\n");
}
