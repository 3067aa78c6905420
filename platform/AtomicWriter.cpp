// AtomicWriter: replaces a file by writing a temporary beside it and renaming it over the old one.
#include "platform/AtomicWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

AtomicWriter::Step g_failNext = AtomicWriter::Step::None;

// True when a test asked this step to fail; the request is used up.
bool Injected(AtomicWriter::Step step) {
    if (g_failNext != step) return false;
    g_failNext = AtomicWriter::Step::None;
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// The mode a new file gets from open(): 0666 less the umask. The temporary file is made
// 0600, so it is given the old file's mode, or this one, before it takes the name.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

AtomicWriter::AtomicWriter(std::string hostPath) : path(std::move(hostPath)) {}

AtomicWriter::~AtomicWriter() {
    Abandon();
}

void AtomicWriter::FailNext(Step step) {
    g_failNext = step;
}

bool AtomicWriter::Create() {
    Abandon();
    failed = false;
    std::string pattern = FolderOf(path) + ".kestu-write-XXXXXX";
    if (Injected(Step::Create)) {
        failed = true;
        return false;
    }
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        failed = true;
        return false;
    }
    tempPath = pattern;
    struct stat old {};
    fchmod(fd, stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode());
    return true;
}

bool AtomicWriter::Write(const void* data, size_t n) {
    if (fd < 0 || failed) return false;
    if (Injected(Step::Write)) {
        failed = true;
        return false;
    }
    auto p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            failed = true;
            return false;
        }
        p += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

bool AtomicWriter::Commit() {
    if (fd < 0 || failed) {
        Abandon();
        return false;
    }
    // The bytes must be on disk before the name moves, or a crash could leave an empty file
    // under the old name.
    if (Injected(Step::Flush) || fsync(fd) != 0) {
        Abandon();
        return false;
    }
    const int closing = fd;
    fd = -1;
    if (close(closing) != 0 || Injected(Step::Rename) ||
        std::rename(tempPath.c_str(), path.c_str()) != 0) {
        Abandon();
        return false;
    }
    tempPath.clear();
    // Make the rename itself durable; a folder that cannot be synced changes nothing above.
    const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void AtomicWriter::Abandon() {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    if (!tempPath.empty()) {
        unlink(tempPath.c_str());
        tempPath.clear();
    }
}

bool AtomicWriter::WriteFile(const std::string& hostPath, const void* data, size_t n) {
    AtomicWriter writer(hostPath);
    return writer.Create() && (n == 0 || writer.Write(data, n)) && writer.Commit();
}
