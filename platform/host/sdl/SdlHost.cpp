// The desktop host on SDL2: clock, sleeping, the executable's folder, video start-up, cursor.
#include "platform/host/sdl/SdlHost.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/host/ExeFolder.h"

namespace kestu {

SdlHost::SdlHost() = default;

SdlHost::~SdlHost() {
    if (watching_) SDL_DelEventWatch(WatchEvents, this);
    CloseWindow();
    if (joystick_ != nullptr) {
        SDL_JoystickClose(joystick_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    ReleaseInstanceLock();
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

double SdlHost::NowMs() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

void SdlHost::SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SdlHost::YieldNow() {
    std::this_thread::yield();
}

std::string SdlHost::ExeFolder() {
    return ReadExeFolder();
}

bool SdlHost::EnsureVideo() {
    if (videoReady_) return true;
    if (videoFailed_) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        videoFailed_ = true;
        std::fprintf(stderr,
                     "kestu2: no display to open a window on (%s); the headless player "
                     "kestu2run-headless runs without one\n",
                     SDL_GetError());
        return false;
    }
    videoReady_ = true;
    SDL_ShowCursor(IsCursorVisible() ? SDL_ENABLE : SDL_DISABLE);
    return true;
}

void SdlHost::ApplyCursorVisible(bool visible) {
    if (videoReady_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace kestu
