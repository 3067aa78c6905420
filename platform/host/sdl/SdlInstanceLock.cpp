// One player per user and desktop: an abstract-namespace Unix socket that the kernel frees with
// the process, named after the desktop the player opens its window on.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host/InstanceSocket.h"
#include "platform/host/sdl/SdlHost.h"

namespace kestu {

namespace {

// An X display as one server: "host:N.S" names screen S of server N on host; the screens of a
// server are one desktop, and "unix:N" is the local server N as ":N" is.
std::string XServerName(std::string_view display) {
    const size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return std::string(display);
    std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    if (host == "unix") host = {};
    const size_t dot = number.find('.');
    if (dot != std::string_view::npos) number = number.substr(0, dot);
    return std::string(host) + ":" + std::string(number);
}

}  // namespace

std::string SdlHost::DesktopName(const char* display, const char* waylandDisplay,
                                 const char* runtimeDir) {
    std::string name = "x=";
    if (display != nullptr && *display != '\0') name += XServerName(display);
    name += ";wayland=";
    if (waylandDisplay != nullptr && *waylandDisplay != '\0') {
        // A relative socket name lies in the runtime folder, as the Wayland client finds it.
        if (waylandDisplay[0] != '/' && runtimeDir != nullptr)
            name += std::string(runtimeDir) + "/";
        name += waylandDisplay;
    }
    return name;
}

bool SdlHost::AcquireInstanceLock(std::string_view name) {
    if (lockSocket_ >= 0) return true;
    // Players of one desktop see the same display names; one on another X server does not, and
    // leaves this one alone, as a window search on one desktop would.
    const std::string scoped = std::string(name) + "@" +
                               DesktopName(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                           std::getenv("XDG_RUNTIME_DIR"));
    // Only a name in use means another player; no socket to hold lets this one run: better a
    // second player than none.
    return BindInstanceSocket(scoped, lockSocket_) != InstanceSocketAnswer::Taken;
}

void SdlHost::ReleaseInstanceLock() {
    if (lockSocket_ < 0) return;
    close(lockSocket_);
    lockSocket_ = -1;
}

}  // namespace kestu
