// The stored forms around the character record: the hotkeys, the registered characters' section
// and the world's sections of a save slot.
#include "world/model/WorldSections.h"

#include "platform/DataFile.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/ScenarioData.h"
#include "world/model/Chara.h"
#include "world/model/CharaGrid.h"
#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"

CHotkeySlot g_commonHotkeys[kCommonHotkeyCount];

// ---- CHotkeySlot --------------------------------------------------------------------------------

void CHotkeySlot::Clear() {
    kind = kEmpty;
    record = nullptr;
}

void CHotkeySlot::SetItem(CItemData* item) {
    kind = kItem;
    record = item;
}

void CHotkeySlot::SetMagic(CMagicData* magic) {
    kind = kMagic;
    record = magic;
}

bool CHotkeySlot::Load(CDataFile& file) {
    Clear();
    uint32_t storedKind = 0;
    int32_t id = 0;
    if (!file.Read32(storedKind) || !file.Read32(id)) return false;
    // Only the kinds the writer stores are kept; any other value reads as an empty slot.
    if (storedKind != kItem && storedKind != kMagic) return true;
    // A record the scenario no longer has leaves the kind without one: its row reads "(-)",
    // every use refuses it, and the next save writes the kind back.
    kind = storedKind;
    if (g_scenarioData == nullptr || id == 0) return true;
    record = CRecord::FindById(
        storedKind == kItem ? g_scenarioData->itemList : g_scenarioData->magicList, id);
    return true;
}

bool CHotkeySlot::Save(CDataFile& file) const {
    return file.Write32(kind) && file.Write32(uint32_t(record != nullptr ? record->id : 0));
}

// ---- The registered characters --------------------------------------------------------------

namespace {

// Deletes every character of a list that is not the world's, then its nodes.
void DeleteLoadedCharas(CCharaList* head) {
    while (head != nullptr) {
        CCharaList* node = head;
        head = node->Next();
        node->next = nullptr;
        delete node->Chara();
        delete node;
    }
}

}  // namespace

bool SaveRegisteredCharas(CDataFile& file) {
    return SaveKeyedList(file, g_registeredCharas);
}

bool LoadRegisteredCharas(CDataFile& file) {
    uint32_t more = 0;
    if (!file.Read32(more)) return false;
    CCharaList* loaded = nullptr;
    CCharaList* last = nullptr;
    // Every turn reads a character's fixed fields or stops, so the bytes bound the turns.
    while (more != 0) {
        int32_t key = 0;
        if (!file.Read32(more) || !file.Read32(key)) {
            DeleteLoadedCharas(loaded);
            return false;
        }
        auto* node = new CCharaList;
        node->key = key;
        node->object = node->CreateElement();
        CChara* chara = node->Chara();
        if (!chara->Load(file)) {
            delete chara;
            delete node;
            DeleteLoadedCharas(loaded);
            return false;
        }
        // The list owns what it holds; a flag of 0 would let the map list delete it too.
        chara->registered = 1;
        if (last != nullptr && key > last->key) {
            last->next = node;
            last = node;
        } else if (key >= 1 && CObjectRefNode::FindByKey(loaded, key) == nullptr) {
            CObjectRefNode::InsertSorted(&loaded, node);
            if (node->next == nullptr) last = node;
        } else {
            // Under no id, or under an id taken before, no other section could name it.
            delete chara;
            delete node;
        }
    }
    ClearRegisteredCharas();
    g_registeredCharas = loaded;
    return true;
}

// ---- The world's sections -------------------------------------------------------------------

void ClearCommonHotkeys() {
    for (CHotkeySlot& slot : g_commonHotkeys) slot.Clear();
}

bool SaveWorldSections(CDataFile& file) {
    bool ok = SaveItemBoxes(file) && SaveGroups(file) && SaveRegisteredCharas(file) &&
              SaveParties(file) && file.Write32(uint32_t(GetRegisteredCharaId(g_currentChara)));
    for (const CHotkeySlot& slot : g_commonHotkeys) ok = ok && slot.Save(file);
    return ok;
}

bool LoadWorldSections(CDataFile& file) {
    if (!LoadItemBoxes(file)) return false;
    // The saved groups replace the reset's: two of one key would leave the old relations found.
    ClearGroups();
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
        if (CChara* chara = node->Chara()) chara->group = nullptr;
    for (CCharaList* node = g_registeredCharas; node != nullptr; node = node->Next())
        if (CChara* chara = node->Chara()) chara->group = nullptr;
    // Nobody is of a side now; only then may a creature's side be asked of its summoner.
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
        if (CChara* chara = node->Chara()) RefileSidesInCharaGrid(chara);
    if (!LoadGroups(file) || !LoadRegisteredCharas(file) || !LoadParties(file)) return false;
    int32_t currentId = 0;
    if (!file.Read32(currentId)) return false;
    g_currentChara = GetRegisteredChara(currentId);
    CHotkeySlot slots[kCommonHotkeyCount];
    for (CHotkeySlot& slot : slots)
        if (!slot.Load(file)) return false;
    for (int i = 0; i < kCommonHotkeyCount; ++i) g_commonHotkeys[i] = slots[i];
    return true;
}
