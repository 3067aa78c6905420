// Fuzz target: any bytes read as the world's sections of a save slot over a small scenario, into
// the world a reset leaves; what was read is then used as the game uses it and cleared.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "WorldSectionsWorld.h"
#include "platform/DataFile.h"
#include "world/menus/Hotkeys.h"
#include "world/model/Equipment.h"
#include "world/model/WorldSections.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WorldSectionsScenario();
    ResetWorldSections();
    CDataFile file;
    file.OpenMemory(std::vector<uint8_t>(data, data + size));
    LoadWorldSections(file);
    // Whatever was kept is whole: every character is registered, its status recalculates over
    // its disorders and what it wears, and every pair has a relation.
    for (CCharaList* a = g_registeredCharas; a != nullptr; a = a->Next()) {
        CChara* chara = a->Chara();
        if (chara->registered != 1) __builtin_trap();
        for (CEquipSlot* slot = chara->equipSlots; slot != nullptr; slot = slot->Next())
            if (slot->link != nullptr && slot->link->item == nullptr) __builtin_trap();
        chara->CountEquipped(chara->equipSlots != nullptr ? chara->equipSlots->item : nullptr);
        chara->RecalcStatus();
        for (CCharaList* b = g_registeredCharas; b != nullptr; b = b->Next())
            chara->Relation(b->Chara());
    }
    for (CPartyList* p = g_parties; p != nullptr; p = p->Next())
        for (CCharaList* m = p->Party()->members; m != nullptr; m = m->Next())
            if (m->Chara()->party != p->Party()) __builtin_trap();
    // A slot whose record is gone keeps its kind; an empty slot never holds a record.
    for (const CHotkeySlot& slot : g_commonHotkeys)
        if (slot.kind == CHotkeySlot::kEmpty && slot.record != nullptr) __builtin_trap();
    ResetWorldSections();
    return 0;
}
