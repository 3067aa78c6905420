// AtomicWriter: replaces a file by writing a temporary beside it and renaming it over the old one.
#include "platform/AtomicWriter.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

AtomicWriter::Step g_failNext = AtomicWriter::Step::None;
std::string g_failName;  // empty: the next writer of any file
AtomicWriter::StageHook g_stageHook;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when a test asked this step of a writer of this file to fail; the request is used up.
bool Injected(AtomicWriter::Step step, const std::string& path) {
    if (g_failNext != step) return false;
    if (!g_failName.empty() && strcasecmp(g_failName.c_str(), NameOf(path).c_str()) != 0) {
        return false;  // names match as the path resolver matches them: without case
    }
    g_failNext = AtomicWriter::Step::None;
    g_failName.clear();
    return true;
}

void Reached(const std::string& path, AtomicWriter::Stage stage) {
    if (g_stageHook) g_stageHook(path, stage);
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

void AtomicWriter::FailNext(Step step, std::string name) {
    g_failNext = step;
    g_failName = std::move(name);
}

void AtomicWriter::SetStageHook(StageHook hook) {
    g_stageHook = std::move(hook);
}

const char* AtomicWriter::StageName(Stage stage) {
    switch (stage) {
        case Stage::Created:
            return "created";
        case Stage::Written:
            return "written";
        case Stage::Synced:
            return "synced";
        case Stage::Renamed:
            return "renamed";
    }
    return "";
}

bool AtomicWriter::Create() {
    Abandon();
    failed = false;
    const std::string temp = FolderOf(path) + "." + NameOf(path) + ".kestu-write";
    if (Injected(Step::Create, path)) {
        failed = true;
        return false;
    }
    // What a killed write left under that name goes first; whatever it is, the new file is
    // made afresh and never through a link.
    unlink(temp.c_str());
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        failed = true;
        return false;
    }
    tempPath = temp;
    struct stat old {};
    fchmod(fd, stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode());
    Reached(path, Stage::Created);
    return true;
}

bool AtomicWriter::Write(const void* data, size_t n) {
    if (fd < 0 || failed) return false;
    if (Injected(Step::Write, path)) {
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
    Reached(path, Stage::Written);
    // The bytes must be on disk before the name moves, or a crash could leave an empty file
    // under the old name.
    if (Injected(Step::Flush, path) || fsync(fd) != 0) {
        Abandon();
        return false;
    }
    const int closing = fd;
    fd = -1;
    if (close(closing) != 0) {
        Abandon();
        return false;
    }
    Reached(path, Stage::Synced);
    if (Injected(Step::Rename, path) || std::rename(tempPath.c_str(), path.c_str()) != 0) {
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
    Reached(path, Stage::Renamed);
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
