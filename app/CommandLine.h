// The player's command line: which project file to run, in which folder, and how it was started.
#pragma once

#include <string>
#include <string_view>

// The authoring tool's marker: 14 characters, compared byte for byte, letter case counting.
constexpr const char kToolMarker[] = "KESTU2KIT_CALL";
constexpr size_t kToolMarkerLength = sizeof(kToolMarker) - 1;
// The project file of a normal start, relative to the executable's folder.
constexpr const char kDefaultProjectFile[] = "Main.ks2";

enum class LaunchKind {
    Normal,   // no marker: "Main.ks2" beside the executable, with the opening credits
    Tool,     // started by the authoring tool: no credits, no start-up wait or cross-fade
    Refused,  // longer than the marker but not starting with it
};

struct CommandLine {
    LaunchKind kind = LaunchKind::Normal;
    // The project file as given (host UTF-8 bytes; both '/' and '\' separate). Messages name it.
    std::string projectFile;
    // The host folder the project runs in, absolute, with a trailing '/'.
    std::string projectFolder;
};

// The command line as the system gets it: the arguments joined with single blanks.
std::string JoinArguments(int argc, const char* const* argv);

// The start-up rule. exeFolder and workingFolder are absolute host folders with a trailing '/'
// (either may be empty when the host could not tell it); a relative tool path is taken against
// the working folder, once, before anything changes it. The project folder is empty when there
// is none: no executable's folder, or a relative path and no working folder.
CommandLine ParseCommandLine(std::string_view line, const std::string& exeFolder,
                             const std::string& workingFolder);

// A host path is split at its '/' and '\' bytes (in UTF-8 neither is ever part of a character),
// never stepped as Shift-JIS.
// Its folder: everything up to its last separator, backslashes turned into '/'; empty when the
// path has no separator.
std::string HostFolderOf(std::string_view path);
// Its last component: what follows the last separator (the whole path without one).
std::string_view HostNameOf(std::string_view path);
