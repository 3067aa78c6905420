// RunMainLoop's title and play phases under the game-flow exceptions, End, and ResetGameState.
#include "app/MainLoop.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/AppState.h"
#include "app/Application.h"
#include "app/GameFlow.h"
#include "app/GlobalSave.h"
#include "app/ProjectLoading.h"
#include "app/TitleScreen.h"
#include "app/builtins/CharaBuiltins.h"
#include "app/builtins/MapFrame.h"
#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Music.h"
#include "platform/Random.h"
#include "platform/Trace.h"
#include "platform/host/Host.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/RunWatch.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFault.h"
#include "script/runtime/ScriptSource.h"
#include "world/menus/Hotkeys.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/GameState.h"
#include "world/model/Group.h"
#include "world/model/Map.h"
#include "world/model/TargetOrigin.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"

CString g_nextMapName;
bool g_firstReset = true;
std::shared_ptr<const kestu::HostFont> g_bitmapFont;

namespace {

// Between the phases: a fade to black, the music stopped and a pause after the last frame.
constexpr int kPhaseFadeFrames = 15;
constexpr int kPhaseWaitMs = 1000;

enum class Phase { Title, Play, End };

// While the game state is made anew, a quit request waits: ended halfway, the shutdown would
// save variables that the reset had not brought back from Global.ks yet.
int g_quitWatchHeld = 0;

struct QuitWatchHold {
    QuitWatchHold() { ++g_quitWatchHeld; }
    ~QuitWatchHold() { --g_quitWatchHeld; }
    QuitWatchHold(const QuitWatchHold&) = delete;
    QuitWatchHold& operator=(const QuitWatchHold&) = delete;
};

// A script that runs on without pumping never reaches the pump that turns Escape into
// CShutDownHandler, nor the one that takes the window's close: the watch peeks for either (or
// a quit signal) and ends the game the way Escape does. The request stays where it is; the
// end pumps nothing more. Between two pumps the script may be halfway through an update of
// its globalsave variables (money moved out of one and not yet into the other), so that end
// leaves Global.ks as the last whole save wrote it; the settings are saved as at every end.
//
// A request that has only just come is the next pump's or wait's to take, as in every frame
// loop: from a frame's present to its next pump takes a moment (longer on a busy machine), and
// a look that fell into it would lose the save of a game that pumps. So only a request that is
// still there at the next look, with no pump or wait between the two, is ended here.
class QuitWatch final : public CRunWatch {
public:
    void Look() override {
        if (g_quitWatchHeld > 0 || !QuitPending()) {
            pendingSeen_ = false;
            return;
        }
        const uint32_t looks = QuitLookCount();
        if (!pendingSeen_ || looks != looksWhenSeen_) {
            pendingSeen_ = true;
            looksWhenSeen_ = looks;
            return;
        }
        g_skipGlobalSave = true;
        const char* const line =
            "watch quit: the script was ended between two pumps; Global.ks is not written";
        WriteTrace(line);
        std::fprintf(stderr, "kestu2: %s\n", line);
        throw CShutDownHandler();
    }

private:
    bool pendingSeen_ = false;    // a request was there at the last look
    uint32_t looksWhenSeen_ = 0;  // QuitLookCount then
};

QuitWatch g_quitWatch;

void TraceFlow(const char* handler) {
    WriteTrace(std::string("flow ") + handler);
}

// A fault in the title phase ends the player without the global save, with status 1.
void EndOnTitleFault() {
    ShowScriptFault();
    g_skipGlobalSave = true;
    g_exitStatus = kExitFailedStart;
}

// The reset of a title or a new game. False after a fault while it made the variables
// (storage beyond the arena): the player then ends as after a fault in the title.
bool ResetOrEnd() {
    try {
        ResetGameState();
        return true;
    } catch (const CScriptFaultHandler&) {
        TraceFlow("CScriptFaultHandler");
        EndOnTitleFault();
        return false;
    }
}

// The road from play back to the title.
void FadeOutOfPlay() {
    FadeOutScreen(kPhaseFadeFrames);
    StopMusic();
    WaitFromLastFrame(kPhaseWaitMs);
}

Phase RunTitlePhase() {
    WriteTrace("phase title");
    if (!ResetOrEnd()) return Phase::End;
    try {
        RunTitle();
        return Phase::End;  // only a scripted title returns
    } catch (const CInitHandler&) {
        TraceFlow("CInitHandler");
        return Phase::Title;
    } catch (const CExitHandler&) {
        TraceFlow("CExitHandler");
        return Phase::Title;
    } catch (const CNewHandler&) {
        TraceFlow("CNewHandler");
        return Phase::Play;
    } catch (const CLoadHandler&) {
        TraceFlow("CLoadHandler");
        return Phase::Play;
    } catch (const CShutDownHandler&) {
        TraceFlow("CShutDownHandler");
        return Phase::End;
    } catch (const CScriptFaultHandler&) {
        TraceFlow("CScriptFaultHandler");
        EndOnTitleFault();
        return Phase::End;
    }
}

// Loads the next map and runs its map function, again and again while map functions return.
// Leaves only by an exception: a map that is not there or does not load, or a map function
// that is missing, goes back to the title.
[[noreturn]] void RunMaps() {
    for (;;) {
        if (g_nextMapName.length == 0) throw CInitHandler();
        const bool loaded = LoadMapFile(g_nextMapName.text);
        WriteTrace("map " + QuoteTraceText(g_nextMapName.text) + (loaded ? " ok" : " failed"));
        if (!loaded) throw CInitHandler();
        // A copy: the map function may replace the map that holds the name.
        const CString function = g_currentMap->mapFunction;
        WriteTrace("mapfunc " + QuoteTraceText(function.text));
        if (!g_script->RunMapFunction(function)) throw CInitHandler();
        // A map function that returns is run again on its map reloaded: one frame of the map
        // between two rounds keeps such a game showing and answering.
        RunMapFrame(0);
    }
}

Phase RunPlayPhase() {
    FadeOutOfPlay();
    DeleteCallFrames();
    WriteTrace("phase play " + std::to_string(LiveCallFrameCount()));
    for (;;) {
        try {
            RunMaps();
        } catch (const CInitHandler&) {
            TraceFlow("CInitHandler");
            SaveGlobalSave();
            FadeOutOfPlay();
            return Phase::Title;
        } catch (const CLoadHandler&) {
            TraceFlow("CLoadHandler");
            return Phase::Play;
        } catch (const CExitHandler&) {
            TraceFlow("CExitHandler");
            DeleteCallFrames();  // then the next map, without a fade
        } catch (const CNewHandler&) {
            TraceFlow("CNewHandler");
            SaveGlobalSave();
            return ResetOrEnd() ? Phase::Play : Phase::End;
        } catch (const CShutDownHandler&) {
            TraceFlow("CShutDownHandler");
            return Phase::End;
        } catch (const CScriptFaultHandler&) {
            // The message, then back to the title as for CInitHandler, but without the global
            // save: the reset reloads the values the game began with.
            TraceFlow("CScriptFaultHandler");
            ShowScriptFault();
            FadeOutOfPlay();
            return Phase::Title;
        }
    }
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
    Phase phase = Phase::Title;
    while (phase != Phase::End) {
        try {
            phase = phase == Phase::Title ? RunTitlePhase() : RunPlayPhase();
        } catch (const CShutDownHandler&) {
            // Escape in a fade between the phases, outside both try blocks: the same end.
            TraceFlow("CShutDownHandler");
            phase = Phase::End;
        }
    }
    End();
}

void WatchScriptsForQuit() {
    SetRunWatch(&g_quitWatch);
}

void ResetGameState() {
    const QuitWatchHold hold;
    WriteTrace("step ResetGameState");
    ClearMapCharas();
    // What a script made and nothing took goes with the variables that could hold it.
    FreeUnownedCharas();
    // Every character is gone: nothing may point at one any more.
    g_currentChara = nullptr;
    g_targetOrigin = nullptr;
    ClearTargetCharas();
    // The empty map stands until the play phase loads one.
    delete g_currentMap;
    g_currentMap = new CMap(0, 0);
    ClearGameState();
    InitGroups();
    ResetScriptWindow();
    g_transitDir = 0;
    g_transitH = 0;
    g_transitY = 0;
    g_transitX = 0;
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
    ClearCommonHotkeys();
}
