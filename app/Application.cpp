// WinMain's start-up order and the shutdown routine the main window runs when it is destroyed.
#include "app/Application.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AppTexts.h"
#include "app/CommandLine.h"
#include "app/Config.h"
#include "app/GlobalSave.h"
#include "app/MainLoop.h"
#include "app/OpeningCredits.h"
#include "app/ProjectLoading.h"
#include "app/SystemMenus.h"
#include "app/builtins/CharaBuiltins.h"
#include "platform/DisplayMode.h"
#include "platform/FrameStep.h"
#include "platform/Input.h"
#include "platform/InputDialog.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Music.h"
#include "platform/PathResolver.h"
#include "platform/ScreenBuffers.h"
#include "platform/ShutDown.h"
#include "platform/Sound.h"
#include "platform/Timer.h"
#include "platform/Trace.h"
#include "platform/host/Host.h"
#include "platform/host/TextCodec.h"
#include "scenario/ScenarioData.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptObject.h"
#include "world/menus/MainMenu.h"
#include "world/model/CharaList.h"
#include "world/model/GameState.h"
#include "world/model/Map.h"
#include "world/view/Particles.h"

char g_projectFolder[kFolderBufferSize] = {};
bool g_toolLaunch = false;
bool g_skipGlobalSave = false;
int g_exitStatus = kExitOrderly;
int (*g_exitStatusFilter)(int status) = nullptr;

namespace {

constexpr double kStartupWaitMs = 3000.0;  // the shortest time from credits to the cross-fade
constexpr int kStartupFadeFrames = 10;
constexpr int kStartupFrameRate = 30;

// The folder the process was started in, absolute, with a trailing '/'; empty when the host
// cannot tell it (it was removed), rather than "/", which is another folder.
std::string WorkingFolder() {
    std::string folder;
    if (char* cwd = getcwd(nullptr, 0)) {
        folder = cwd;
        std::free(cwd);
    }
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// A start that failed: nothing is saved; what start-up made is let go so the process ends clean.
int EndFailedStart() {
    delete g_mainWindow;
    g_mainWindow = nullptr;
    ShutDownMusic();
    ShutDownSound();
    return kExitFailedStart;
}

template <class F>
void Step(const char* name, F&& step) {
    WriteTrace(std::string("shutdown ") + name);
    step();
}

[[noreturn]] void EndProcess() {
    RunShutDownSteps();
    WriteTrace("shutdown PostQuitMessage");
    int status = g_exitStatus;
    if (g_exitStatusFilter != nullptr) status = g_exitStatusFilter(status);
    std::exit(status);
}

}  // namespace

void RunShutDownSteps() {
    Step("DeleteCallFrames", [] { DeleteCallFrames(); });
    Step("SaveGlobalSave", [] {
        // Nothing to save after a fault ended the title, nor after a quit that the watch forced
        // between two pumps (the variables may be halfway through an update); before the
        // script variables exist the save itself does nothing.
        if (!g_skipGlobalSave) SaveGlobalSave();
    });
    Step("SaveConfig", [] {
        if (g_projectFolder[0] != '\0') SaveConfig();
    });
    Step("SetFullscreen", [] { SetFullscreen(false); });
    Step("ClearParticles", [] {
        ClearSpriteParticles();
        ClearLineParticles();
        ClearTextParticles();
    });
    Step("DeleteScript", [] {
        if (g_script == nullptr) return;
        g_script->FreeVariables();
        delete g_script;
        g_script = nullptr;
    });
    Step("DeleteScriptObjects", [] { DeleteScriptObjects(); });
    Step("FreeSystemFunctions", [] { FreeSystemFunctions(); });
    Step("DeleteMap", [] {
        ClearMapCharas();
        FreeUnownedCharas();
        delete g_currentMap;
        g_currentMap = nullptr;
    });
    Step("ClearGameState", [] { ClearGameState(); });
    Step("DeleteScenarioData", [] {
        delete g_scenarioData;
        g_scenarioData = nullptr;
    });
    Step("DeleteMainWindow", [] {
        delete g_mainWindow;
        g_mainWindow = nullptr;
    });
    Step("ShutDownSound", [] {
        ShutDownMusic();
        ShutDownSound();
    });
}

int WinMain(const char* commandLine) {
    WriteTrace("step RegisterMainWindowClass");
    if (!RegisterMainWindowClass(nullptr)) return kExitFailedStart;
    if (!RegisterInputDialogClass(nullptr)) return kExitFailedStart;
    SetShutDownRoutine(EndProcess);
    WriteTrace("step CreateMainWindow");
    g_mainWindow = new CMainWindow(nullptr);
    // The host has said why; a player nobody can see would never end.
    if (!g_mainWindow->IsShown()) return EndFailedStart();
    // Hidden while the game runs; a box, the input dialog or a script's ShowCursor(1) shows it.
    kestu::GetHost().ShowCursor(false);
    WriteTrace("step InitServices");
    InitTimer();
    InitSound();
    InitMusic();
    InitJoystick();
    InitDisplayMode(g_mainWindow->hwnd);
    CreateScreenBuffers();
    SetFrameRate(kStartupFrameRate);
    GetExeFolder(g_exeFolder);
    // The main menu's system page opens the system menu, which lives with the saves.
    g_runSystemMenu = [](int32_t x, int32_t y) { RunSystemMenu(x, y); };
    WatchScriptsForQuit();

    WriteTrace("step CommandLine");
    const CommandLine parsed = ParseCommandLine(commandLine, g_exeFolder, WorkingFolder());
    if (parsed.kind == LaunchKind::Refused) {
        MessageBoxF("%s", kBadCommandLineMessage);
        return EndFailedStart();
    }
    g_toolLaunch = parsed.kind == LaunchKind::Tool;
    if (parsed.projectFolder.empty() || parsed.projectFolder.size() >= kFolderBufferSize) {
        // No folder to run in, or one the player's path buffer cannot hold: nothing in it can
        // be opened, and no other folder stands in for it.
        MessageBoxF(kCannotOpenFileMessage, kestu::Utf8ToCp932Lossy(parsed.projectFile).c_str());
        return EndFailedStart();
    }
    std::strncpy(g_projectFolder, parsed.projectFolder.c_str(), kFolderBufferSize - 1);
    GetPathResolver().SetProjectFolder(g_projectFolder);

    WriteTrace("step LoadConfig");
    LoadConfig();
    try {
        WriteTrace("step FlipScreen");
        FlipScreen();
        if (!g_toolLaunch) {
            WriteTrace("step ShowOpeningCredits");
            ShowOpeningCredits();
        }
        const double deadline = GetTime() + kStartupWaitMs;
        if (!LoadScenarioData(parsed.projectFile.c_str()) || !LoadScriptModule() ||
            !LoadSystemResources()) {
            return EndFailedStart();
        }
        if (!g_toolLaunch) {
            WriteTrace("step StartupFade");
            SaveScreenToBuffer(2);
            g_screen->FillRect(0, 0, 640, 480, 0);
            // Pumps nothing: input during the wait is seen by the cross-fade; a quit request
            // ends the wait, as it ends every wait.
            WaitUntilTime(deadline);
            PlayTransition(2, kStartupFadeFrames);
        }
        WriteTrace("step RunMainLoop");
        RunMainLoop();
    } catch (const CShutDownHandler&) {
        // Escape during the credits or the cross-fade, before the main loop that answers it:
        // the same orderly end.
        if (g_mainWindow != nullptr) g_mainWindow->SendMessage(WM_CLOSE, 0, 0);
    }
    return kExitOrderly;
}
