// Message pump, frame pacing on the host clock, the waits and the frame-rate measurement.
#include "platform/FrameStep.h"

#include <algorithm>

#include "platform/Input.h"
#include "platform/MainWindow.h"
#include "platform/ShutDown.h"
#include "platform/Timer.h"
#include "platform/host/Host.h"

int32_t g_frameRate = 30;
double g_framePeriod = 1000.0 / 30;
double g_lastFrameTime = 0;
double g_fpsMarkTime = 0;
int32_t g_fpsFrameCount = 0;
double g_measuredFPS = 0;

namespace {

bool g_closeDeferred = false;
uint32_t g_quitLooks = 0;

void DispatchToMainWindow(const kestu::Host::Event& event) {
    WindowHandle target = g_mainWindow != nullptr ? g_mainWindow->hwnd : nullptr;
    if (target == nullptr) return;
    DispatchHostEvent(target, event);
}

}  // namespace

void DeferCloseRequest() {
    g_closeDeferred = true;
}

bool QuitPending() {
    return g_closeDeferred || kestu::GetHost().QuitRequested();
}

void LookForQuit() {
    ++g_quitLooks;
    if (QuitPending()) throw CShutDownHandler();
}

uint32_t QuitLookCount() {
    return g_quitLooks;
}

void WaitUntilTime(double deadline) {
    kestu::Host& host = kestu::GetHost();
    for (;;) {
        LookForQuit();
        const double left = deadline - host.NowMs();
        if (left <= 0) return;
        // Whole slices are slept; the last stretch is paced closely to the deadline.
        if (left > kQuitLookEveryMs + kestu::Host::kWaitSpinMs) {
            host.SleepMs(kQuitLookEveryMs);
        } else {
            host.WaitUntilMs(deadline);
        }
    }
}

void PeekAllMessage() {
    kestu::Host& host = kestu::GetHost();
    ++g_quitLooks;
    host.BeginPump();
    for (;;) {
        if (g_closeDeferred) {
            g_closeDeferred = false;
            kestu::Host::Event close;
            close.kind = kestu::Host::Event::Kind::Close;
            DispatchToMainWindow(close);
        }
        kestu::Host::Event event;
        while (host.PollEvent(event)) DispatchToMainWindow(event);
        if (host.IsActive()) break;
        host.WaitForEvent(kInactiveLookMs);
    }
    PollInput();
}

void SyncFrame() {
    double now = GetTime();
    double deadline = g_framePeriod + g_lastFrameTime;
    if (deadline < now) {
        // Late: no wait and no catching up; the clock restarts from now.
        g_lastFrameTime = now;
        LookForQuit();
    } else {
        g_lastFrameTime = deadline;
        WaitUntilTime(deadline);
    }
    if (++g_fpsFrameCount >= kFpsMeasureFrames) {
        g_measuredFPS = kFpsMeasureFrames * 1000.0 / (g_lastFrameTime - g_fpsMarkTime);
        g_fpsMarkTime = g_lastFrameTime;
        g_fpsFrameCount = 0;
    }
}

void FlipScreen() {
    if (g_mainWindow != nullptr) g_mainWindow->Present();
}

void WaitMilliseconds(int n) {
    g_lastFrameTime = GetTime() + n;
    WaitUntilTime(g_lastFrameTime);
}

void WaitFromLastFrame(int n) {
    double now = GetTime();
    double deadline = n + g_lastFrameTime;
    if (deadline < now) {
        g_lastFrameTime = now;
        LookForQuit();
        return;
    }
    g_lastFrameTime = deadline;
    WaitUntilTime(deadline);
}

void SetFrameRate(int framesPerSecond) {
    g_frameRate = framesPerSecond;
    // A rate of 0 would make the period infinite and the next deadline unreachable; below 1
    // the game paces at 1 frame per second.
    g_framePeriod = 1000.0 / std::max(framesPerSecond, 1);
}

double GetMeasuredFPS() {
    return g_measuredFPS;
}
