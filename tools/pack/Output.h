// The folder a project is being written into, and the project paths that name its files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestu::pack {

class Project;

// Why `path` cannot name a file inside a project, or empty when it can. A project path is UTF-8
// with '/' or '\' between components, relative, without "." or "..", and every character must
// have a CP932 form (the player names its files in CP932).
std::string ProjectPathFault(std::string_view path);
// The CP932 form of a project path with '/' between components; none when it has a fault.
std::optional<std::string> ProjectPathCp932(std::string_view path);

// The bytes of a text as written (no conversion): Bytes("abc").
std::vector<uint8_t> Bytes(std::string_view text);

// Makes the missing folders on the way to the CP932 project path `path` (not its last
// component), matching existing ones as the path resolver does, below the resolver's project
// folder. False with the reason in `why`.
bool MakeFolders(const std::string& path, std::string& why);

// Handed to each section's Write. Every file goes through CDataFile, so the envelope and the
// atomic commit are the player's own.
class Output {
public:
    Output(const Project& project, std::filesystem::path folder);

    const Project& GetProject() const { return project_; }
    const std::filesystem::path& Folder() const { return folder_; }

    // Writes one file: plain when `key` is empty, otherwise enveloped with the key text (CP932
    // bytes). False (fault recorded) on a bad or repeated path or a failed write.
    bool WriteFile(std::string_view path, std::span<const uint8_t> bytes,
                   const std::optional<std::string>& key);

    // For sections that save through the player's own save code: makes the folders of `path`
    // and answers the name to give CDataFile::Open (CP932, '/' between components). While the
    // sections write, the path resolver's project folder is the folder being written. None
    // (fault recorded) on a bad or repeated path.
    std::optional<std::string> Place(std::string_view path);

    // A placed file: its CP932 project path and where it went under Folder().
    struct Placed {
        std::string path;
        std::string hostPath;
    };
    const std::vector<Placed>& Files() const { return placed_; }

    void Fail(std::string_view message);
    bool Failed() const { return !errors_.empty(); }
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    const Project& project_;
    std::filesystem::path folder_;
    // The player matches names without case, so "Data/A" and "DATA/a" would be one file to
    // it: placing a path twice is a fault.
    std::vector<Placed> placed_;
    std::vector<std::string> errors_;
};

}  // namespace kestu::pack
