// PathResolver: the one way from a Shift-JIS path of the game to a file on the host.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Keeps a virtual current folder inside the project folder (the process never changes its
// own). Both '/' and '\' separate, split with double-byte awareness (0x5C can be a trail
// byte). Each component matches an entry exactly, then as its UTF-8 form, then without case;
// a path can never leave the project folder: absolute paths, drive letters, UNC names and
// ".." above the project folder are refused.
class PathResolver {
public:
    // The project folder, a host path; it becomes the current folder too.
    void SetProjectFolder(const std::string& hostFolder);
    const std::string& GetProjectFolder() const { return root; }
    // The current folder := the project folder.
    void EnterProjectFolder();
    // The current folder := `path`, relative to the current one; false (unchanged) when it
    // is not an existing folder inside the project.
    bool ChangeDirectory(const char* path);
    // The current folder as a host path (with a trailing '/').
    std::string GetCurrentFolder() const;

    // An existing file or folder: its host path.
    std::optional<std::string> Find(const char* path) const;
    // Where to write `path`: the existing entry that matches it, or a new name (the UTF-8
    // form of the last component) in an existing folder.
    std::optional<std::string> Place(const char* path) const;

    // Longest component accepted (the host's name limit).
    static constexpr size_t kMaxComponent = 255;
    // Longest path accepted, in bytes, as the original's path buffers hold.
    static constexpr size_t kMaxPath = 1023;

private:
    std::optional<std::vector<std::string>> Walk(const char* path, bool forWrite) const;
    std::string Join(const std::vector<std::string>& parts) const;

    std::string root = "./";
    std::vector<std::string> current;  // real entry names below the root
};

// The process's one resolver.
PathResolver& GetPathResolver();
