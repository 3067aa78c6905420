// Full screen on the host: desktop full screen with the picture scaled, back to a centred window.
#include "platform/DisplayMode.h"

#include "platform/FrameStep.h"
#include "platform/Sound.h"
#include "platform/host/Host.h"

bool g_fullscreen = false;
WindowHandle g_displayWindow = nullptr;
uint32_t g_windowedStyle = 0;

namespace {

void RebaseFrameClock() {
    WaitFromLastFrame(0);
}

}  // namespace

void InitDisplayMode(WindowHandle window) {
    g_displayWindow = window;
    g_windowedStyle = GetWindowStyle(window);
    kestu::GetHost().SetTextInput(false);
    g_soundWaitKeepAlive = LookForQuit;
    g_soundWaitRebase = RebaseFrameClock;
}

bool SetFullscreen(bool on) {
    if (g_fullscreen == on) return true;
    // Leaving cannot fail as far as the game is concerned: the window is restored in any case.
    if (!kestu::GetHost().SetFullscreen(on) && on) return false;
    g_fullscreen = on;
    return true;
}

bool IsFullscreen() {
    return g_fullscreen;
}
