// The single-instance socket: an abstract-namespace name, bounded to what its address holds.
#include "platform/host/InstanceSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kestu {

namespace {

// The abstract namespace: a leading NUL, then the name, no file in the file system.
constexpr size_t kNameRoom = sizeof(sockaddr_un{}.sun_path) - 1;
constexpr size_t kHashDigits = 16;

// FNV-1a, wrapping modulo 2^64. It has no per-process seed, so each process derives the same
// socket name.
uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

}  // namespace

std::string InstanceSocketName(std::string_view name) {
    if (name.size() <= kNameRoom) return std::string(name);
    // Room for '#', 16 digits and the closing NUL.
    char hash[kHashDigits + 2];
    std::snprintf(hash, sizeof hash, "#%016llx", static_cast<unsigned long long>(Fnv1a64(name)));
    // Where sun_path has 108 bytes, kNameRoom is 107: the first 90 bytes stay, and '#' with 16
    // digits fills the rest.
    return std::string(name.substr(0, kNameRoom - kHashDigits - 1)) + hash;
}

InstanceSocketAnswer BindInstanceSocket(std::string_view name, int& fd) {
    const std::string bound = InstanceSocketName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, bound.data(), bound.size());
    // Close-on-exec keeps a program started from here from inheriting the socket and holding the
    // name on.
    const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) return InstanceSocketAnswer::Unavailable;
    // Counts only the bytes used, since trailing NULs would belong to an abstract name.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + bound.size());
    if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        // Read before close, which may overwrite errno.
        const bool taken = errno == EADDRINUSE;
        close(socketFd);
        return taken ? InstanceSocketAnswer::Taken : InstanceSocketAnswer::Unavailable;
    }
    fd = socketFd;
    return InstanceSocketAnswer::Held;
}

}  // namespace kestu
