// Seed inputs for the variable-section fuzz target: the sections of both classes as written,
// one cut inside the marker and one with a forged string length.
#include <cstdio>
#include <string>
#include <vector>

#include "SavedVariablesModule.h"
#include "SeedFile.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "script/runtime/Variable.h"

namespace {

std::vector<uint8_t> Section(const std::string& folder, StorageClass c) {
    CDataFile file;
    if (!file.Open("section.tmp", true)) return {};
    SavedVariablesModule()->SaveVariables(file, c);
    if (!file.Close()) return {};
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen((folder + "/section.tmp").c_str(), "rb")) {
        int ch;
        while ((ch = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(ch));
        std::fclose(f);
    }
    std::remove((folder + "/section.tmp").c_str());
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    GetPathResolver().SetProjectFolder(folder + "/");
    const std::vector<uint8_t> global = Section(folder, SC_GLOBALSAVE);
    const std::vector<uint8_t> local = Section(folder, SC_LOCALSAVE);
    if (global.empty() || local.empty()) return 1;
    WriteSeed(folder, "global", global);
    WriteSeed(folder, "local", local);
    const std::string text(global.begin(), global.end());
    const size_t marker = text.find("CSCRIPT_GLOBALSCOPE");
    if (marker != std::string::npos) {
        WriteSeed(folder, "cut_marker",
                  std::vector<uint8_t>(global.begin(), global.begin() + long(marker + 5)));
    }
    // The first global string's length word (behind g_c, g_i, g_f and g_d) made huge.
    std::vector<uint8_t> forged = global;
    const size_t s = marker + 20 + 1 + 4 + 4 + 24;
    if (s + 4 <= forged.size()) {
        for (size_t i = 0; i < 4; ++i) forged[s + i] = 0xFF;
        WriteSeed(folder, "forged_length", forged);
    }
    return 0;
}
