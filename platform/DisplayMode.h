// The switch between the window and full screen.
#pragma once

#include "platform/NativeWindow.h"

// Records the main window and turns typed text off: keys reach the game as plain presses (the
// input method is detached). Also links the sound layer's waits to the frame clock.
void InitDisplayMode(WindowHandle window);
// True on success or when nothing had to change; false when the display refused full screen
// (then nothing changed). Leaving full screen always succeeds.
bool SetFullscreen(bool on);
bool IsFullscreen();

extern bool g_fullscreen;
extern WindowHandle g_displayWindow;
extern uint32_t g_windowedStyle;
