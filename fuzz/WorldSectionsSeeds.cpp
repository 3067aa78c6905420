// Seed inputs for the world-sections fuzz target: the sections SaveWorldSections writes from a
// small game, and the same cut in the middle.
#include <cstdio>
#include <string>
#include <vector>

#include "SeedFile.h"
#include "WorldSectionsWorld.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "world/menus/Hotkeys.h"
#include "world/model/MagicEntry.h"
#include "world/model/WorldSections.h"

// Builds the small world, saves it through a temporary file in the seed folder, and reads that
// back as the seed bytes. The project folder is set first because the save opens its file by bare
// name.
int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    GetPathResolver().SetProjectFolder(folder + "/");
    CScenarioData* root = WorldSectionsScenario();
    // Creates the scenario's groups, which SeedWorld looks up and relates.
    ResetWorldSections();
    if (SeedWorld(root) == nullptr) return 1;

    CDataFile file;
    if (!file.Open("sections.tmp", true) || !SaveWorldSections(file) || !file.Close()) return 1;
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen((folder + "/sections.tmp").c_str(), "rb")) {
        int ch;
        while ((ch = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(ch));
        std::fclose(f);
    }
    std::remove((folder + "/sections.tmp").c_str());
    // Two bytes at least, so the cut seed is never empty.
    if (bytes.size() < 2) return 1;
    WriteSeed(folder, "world", bytes);
    WriteSeed(folder, "world_cut",
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2)));
    ResetWorldSections();
    return 0;
}
