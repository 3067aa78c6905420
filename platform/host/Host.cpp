// The parts of the host interface that every host shares, and the installed host.
#include "platform/host/Host.h"

#include <cstdio>
#include <cstdlib>

namespace kestu {

namespace {
Host* g_host = nullptr;
}  // namespace

void Host::WaitUntilMs(double deadlineMs) {
    for (;;) {
        double left = deadlineMs - NowMs();
        if (left <= 0.0) return;
        int sleepMs = static_cast<int>(left - kWaitSpinMs);
        if (sleepMs >= 1) {
            SleepMs(sleepMs);
        } else {
            YieldNow();
        }
    }
}

int Host::ShowCursor(bool show) {
    bool wasVisible = IsCursorVisible();
    cursorShowCount_ += show ? 1 : -1;
    if (IsCursorVisible() != wasVisible) ApplyCursorVisible(IsCursorVisible());
    return cursorShowCount_;
}

std::shared_ptr<const HostFont> Host::CreateFont(const FontRequest& request) {
    return CreateFreeTypeFont(request);
}

Host& GetHost() {
    if (g_host == nullptr) {
        std::fputs("kestu2: no host is installed (SetHost was not called)\n", stderr);
        std::abort();
    }
    return *g_host;
}

bool HasHost() {
    return g_host != nullptr;
}

Host* SetHost(Host* host) {
    Host* previous = g_host;
    g_host = host;
    return previous;
}

}  // namespace kestu
