// The parts of the host interface that every host shares, and the installed host.
#include "platform/host/Host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kestu {

namespace {
// Builds the shared behaviour on the virtual calls a concrete host supplies: waiting runs on
// NowMs, SleepMs and YieldNow, and the cursor counter reports crossings through
// ApplyCursorVisible. SetOverlay stores its own copy of the pixels, which ComposeFrame lays over a
// copied frame. One global pointer, swapped by SetHost, is what GetHost hands out.
Host* g_host = nullptr;
}  // namespace

void Host::WaitUntilMs(double deadlineMs) {
    for (;;) {
        double left = deadlineMs - NowMs();
        if (left <= 0.0) return;
        // The cast drops the fraction: 16.7 ms left gives a sleep of 15, while 2.4 ms left gives 0
        // and yields instead.
        int sleepMs = static_cast<int>(left - kWaitSpinMs);
        if (sleepMs >= 1) {
            SleepMs(sleepMs);
        } else {
            YieldNow();
        }
    }
}

Host::LocalTime Host::LocalDateTime() {
    const time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

int Host::ShowCursor(bool show) {
    bool wasVisible = IsCursorVisible();
    cursorShowCount_ += show ? 1 : -1;
    // Going from 0 to -1 hides the cursor, but -1 to -2 changes only the count, so two hides need
    // two shows.
    if (IsCursorVisible() != wasVisible) ApplyCursorVisible(IsCursorVisible());
    return cursorShowCount_;
}

void Host::SetOverlay(const uint32_t* pixels, int width, int height, int x, int y) {
    if (pixels == nullptr || width <= 0 || height <= 0) {
        overlay_.clear();
        return;
    }
    overlay_.assign(pixels, pixels + static_cast<size_t>(width) * height);
    overlayWidth_ = width;
    overlayHeight_ = height;
    overlayX_ = x;
    overlayY_ = y;
}

void Host::ComposeFrame(const uint32_t* frame, uint32_t* out) const {
    std::copy_n(frame, static_cast<size_t>(kScreenWidth) * kScreenHeight, out);
    if (overlay_.empty()) return;
    // Only the part of the overlay that lies on the picture is drawn.
    int left = std::max(overlayX_, 0);
    int top = std::max(overlayY_, 0);
    int right = std::min(overlayX_ + overlayWidth_, kScreenWidth);
    int bottom = std::min(overlayY_ + overlayHeight_, kScreenHeight);
    for (int y = top; y < bottom; ++y) {
        // With overlayY_ = -10, top is 0 and the first row drawn is overlay row 10; x - overlayX_
        // skips clipped columns likewise.
        const uint32_t* row = overlay_.data() + static_cast<size_t>(y - overlayY_) * overlayWidth_;
        for (int x = left; x < right; ++x) {
            out[static_cast<size_t>(y) * kScreenWidth + x] = row[x - overlayX_] & 0xFFFFFF;
        }
    }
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
    // Handed back so that ScopedHost can restore it, which lets scopes nest.
    Host* previous = g_host;
    g_host = host;
    return previous;
}

}  // namespace kestu
