// The built-in title with its menu, the scripted title, and the game over.
#include "app/TitleScreen.h"

#include <algorithm>
#include <string>

#include "app/Config.h"
#include "app/GameFlow.h"
#include "app/ProjectLoading.h"
#include "app/SystemMenus.h"
#include "platform/Bitmap.h"
#include "platform/FrameStep.h"
#include "platform/Input.h"
#include "platform/MainWindow.h"
#include "platform/Music.h"
#include "platform/PathResolver.h"
#include "platform/Random.h"
#include "platform/ScreenBuffers.h"
#include "platform/Trace.h"
#include "scenario/Accessors.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/Script.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kTitleFrameRate = 30;
constexpr int kActionDecide = 6;
constexpr int kActionCancel = 7;

// The reveal: a soft edge kEdgeRows deep moves down kRevealStep rows a frame, from above the
// picture until it has passed its last row.
constexpr int kRevealFirst = -128;
constexpr int kRevealLast = 472;
constexpr int kRevealStep = 8;
constexpr int kEdgeRows = 128;
// The flash to white and the fade-in of the second picture.
constexpr int kFlashFrames = 15;
constexpr int kFullLight = 256;
// The shimmer: a band kBandRows deep, every second row of it pushed sideways, moving down
// kBandStep rows a frame and starting again above the picture.
constexpr int kShimmerLight = 128;
constexpr int kBandRows = 240;
constexpr int kBandStep = 4;
constexpr int kMaxShift = 10;

constexpr int kEndFadeFrames = 15;
constexpr int kGameOverFadeFrames = 15;
constexpr int kGameOverWaitMs = 1000;
constexpr int kOldPictureBuffer = 2;
constexpr int kCrossFade = 2;

// The title menu's entries, in their order.
enum TitleEntry { kNewGame = 0, kLoad = 1, kCredits = 2, kOptions = 3, kQuit = 4 };

bool DecideOrCancelPressed() {
    return GetActionStatus(kActionDecide) == KEY_PRESSED ||
           GetActionStatus(kActionCancel) == KEY_PRESSED;
}

// The start of every animation frame: the pump, then a look at decide and cancel. False when
// one was pressed: the menu follows at once.
bool BeginAnimationFrame() {
    PeekAllMessage();
    return !DecideOrCancelPressed();
}

void EndFrame() {
    SyncFrame();
    FlipScreen();
}

void CopyToScreen(const CBitmap& picture) {
    picture.PlainStamp(*g_screen, 0, 0, 0, 0, kScreenWidth, kScreenHeight);
}

// A title picture from the current folder: anything but 640 x 480 (a missing file too) is a
// black picture of that size; then it is restored with the scenario key.
void LoadTitlePicture(CBitmap& picture, const char* name) {
    picture.LoadFile(name);
    if (!picture.HasSize(kScreenWidth, kScreenHeight)) picture.Create(kScreenWidth, kScreenHeight);
    picture.Unscramble(g_scenarioData->scenarioKey.text);
}

void EnterDataFolder() {
    PathResolver& resolver = GetPathResolver();
    resolver.EnterProjectFolder();
    resolver.ChangeDirectory("DATA");
}

bool PlayReveal(const CBitmap& a) {
    for (int e = kRevealFirst; e <= kRevealLast; e += kRevealStep) {
        if (!BeginAnimationFrame()) return false;
        if (e > 0)
            a.PlainStamp(*g_screen, 0, e - kRevealStep, 0, e - kRevealStep, kScreenWidth,
                         kRevealStep);
        for (int y = std::max(e, 0); y < e + kEdgeRows && y < kScreenHeight; ++y) {
            g_screen->FillRect(0, y, kScreenWidth, 1, 0);
            a.AlphaStamp(*g_screen, 0, y, 0, y, kScreenWidth, 1, 2 * (e - y + kEdgeRows));
        }
        EndFrame();
    }
    return true;
}

bool PlayFlash(const CBitmap& a) {
    for (int k = 1; k <= kFlashFrames; ++k) {
        if (!BeginAnimationFrame()) return false;
        CopyToScreen(a);
        g_screen->EffectLightness(kFullLight * k / kFlashFrames);
        EndFrame();
    }
    return true;
}

bool PlayFadeIn(const CBitmap& b) {
    for (int k = kFlashFrames - 1; k >= 0; --k) {
        if (!BeginAnimationFrame()) return false;
        CopyToScreen(b);
        g_screen->EffectLightness(kFullLight * k / kFlashFrames);
        EndFrame();
    }
    return true;
}

// One row of `source` onto the screen turned sideways by d pixels, wrapping around.
void StampShiftedRow(const CBitmap& source, int y, int d) {
    if (d >= 0) {
        source.PlainStamp(*g_screen, d, y, 0, y, kScreenWidth - d, 1);
        source.PlainStamp(*g_screen, 0, y, kScreenWidth - d, y, d, 1);
    } else {
        source.PlainStamp(*g_screen, 0, y, -d, y, kScreenWidth + d, 1);
        source.PlainStamp(*g_screen, kScreenWidth + d, y, 0, y, -d, 1);
    }
}

