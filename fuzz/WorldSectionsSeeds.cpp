// Seed inputs for the world-sections fuzz target: the sections SaveWorldSections writes from a
// small game, and the same cut in the middle.
#include <cstdio>
#include <string>
#include <vector>

#include "SeedFile.h"
#include "WorldSectionsWorld.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "world/rules/MagicEntry.h"
#include "world/rules/WorldSections.h"
#include "world/ui/Hotkeys.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    GetPathResolver().SetProjectFolder(folder + "/");
    CScenarioData* root = WorldSectionsScenario();
    ResetWorldSections();
    auto* hero = static_cast<CCharaData*>(root->charaList);
    auto* pike = static_cast<CItemData*>(root->itemList->next);
    auto* herb = static_cast<CItemData*>(pike->next->next);
    InitItemBox(3, "chest", 30);
    FindItemBox(3)->AddItem(herb, 2);
    SetGroupRelation(1, 2, 2, 1);
    auto* party = new CParty("band");
    AddParty(1, party);
    for (int32_t id = 1; id <= 2; ++id) {
        auto* chara = new CChara(hero, id);
        if (!RegisterChara(id, chara)) {
            delete chara;
            return 1;
        }
        chara->SetGroup(FindGroup(id));
        chara->SetParty(party, true);
    }
    CChara* first = GetRegisteredChara(1);
    first->AddDisorder(root->disorderList);
    first->GainSkill(root->skillList, 1, true);
    first->GainMagic(static_cast<CMagicData*>(root->magicList));
    first->Equip(pike, first->inventory);
    first->inventory->AddItem(herb, 1);
    first->hotkeys[0] = {CHotkeySlot::kItem, herb};
    g_commonHotkeys[1] = {CHotkeySlot::kMagic, static_cast<CMagicData*>(root->magicList)};
    g_currentChara = first;

    CDataFile file;
    if (!file.Open("sections.tmp", true) || !SaveWorldSections(file) || !file.Close()) return 1;
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen((folder + "/sections.tmp").c_str(), "rb")) {
        int ch;
        while ((ch = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(ch));
        std::fclose(f);
    }
    std::remove((folder + "/sections.tmp").c_str());
    if (bytes.size() < 2) return 1;
    WriteSeed(folder, "world", bytes);
    WriteSeed(folder, "world_cut",
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2)));
    ResetWorldSections();
    return 0;
}
