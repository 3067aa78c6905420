// Seed inputs for the game-state section fuzz target: each section as its own Save writes it
// from a small game (behind the byte that picks it), and each cut in the middle.
#include <cstdio>
#include <string>
#include <vector>

#include "SeedFile.h"
#include "StateSectionsWorld.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"

namespace {

// The bytes `save` writes, behind the byte of `section`.
template <class Save>
std::vector<uint8_t> Section(const std::string& folder, StateSection section, Save save) {
    CDataFile file;
    // The name is resolved against the project folder, so main must set that to the seed folder
    // first; the read below then finds the same file. Closing comes before reading so that all
    // bytes have reached it. Any failure gives an empty vector, which main rejects.
    if (!file.Open("section.tmp", true) || !save(file) || !file.Close()) return {};
    // The fuzz target takes this byte modulo kStateSectionCount and loads only what follows it.
    std::vector<uint8_t> bytes{uint8_t(section)};
    if (FILE* f = std::fopen((folder + "/section.tmp").c_str(), "rb")) {
        // An int, so that a 0xFF byte stays distinct from EOF.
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
    CScenarioData* root = StateSectionsScenario();
    // The scenario chains its items as stone, sword, feather, and these casts rely on that order.
    CItemData* stone = static_cast<CItemData*>(root->itemList);
    CItemData* sword = static_cast<CItemData*>(stone->next);
    CItemData* feather = static_cast<CItemData*>(sword->next);

    CItemContainer bag("bag", 50, false);
    bag.AddItem(stone, 4);
    bag.AddItem(sword, 1);
    bag.AddItem(feather, 9);
    bag.AddMoney(120);
    InitItemBox(2, "chest", 30);
    FindItemBox(2)->AddItem(sword, 2);
    InitItemBox(5, "", 0);
    InitGroups();
    SetGroupRelation(2, 3, 0, 1);
    RegisterStateSectionCharas();
    auto* heroes = new CParty("heroes");
    AddParty(1, heroes);
    // A party without members, so the saved list holds both a filled and an empty one.
    AddParty(4, new CParty("empty"));
    for (CCharaList* node = g_registeredCharas; node != nullptr; node = node->Next())
        node->Chara()->SetParty(heroes, true);

    // Kept in the order of StateSection, as is names below: the loop uses one index for both.
    const std::vector<uint8_t> seeds[] = {
        Section(folder, kContainerSection, [&](CDataFile& f) { return bag.Save(f); }),
        Section(folder, kItemBoxSection, [](CDataFile& f) { return SaveItemBoxes(f); }),
        Section(folder, kGroupSection, [](CDataFile& f) { return SaveGroups(f); }),
        Section(folder, kPartySection, [](CDataFile& f) { return SaveParties(f); }),
    };
    const char* names[] = {"container", "item_boxes", "groups", "parties"};
    for (int i = 0; i < kStateSectionCount; ++i) {
        // Empty means the save failed, and a single byte means it wrote nothing behind the picker.
        if (seeds[i].size() < 2) return 1;
        WriteSeed(folder, names[i], seeds[i]);
        // With at least two bytes the half keeps the picker: 41 bytes are cut to 20, the picker
        // and 19 of payload.
        WriteSeed(
            folder, std::string(names[i]) + "_cut",
            std::vector<uint8_t>(seeds[i].begin(), seeds[i].begin() + long(seeds[i].size() / 2)));
    }
    // Characters go before the parties they point to, the order the fuzz target also keeps.
    ClearRegisteredCharas();
    ClearParties();
    ClearGroups();
    ClearItemBoxes();
    return 0;
}
