// The start-up rule that turns the command line into the project file, its folder and the kind.
#include "app/CommandLine.h"

#include <algorithm>
#include <cstring>

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

namespace {

constexpr std::string_view kHostSeparators = "/\\";

// Length of the UTF-8 character that starts with byte c (1 for a stray continuation byte).
size_t Utf8Length(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string HostFolderOf(std::string_view path) {
    const size_t cut = path.find_last_of(kHostSeparators);
    if (cut == std::string_view::npos) return std::string();
    std::string folder(path.substr(0, cut + 1));
    for (char& c : folder) {
        if (c == '\\') c = '/';
    }
    return folder;
}

std::string_view HostNameOf(std::string_view path) {
    const size_t cut = path.find_last_of(kHostSeparators);
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

CommandLine ParseCommandLine(std::string_view line, const std::string& exeFolder,
                             const std::string& workingFolder) {
    CommandLine result;
    if (line.size() <= kToolMarkerLength) {
        result.kind = LaunchKind::Normal;
        result.projectFile = kDefaultProjectFile;
        result.projectFolder = exeFolder;
        return result;
    }
    if (line.compare(0, kToolMarkerLength, kToolMarker) != 0) {
        result.kind = LaunchKind::Refused;
        return result;
    }
    // The character behind the marker only separates, whatever it is.
    const size_t separator = Utf8Length(static_cast<unsigned char>(line[kToolMarkerLength]));
    const size_t start = std::min(line.size(), kToolMarkerLength + separator);
    result.kind = LaunchKind::Tool;
    result.projectFile = std::string(line.substr(start));
    std::string folder = HostFolderOf(result.projectFile);
    // Later loaders change the resolver's folder; a relative path must not follow them. Without
    // a working folder it names none.
    if (folder.empty() || folder[0] != '/')
        folder = workingFolder.empty() ? "" : workingFolder + folder;
    result.projectFolder = folder;
    return result;
}
