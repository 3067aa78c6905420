// The main loop under the game-flow exceptions (the title and play phases) and the game reset.
#pragma once

#include <memory>

#include "platform/CString.h"

namespace kestu {
class HostFont;
}

extern CString g_nextMapName;
extern bool g_firstReset;
extern std::shared_ptr<const kestu::HostFont> g_bitmapFont;

void RunMainLoop();
// Gives the script engine the player's watch (script/runtime/RunWatch.h): while a script runs
// on without pumping, a quit the user asks for (Escape, the window's close, a quit signal)
// ends the game as Escape does, by CShutDownHandler. Start-up calls it once.
void WatchScriptsForQuit();
// The message box of the last hard fault (g_scriptFault): the source and line where the
// running frames place it (PlaceScriptFault) and the reason.
void ShowScriptFault();
// The reset every title, new game and load begins with: the game state, the view, the script
// window, the next map, the script variables (Global.ks loaded again), the generator.
void ResetGameState();
