// The frame step every animating loop runs: message pump, frame pacing, presentation, waits.
#pragma once

#include <cstdint>

// Handles all waiting window messages (a throw from one leaves the rest queued), stands still
// while the player is not active (looking every 100 ms), then polls keyboard and joystick.
void PeekAllMessage();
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

// A close request that came while a box or the dialog was up: the next pump handles it.
void DeferCloseRequest();

// How long a look at the events waits while the player is inactive.
constexpr int kInactiveLookMs = 100;
// How often a long wait lets the window answer the system.
constexpr double kKeepAliveEveryMs = 50.0;
// Frames per measurement of the frame rate.
constexpr int kFpsMeasureFrames = 10;

extern int32_t g_frameRate;
extern double g_framePeriod;
extern double g_lastFrameTime;
extern double g_fpsMarkTime;
extern int32_t g_fpsFrameCount;
extern double g_measuredFPS;
