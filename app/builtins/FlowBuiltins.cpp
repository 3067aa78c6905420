// The game-flow built-ins: each throws its request to the main loop, opens a menu, names the
// next map or runs a frame of play.
#include "app/builtins/FlowBuiltins.h"

#include "app/GameFlow.h"
#include "app/MainLoop.h"  // g_nextMapName
#include "app/PlayFrame.h"
#include "app/SystemMenus.h"
#include "app/TitleScreen.h"
#include "app/builtins/BuiltinCall.h"
#include "platform/Music.h"
#include "world/view/ViewEffects.h"

namespace {

constexpr int kShutDownFadeFrames = 15;

}  // namespace

void NewGameHandler() {
    throw CNewHandler();
}

void LoadMenuHandler() {
    RunLoadMenu(ArgInt(0), ArgInt(1));
}

void OptionMenuHandler() {
    RunOptionMenu(ArgInt(0), ArgInt(1));
}

void ExitMapFuncHandler() {
    throw CExitHandler();
}

void BackToTitleHandler() {
    throw CInitHandler();
}

void ForceShutDownHandler() {
    FadeOutScreen(kShutDownFadeFrames);
    StopMusic();
    throw CShutDownHandler();
}

void SetMapHandler() {
    // Checked by nothing here: a name that does not load sends the game back to the title when
    // the main loop tries it.
    g_nextMapName = ArgString(0);
}

void NormalProcessHandler() {
    NormalProcess(ArgInt(0));
}

void GameOverHandler() {
    GameOver();
}