// Runs until decide or cancel; `a` becomes the lightened copy of `b` it shimmers with.
void PlayShimmer(CBitmap& a, const CBitmap& b) {
    b.PlainStamp(a, 0, 0, 0, 0, kScreenWidth, kScreenHeight);
    a.EffectLightness(kShimmerLight);
    for (int e = -kScreenHeight;;) {
        if (!BeginAnimationFrame()) return;
        CopyToScreen(b);
        for (int y = std::max(e, 0); y < e + kBandRows && y < kScreenHeight; y += 2) {
            // The two rolls in this order: the range first, then the weight.
            const int range = RandomIntRange(-kMaxShift, kMaxShift);
            const int weight = RandomInt(kMaxShift + 1);
            StampShiftedRow(a, y, range * weight / kMaxShift);
        }
        e = e < kScreenHeight ? e + kBandStep : -kScreenHeight;
        EndFrame();
    }
}

// The credits window: the title and the two credit lines, a page at a time.
void ShowCredits() {
    CMessageWindow window;
    window.Init(1, 1, 20, 10, 1);
    window.Draw();
    const uint32_t colour = GetTextColor();
    for (const CString* line :
         {&g_scenarioData->title, &g_scenarioData->creditLine1, &g_scenarioData->creditLine2}) {
        window.PushString((std::string(line->text) + "\n").c_str(), colour, 1);
    }
    window.Message(true);
    window.Hide();
}

[[noreturn]] void RunTitleMenu(const CBitmap& b) {
    PlayDecideSound();
    CopyToScreen(b);
    ResetFPS();
    CMessageWindow menu;
    menu.Init(0, 0, 10, 6, 1);
    menu.Draw();
    const uint32_t colour = GetTextColor();
    int cursor = kLoad;
    for (;;) {
        menu.Clear();
        menu.PushString(GetTermSystem(), colour, 0);
        for (const char* term : {GetTermNewGame(), GetTermLoadGame(), GetTermCredit(),
                                 GetTermOption(), GetTermQuitGame()}) {
            menu.PushOption(0);
            menu.PushString(term, colour, 0);
        }
        // No cancel index: a cancel answers -1 and the menu comes again from its first entry.
        cursor = menu.Select(cursor, -1, nullptr, 0);
        switch (cursor) {
            case kNewGame:
                throw CNewHandler();
            case kLoad:
                RunLoadMenu(1, 1);
                break;
            case kCredits:
                ShowCredits();
                break;
            case kOptions:
                RunOptionMenu(1, 1);
                break;
            case kQuit:
                FadeOutScreen(kEndFadeFrames);
                StopMusic();
                throw CShutDownHandler();
            default:
                break;
        }
    }
}

}  // namespace

void RunTitle() {
    WriteTrace("step RunTitle");
    SetFrameRate(kTitleFrameRate);
    const CString& name = g_scenarioData->titleFunction;
    if (name.length > 0) {
        g_script->RunFunction(name);  // whatever it answers, the title is over
        return;
    }
    EnterDataFolder();
    CBitmap a;
    CBitmap b;
    LoadTitlePicture(a, "_Opening1.bmp");
    LoadTitlePicture(b, "_Opening2.bmp");
    g_screen->FillRect(0, 0, kScreenWidth, kScreenHeight, 0);
    PlayTitleMusic();
    if (PlayReveal(a) && PlayFlash(a) && PlayFadeIn(b)) PlayShimmer(a, b);
    RunTitleMenu(b);
}

void GameOver() {
    SetFrameRate(kTitleFrameRate);
    const CString& name = g_scenarioData->gameOverFunction;
    // A function that ran and returned hands the game back to the script that called GameOver;
    // one that cannot run has shown its message, and the built-in screen follows.
    if (name.length > 0 && g_script->RunFunction(name)) return;
    FadeOutScreen(kGameOverFadeFrames);
    StopMusic();
    SaveScreenToBuffer(kOldPictureBuffer);
    EnterDataFolder();
    CBitmap picture;
    picture.LoadFile("_GameOver.bmp");
    picture.Unscramble(g_scenarioData->scenarioKey.text);
    WaitFromLastFrame(kGameOverWaitMs);
    PlayGameOverMusic();
    picture.PlainStamp(*g_screen, 0, 0, 0, 0, kScreenWidth, kScreenHeight);
    PlayTransition(kCrossFade, kGameOverFadeFrames);
    // The picture stays as the transition left it: frames are paced, never shown again.
    for (;;) {
        PeekAllMessage();
        if (DecideOrCancelPressed()) break;
        SyncFrame();
    }
    PlayDecideSound();
    throw CInitHandler();
}
