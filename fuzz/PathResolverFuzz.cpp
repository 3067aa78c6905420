// Fuzz target: the path resolver never names anything outside the project folder.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/PathResolver.h"

namespace {

// A small project with folders and names of every kind, made once per process and removed
// when it ends.
struct ProjectFolder {
    std::string root;
    ProjectFolder() {
        char pattern[] = "/tmp/kestu-fuzz-paths-XXXXXX";
        root = mkdtemp(pattern);
        root += '/';
        mkdir((root + "DATA").c_str(), 0755);
        mkdir((root + "Data").c_str(), 0755);
        mkdir((root + "DATA/sub").c_str(), 0755);
        mkdir((root + "表").c_str(), 0755);
        for (const char* f : {"Main.ks2", "DATA/Script.dat", "DATA/sub/x.bmp", "表/ソ.txt",
                              "\x95\x5c\x8e\xa6.bmp"}) {
            std::ofstream(root + f) << "x";
        }
    }
    ~ProjectFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

const std::string& Project() {
    static const ProjectFolder folder;
    return folder.root;
}

bool Inside(const std::optional<std::string>& host) {
    if (!host) return true;
    const std::string& root = Project();
    if (host->compare(0, root.size(), root) != 0) return false;
    // No component of what follows the root may climb.
    const std::string rest = host->size() > root.size() ? host->substr(root.size()) : "";
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PathResolver paths;
    paths.SetProjectFolder(Project());
    const std::string path(reinterpret_cast<const char*>(data), size);  // cut at the first NUL
    // From the root and from a sub-folder.
    for (int start = 0; start < 2; ++start) {
        if (start == 1 && !paths.ChangeDirectory("DATA\\sub")) __builtin_trap();
        if (!Inside(paths.Find(path.c_str()))) __builtin_trap();
        if (!Inside(paths.Place(path.c_str()))) __builtin_trap();
        PathResolver moved = paths;
        if (moved.ChangeDirectory(path.c_str()) && !Inside(moved.GetCurrentFolder())) {
            __builtin_trap();
        }
    }
    return 0;
}
