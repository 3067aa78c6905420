// Where the running executable lies, read from the process's own link.
#include "platform/host/ExeFolder.h"

#include <unistd.h>

#include <vector>

namespace kestu {

namespace {
// Longest executable path we accept; longer paths are cut by readlink and would be wrong.
constexpr size_t kMaxExePath = 4096;
}  // namespace

std::string ReadExeFolder() {
    std::vector<char> buffer(kMaxExePath);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // Not found: no folder at all. The working folder ("./") would run whatever project lies
    // where the player was started from.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return std::string();
    std::string path(buffer.data(), static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

}  // namespace kestu
