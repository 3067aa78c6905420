// One player per user: an abstract-namespace Unix socket that the kernel frees with the process.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/host/sdl/SdlHost.h"

namespace kestu {

bool SdlHost::AcquireInstanceLock(std::string_view name) {
    if (lockSocket_ >= 0) return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The abstract namespace: a leading NUL, no file in the file system.
    size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;  // no socket to hold: better a second player than none
    auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        // Only a name in use means another player; any other failure lets this one run.
        bool taken = errno == EADDRINUSE;
        close(fd);
        return !taken;
    }
    lockSocket_ = fd;
    return true;
}

void SdlHost::ReleaseInstanceLock() {
    if (lockSocket_ < 0) return;
    close(lockSocket_);
    lockSocket_ = -1;
}

}  // namespace kestu
