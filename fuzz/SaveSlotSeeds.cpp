// Seed inputs for the save-slot fuzz target: slots WriteSaveSlot writes unscrambled from a small
// game with and without an operated character, one cut inside the world's sections, and one
// whose map-name length is forged.
#include <cstdio>
#include <string>
#include <vector>

#include "SaveSlotWorld.h"
#include "SeedFile.h"
#include "app/AppState.h"
#include "app/SaveSlots.h"
#include "platform/DataFile.h"
#include "world/model/MagicEntry.h"
#include "world/model/Map.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"

namespace {

std::vector<uint8_t> Slot(const std::string& folder) {
    CDataFile file;
    if (!file.Open("slot.tmp", true) || !WriteSaveSlot(file) || !file.Close()) return {};
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen((folder + "/slot.tmp").c_str(), "rb")) {
        int ch;
        while ((ch = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(ch));
        std::fclose(f);
    }
    std::remove((folder + "/slot.tmp").c_str());
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    SaveSlotWorld();
    GetPathResolver().SetProjectFolder(folder + "/");
    g_currentMap->name = CString("Field");
    g_nextMapName = CString("Next.map");
    g_renderDir = 2;
    g_fixRenderDir = true;
    g_lightMode = 1;
    g_backColor = 0x123456;
    const std::vector<uint8_t> none = Slot(folder);
    if (none.size() < 40) return 1;
    WriteSeed(folder, "slot_none", none);
    // The map-name length word, behind the version and the date and time strings.
    std::vector<uint8_t> forged = none;
    for (size_t i = 0; i < 4; ++i) forged[4 + 13 + 13 + i] = 0xFF;
    WriteSeed(folder, "forged_length", forged);

    CScenarioData* root = g_scenarioData;
    CChara* first = SeedWorld(root);
    if (first == nullptr) return 1;
    first->x = 3;
    first->y = 2;
    first->z = 1;
    first->dir = 1;
    const std::vector<uint8_t> operated = Slot(folder);
    if (operated.size() <= none.size()) return 1;
    WriteSeed(folder, "slot_operated", operated);
    WriteSeed(folder, "slot_cut",
              std::vector<uint8_t>(operated.begin(), operated.begin() + long(none.size() - 10)));
    ResetSlotGame();
    return 0;
}
