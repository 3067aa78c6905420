// The frame of ordinary play.
#include "app/PlayFrame.h"

#include "app/Config.h"
#include "app/TitleScreen.h"
#include "app/builtins/MapFrame.h"
#include "platform/FpsDisplay.h"
#include "platform/FrameStep.h"
#include "platform/Input.h"
#include "platform/MainWindow.h"
#include "scenario/Accessors.h"
#include "scenario/ScenarioData.h"
#include "world/menus/MainMenu.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/UseLog.h"
#include "world/rules/CharaControl.h"
#include "world/view/MiniStatus.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"
#include "world/window/SystemResources.h"

namespace {

constexpr int kActionMenu = 7;
constexpr int kActionTurnLeft = 8;
constexpr int kActionTurnRight = 9;
constexpr int kActionPreviousMember = 10;
constexpr int kActionNextMember = 11;
// The view's glide to a newly operated character: 3 frames with the compass and the mini
// status.
constexpr int32_t kSwitchGlideFrames = 3;
constexpr int32_t kSwitchGlideFlags = kScrollCompass | kScrollMiniStatus;
// How long the scene runs on before the game over when nobody is left to operate.
constexpr int kLastFrames = 10;

bool Pressed(int action) {
    return GetActionStatus(action) == KEY_PRESSED;
}

// The view and menu actions of the operated character's frame.
void ControlOperated() {
    if (!g_fixRenderDir) {
        if (Pressed(kActionTurnLeft)) ChangeRenderDir(g_renderDir - 1, true);
        if (Pressed(kActionTurnRight)) ChangeRenderDir(g_renderDir + 1, true);
    }
    CChara* const before = g_currentChara;
    if (Pressed(kActionPreviousMember)) g_currentChara->SwitchControl(-1);
    // The second switch starts from whoever the first one left in control.
    if (g_currentChara != nullptr && Pressed(kActionNextMember)) g_currentChara->SwitchControl(+1);
    // A party with nobody left alive leaves nobody in control: the rest of this frame runs on
    // the characters alone, the next frame takes the game-over road.
    if (g_currentChara == nullptr) return;
    if (g_currentChara != before) {
        const int32_t fromX = g_renderOriginX;
        const int32_t fromY = g_renderOriginY;
        SetRenderCenterCell(g_renderCenterX, g_renderCenterY, g_currentChara->z);
        ScrollRenderCenter(fromX, fromY, g_renderOriginX, g_renderOriginY, kSwitchGlideFrames,
                           kSwitchGlideFlags);
    }
    if (Pressed(kActionMenu))
        OpenMainMenu(0, 0);
    else
        g_currentChara->HandleHotkeys();
}

// Nobody to operate: the scene runs on unchanged, then the game is over.
void RunLastFrames() {
    for (int i = 0; i < kLastFrames; ++i) RunMapFrame(0);
    GameOver();  // returns only when the scenario's game-over function ran and returned
}

}  // namespace

void ShowFrameRate() {
    if (g_screen == nullptr || g_systemFont == nullptr || g_scenarioData == nullptr) return;
    ShowFPS(*g_screen, *g_systemFont, g_measuredFPS, GetShadowColor(), GetFpsColor());
}

void NormalProcess(int32_t draw) {
    ClearUseRecords();
    if (g_currentChara != nullptr)
        ControlOperated();
    else
        RunLastFrames();
    UpdateMapCharas();
    if (draw == 0) return;
    RenderAnimatedMap();
    ShowCompass();
    ShowMiniStatus();
    if (g_showFPS != 0) ShowFrameRate();
    SyncFrame();
    FlipScreen();
}
