// The desktop host on SDL2: clock, sleeping, the executable's folder, video start-up, cursor.
#include "platform/host/sdl/SdlHost.h"

#include <SDL.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "platform/host/ExeFolder.h"

namespace kestu {

namespace {

// SDL's video drivers whose windows no screen shows. Finding no display, SDL falls back to one
// of them and its start succeeds: the player would then run unseen and a box would wait for ever.
// So one of these counts as a display only when it was asked for by name.
struct HiddenVideoDriver {
    const char* name;
    const char* reason;
};
constexpr HiddenVideoDriver kHiddenVideoDrivers[] = {
    {"offscreen", "draws into memory that no screen shows"},
    {"dummy", "draws nothing"},
    {"evdev", "draws nothing; it only reads the input devices"},
};

// Whether a driver list as SDL reads it (names separated by commas, any letter case) holds
// the driver's name.
bool ListNamesDriver(const char* list, std::string_view driver) {
    if (list == nullptr) return false;
    std::string_view rest(list);
    for (;;) {
        size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        if (item.size() == driver.size() &&
            strncasecmp(item.data(), driver.data(), driver.size()) == 0) {
            return true;
        }
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

// Why the driver SDL chose cannot show the window, or null when it can or was asked for (by the
// environment or by the hint, which SDL reads in that order).
const char* HiddenDriverReason(const char* chosen) {
    if (chosen == nullptr) return nullptr;
    for (const HiddenVideoDriver& driver : kHiddenVideoDrivers) {
        if (strcasecmp(chosen, driver.name) != 0) continue;
        if (ListNamesDriver(std::getenv("SDL_VIDEODRIVER"), driver.name) ||
            ListNamesDriver(SDL_GetHint(SDL_HINT_VIDEODRIVER), driver.name)) {
            return nullptr;
        }
        return driver.reason;
    }
    return nullptr;
}

}  // namespace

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
    bool refused = SDL_InitSubSystem(SDL_INIT_VIDEO) != 0;
    std::string why = refused ? SDL_GetError() : "";
    if (!refused) {
        const char* chosen = SDL_GetCurrentVideoDriver();
        if (const char* reason = HiddenDriverReason(chosen)) {
            refused = true;
            why = std::string("SDL found only its ") + chosen + " video driver, which " + reason;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    if (refused) {
        videoFailed_ = true;
        std::fprintf(stderr,
                     "kestu2: no display to open a window on (%s); the headless player "
                     "kestu2run-headless runs without one\n",
                     why.c_str());
        return false;
    }
    videoReady_ = true;
    // From the first event on: the count of queued quit requests must see every one.
    SDL_AddEventWatch(WatchEvents, this);
    watching_ = true;
    SDL_ShowCursor(IsCursorVisible() ? SDL_ENABLE : SDL_DISABLE);
    return true;
}

void SdlHost::ApplyCursorVisible(bool visible) {
    if (videoReady_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace kestu
