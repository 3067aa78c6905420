// Fuzz target: the start-up command-line rule on any bytes, with its folder cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const CommandLine got = ParseCommandLine(line, "/exe/", "/work/");
    if (got.kind == LaunchKind::Tool) {
        // The file lies in the folder: the folder is absolute and ends with its separator.
        if (got.projectFolder.empty() || got.projectFolder[0] != '/' ||
            got.projectFolder.back() != '/')
            std::abort();
        if (got.projectFile.size() > line.size()) std::abort();
    }
    return 0;
}
