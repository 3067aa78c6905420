// Fuzz target: any bytes read as an unscrambled save slot into the game a reset leaves, over a
// small scenario and compiled scripts, as the load does; what was read is then used as the game
// uses it, saved again, and cleared as the next reset clears it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SaveSlotWorld.h"
#include "app/AppState.h"
#include "app/SaveSlots.h"
#include "platform/DataFile.h"
#include "world/model/Equipment.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SaveSlotWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDataFile file;
    file.OpenMemory(std::vector<uint8_t>(data, data + size));
    const bool whole = ReadSaveSlot(file);
    file.Close();
    // The operated character is a registered one; after a whole read the transit values are
    // its own (a short one goes back to the title, which resets them).
    if (g_currentChara != nullptr) {
        if (g_currentChara->registered != 1) __builtin_trap();
        if (whole && (g_transitX != g_currentChara->x || g_transitH != g_currentChara->z))
            __builtin_trap();
    }
    for (CCharaList* a = g_registeredCharas; a != nullptr; a = a->Next()) {
        CChara* chara = a->Chara();
        chara->CountEquipped(chara->equipSlots != nullptr ? chara->equipSlots->item : nullptr);
        chara->RecalcStatus();
    }
    if (whole) {
        // A whole load is saved again as a save after it would be.
        CDataFile out;
        if (out.Open("Again.tmp", true)) {
            WriteSaveSlot(out);
            out.Close();
        }
    }
    ResetSlotGame();
    return 0;
}
