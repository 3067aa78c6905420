// The frame step every animating loop runs: message pump, frame pacing, presentation, waits.
#pragma once

#include <cstdint>

// Handles all waiting window messages (a throw from one leaves the rest queued), stands still
// while the player is not active (looking every 100 ms), then polls keyboard and joystick.
void PeekAllMessage();
// The waits below pump nothing, but none of them holds a quit: each looks for one (QuitPending)
// as it begins and at least every kQuitLookEveryMs while it waits, late or not, and ends the
// game as Escape does (CShutDownHandler); the request stays queued.
// Waits for the frame's deadline at the set rate; every 10 frames it measures the rate.
void SyncFrame();
// Shows the screen surface in the main window.
void FlipScreen();
// Waits n ms from now; the frame clock then restarts at the end of the wait.
void WaitMilliseconds(int n);
// Waits until n ms after the frame time base and makes that the base; when that moment has
// passed, no wait and the base becomes now.
void WaitFromLastFrame(int n);
// Any integer is kept; the period uses at least 1 frame per second, so pacing never stops.
void SetFrameRate(int framesPerSecond);
double GetMeasuredFPS();

// Waits until GetTime() reaches the deadline, leaving the frame clock alone.
void WaitUntilTime(double deadline);

// A close request that came while a box or the dialog was up: the next pump handles it.
void DeferCloseRequest();
// Whether the user asks to end while nothing pumps: a deferred close, or the host's look
// (Host::QuitRequested), which takes nothing.
bool QuitPending();
// Throws CShutDownHandler when QuitPending.
void LookForQuit();
// How often the game's own pumps and waits have looked for a quit so far: a request one of
// them takes ends the game with its saves.
uint32_t QuitLookCount();

// How long a look at the events waits while the player is inactive.
constexpr int kInactiveLookMs = 100;
// The longest a wait sleeps between two looks for a quit (each look also lets the window
// answer the system); with the last stretch's pacing the looks stay within 10 ms.
constexpr int kQuitLookEveryMs = 8;
// Frames per measurement of the frame rate.
constexpr int kFpsMeasureFrames = 10;

extern int32_t g_frameRate;
extern double g_framePeriod;
extern double g_lastFrameTime;
extern double g_fpsMarkTime;
extern int32_t g_fpsFrameCount;
extern double g_measuredFPS;
