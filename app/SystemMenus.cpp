// The save slots, the load and save menus and the system menu. A slot holds the whole game
// state but the map, which a load reloads from the saved next map and starts from its map
// function.
#include "app/SystemMenus.h"

#include <cstdio>

#include "app/AppState.h"
#include "app/AppTexts.h"
#include "app/GameFlow.h"
#include "app/GlobalSave.h"
#include "app/MainLoop.h"
#include "app/ProjectLoading.h"
#include "app/SaveSlots.h"
#include "platform/DataFile.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Music.h"
#include "platform/PathResolver.h"
#include "platform/ShutDown.h"
#include "platform/host/Host.h"
#include "scenario/Accessors.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/SavedVariables.h"
#include "script/runtime/Script.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Map.h"
#include "world/model/WorldSections.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

// Stores a game as a scrambled file of fields in a fixed order and runs the windows that save,
// load and quit. WriteSaveSlot sets that order, and ReadHeader, ReadGameState and the script
// variables take the fields back in the same sequence, so the two sides must change together. The
// load and save menus share ChooseSlot, which rebuilds the list from the files on each round, and
// the remembered slot cursor. A successful load never returns to its menu: LoadSaveSlot throws a
// game-flow exception that unwinds through the menu loops, as the system menu does for title and
// quit.
int32_t g_saveSlotCursor = 0;
int32_t g_systemMenuCursor = 0;

namespace {

constexpr int32_t kMaxSaveSlots = 9999;

// The slot header, fields 2 to 6: what a short read left unset stays empty, and level 0.
struct SlotHeader {
    CString date;
    CString time;
    CString mapName;
    CString charaName;
    uint32_t level = 0;
};

// The && chain stops at the first short read, so later members keep their defaults. The version is
// read to move the file on to the date; it is not passed back.
bool ReadHeader(CDataFile& file, SlotHeader& header) {
    uint32_t version = 0;
    return file.Read32(version) && header.date.Load(file) && header.time.Load(file) &&
           header.mapName.Load(file) && header.charaName.Load(file) && file.Read32(header.level);
}

// Opens slot `slot` for reading and unscrambles it: 0 opened, 1 it does not open, 2 it does
// not unscramble (closed).
int OpenSlot(CDataFile& file, int32_t slot) {
    if (!file.Open(SaveSlotName(slot).c_str(), false)) return 1;
    if (!file.Unscramble(g_scenarioData->scenarioKey.text)) {
        // Closed here, so a non-zero answer always means there is no open file for the caller to
        // deal with.
        file.Close();
        return 2;
    }
    return 0;
}

// Fields 7 to 17 into the game state a reset left. False at the first short read.
bool ReadGameState(CDataFile& file) {
    uint8_t fixed = 0;
    uint32_t dir = 0, light = 0, colour = 0;
    // The numbers go into locals first, so the view settings change only when all of them were
    // read. The next map name is loaded straight into its global and stays even if a later field
    // is short.
    if (!g_nextMapName.Load(file) || !file.Read32(dir) || !file.Read(&fixed, 1) ||
        !file.Read32(light) || !file.Read32(colour))
        return false;
    // The casts undo those in WriteSaveSlot: a value of -1 is stored as 0xFFFFFFFF and comes back
    // as -1.
    g_renderDir = int32_t(dir);
    g_fixRenderDir = fixed != 0;
    g_lightMode = int32_t(light);
    g_backColor = colour;
    if (!LoadWorldSections(file)) return false;
    // Must follow LoadWorldSections, so that the position comes from the loaded world. Without an
    // operated character all four values are zero.
    if (g_currentChara != nullptr) {
        g_transitX = g_currentChara->x;
        g_transitY = g_currentChara->y;
        g_transitH = g_currentChara->z;
        g_transitDir = g_currentChara->dir;
    } else {
        g_transitX = g_transitY = g_transitH = g_transitDir = 0;
    }
    return true;
}

// The list window's loop: the header, the slots, the choice. The chosen slot and its option
// value, or -1 for the cancel entry and the cancel action.
int32_t ChooseSlot(CMessageWindow& list, const char* header, intptr_t& value) {
    list.Clear();
    list.SetIndent(0);
    list.PushString(header, GetTextColor(), 0);
    ListSaveSlots(list);
    const int32_t count = SaveSlotCount();
    // The slots are options 0 to count - 1, so the cancel entry has index count. With 20 slots, an
    // answer of 20 or -1 becomes -1; with no slots, the cancel entry is option 0 and every answer
    // does.
    const int chosen = list.Select(g_saveSlotCursor, count, &value, 0);
    if (chosen < 0 || chosen >= count) return -1;
    return chosen;
}

// "データ%d" and the two options; true when the first one was chosen.
bool Confirm(CMessageWindow& window, int32_t slot, const char* term) {
    const uint32_t colour = GetTextColor();
    window.PushString(FormatString(kSlotData, slot), colour, 0);
    window.PushOption(0);
    window.PushString(term, colour, 0);
    window.PushOption(0);
    window.PushString(GetTermCancel(), colour, 0);
    // Option 0 is the action and option 1 the cancel entry, so any answer but 0 counts as a
    // refusal.
    return window.Select(0, 1, nullptr, 0) == 0;
}

}  // namespace

int32_t SaveSlotCount() {
    if (g_scenarioData == nullptr) return 0;
    const int32_t count = g_scenarioData->saveSlotCount.value;
    // A count of -3 gives 0 and 12000 gives 9999, which makes 9998 the highest slot number.
    return count < 0 ? 0 : count > kMaxSaveSlots ? kMaxSaveSlots : count;
}

std::string SaveSlotName(int32_t slot) {
    char name[32];
    // Slot 7 becomes "Local0007.ks". Even the longest int fits the buffer.
    std::snprintf(name, sizeof name, kSlotFileName, int(slot));
    return name;
}

bool WriteSaveSlot(CDataFile& file) {
    // The clock is read once, so the date and the time describe the same moment.
    const kestu::Host::LocalTime now = kestu::GetHost().LocalDateTime();
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", now.month, now.day, now.year % 100);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    CChara* operated = g_currentChara;
    const uint8_t fixed = g_fixRenderDir ? 1 : 0;
    // The operands run from left to right, which fixes the field order in the file, and the first
    // refused write ends the chain. The world sections are fields 12 to 17.
    bool ok =
        file.Write32(kSaveFileVersion) && CString(date).Save(file) && CString(time).Save(file) &&
        CString(g_currentMap != nullptr ? g_currentMap->name.text : "").Save(file) &&
        CString(operated != nullptr ? operated->messageName.text : kNoCharacter).Save(file) &&
        file.Write32(operated != nullptr ? uint32_t(operated->level) : 0) &&
        g_nextMapName.Save(file) && file.Write32(uint32_t(g_renderDir)) && file.Write(&fixed, 1) &&
        file.Write32(uint32_t(g_lightMode)) && file.Write32(g_backColor) && SaveWorldSections(file);
    if (!ok) return false;
    // The script variables come after all the fixed fields, where ReadSaveSlot expects them.
    g_script->SaveVariables(file, SC_LOCALSAVE);
    return true;
}

bool SaveSlotFile(int32_t slot) {
    GetPathResolver().EnterProjectFolder();
    CDataFile file;
    if (!file.Open(SaveSlotName(slot).c_str(), true)) return false;
    // A refused write or scramble makes Close commit nothing; its answer covers them all.
    WriteSaveSlot(file);
    // Scrambling follows the last field, so it covers the whole slot, and precedes Close, which
    // commits the file. OpenSlot unscrambles with the same key.
    file.Scramble(g_scenarioData->scenarioKey.text);
    return file.Close();
}

bool ReadSaveSlot(CDataFile& file) {
    SlotHeader header;
    // The header values are dropped here, but reading them brings the file to field 7, where
    // ReadGameState starts.
    if (!ReadHeader(file, header) || !ReadGameState(file)) return false;
    try {
        g_script->LoadVariables(file, SC_LOCALSAVE);
    } catch (const CScriptLoadErrorHandler&) {
        // Variables that do not fit are reported like a short read, so LoadSaveSlot has one
        // failure path for both.
        return false;
    }
    return true;
}

void LoadSaveSlot(int32_t slot) {
    SaveGlobalSave();
    GetPathResolver().EnterProjectFolder();
    CDataFile file;
    const std::string name = SaveSlotName(slot);
    // The slot is opened and unscrambled before the reset, so a failure here leaves the running
    // game as it was.
    switch (OpenSlot(file, slot)) {
        case 1:
            MessageBoxF(kCannotOpenFileMessage, name.c_str());
            return;
        case 2:
            MessageBoxF(kDamagedFileMessage, name.c_str());
            return;
        default:
            break;
    }
    // From here on the old game is gone, so the function can only leave by an exception:
    // CLoadHandler for a whole slot, CInitHandler for a partly read one.
    ResetGameState();
    const bool whole = ReadSaveSlot(file);
    file.Close();
    if (!whole) {
        MessageBoxF(kDamagedFileMessage, name.c_str());
        throw CInitHandler();
    }
    throw CLoadHandler();
}

void ListSaveSlots(CMessageWindow& window) {
    GetPathResolver().EnterProjectFolder();
    const uint32_t colour = GetTextColor();
    const int32_t count = SaveSlotCount();
    for (int32_t slot = 0; slot < count; ++slot) {
        CDataFile file;
        // Both failures look the same in the list. The option value 0 makes the load menu refuse
        // the slot and the save menu skip its question.
        if (OpenSlot(file, slot) != 0) {
            window.PushOption(0);
            window.PushString(FormatString(kSlotNoData, int(slot)), colour, 0);
            continue;
        }
        SlotHeader header;
        // The result is not needed: a slot with a short header is still listed as holding data,
        // with blanks for what could not be read.
        ReadHeader(file, header);
        file.Close();
        window.PushOption(1);
        window.PushString(FormatString(kSlotNumber, int(slot)), colour, 0);
        window.PushString(FormatString(kSlotDateTime, header.date.text, header.time.text), colour,
                          0);
        window.SetIndent(4);
        window.PushString(FormatString(kSlotMapName, header.mapName.text), colour, 0);
        if (header.level != 0)
            window.PushString(
                FormatString(kSlotLevel, header.charaName.text, GetTermLevel(), int(header.level)),
                colour, 0);
        // The level line keeps the indent; the next option line starts at its own.
    }
    window.PushOption(0);
    window.PushString(GetTermCancel(), colour, 0);
}

void RunLoadMenu(int x, int y) {
    GetPathResolver().EnterProjectFolder();
    CMessageWindow list;
    list.Init(x, y, 15, 20, 3);
    list.Draw();
    CMessageWindow confirm;
    for (;;) {
        intptr_t value = 0;
        const int32_t slot = ChooseSlot(list, GetTermLoadGame(), value);
        if (slot < 0) {
            list.Hide();
            return;
        }
        // Remembered before the question, so the list reopens on this slot even when the player
        // refuses.
        g_saveSlotCursor = slot;
        confirm.Init(OffsetCell(x, 1), OffsetCell(y, 1), 15, 5, 1);
        confirm.Draw();
        // An empty slot gets a message instead of a question, and the list comes back.
        if (value == 0) {
            confirm.PushString(FormatString(kNoFileMessage, SaveSlotName(slot).c_str()),
                               GetTextColor(), 0);
            confirm.Message(true);
            confirm.Hide();
            continue;
        }
        if (!Confirm(confirm, slot, GetTermLoadGame())) {
            confirm.Hide();
            continue;
        }
        // A load leaves the question on the screen through the fade that follows; a slot that
        // no longer opens or unscrambles shows its box over the question, then the list again.
        LoadSaveSlot(slot);
        confirm.Hide();
    }
}

void RunSaveMenu(int x, int y) {
    GetPathResolver().EnterProjectFolder();
    CMessageWindow list;
    list.Init(x, y, 15, 20, 3);
    list.Draw();
    CMessageWindow confirm;
    for (;;) {
        intptr_t value = 0;
        const int32_t slot = ChooseSlot(list, GetTermSaveGame(), value);
        if (slot < 0) {
            list.Hide();
            return;
        }
        g_saveSlotCursor = slot;
        // Only a slot that holds data needs the question before it is overwritten; an empty one is
        // saved at once.
        const bool asked = value != 0;
        confirm.Init(OffsetCell(x, 1), OffsetCell(y, 1), 15, 5, 1);
        confirm.Draw();
        if (asked && !Confirm(confirm, slot, GetTermSaveGame())) {
            confirm.Hide();
            continue;
        }
        // Written only once the player has agreed, and before the slot itself, as LoadSaveSlot
        // also does before it reads.
        SaveGlobalSave();
        // A failed write, flush or rename is reported as a failed open: the old slot stays.
        if (!SaveSlotFile(slot)) {
            MessageBoxF(kCannotOpenFileMessage, SaveSlotName(slot).c_str());
            if (asked) confirm.Hide();
            continue;
        }
        // After a question, which is still on the screen one cell in, the result window moves two
        // cells in; otherwise it takes the one-cell place.
        const int k = asked ? 2 : 1;
        CMessageWindow done;
        done.Init(OffsetCell(x, k), OffsetCell(y, k), 15, 5, 1);
        done.Draw();
        done.PushString(FormatString(kSlotSaved, GetTermSaveGame(), int(slot)), GetTextColor(), 0);
        done.PushOption(0);
        done.Message(true);
        done.Hide();
        if (asked) confirm.Hide();
        list.Hide();
        return;
    }
}

void RunSystemMenu(int x, int y) {
    CMessageWindow window;
    window.Init(x, y, 10, 10, 1);
    window.wrap = 0;
    window.Draw();
    const uint32_t colour = GetTextColor();
    for (;;) {
        // The loop comes back here after the option or load menu returns, so the entries are built
        // afresh each time.
        window.Clear();
        window.PushString(GetTermSystem(), colour, 0);
        for (const char* term : {GetTermOption(), GetTermLoadGame(), GetTermBackToTitle(),
                                 GetTermQuitGame(), GetTermCancel()}) {
            window.PushOption(0);
            window.PushString(term, colour, 0);
        }
        // Five entries have the indexes 0 to 4, and 4 is the cancel entry; it and -1 both close
        // the menu.
        const int chosen = window.Select(g_systemMenuCursor, 4, nullptr, 0);
        if (chosen < 0 || chosen >= 4) {
            window.Hide();
            return;
        }
        // Stored before the action runs, because loading, title and quit leave by an exception and
        // would skip a later assignment.
        g_systemMenuCursor = chosen;
        switch (chosen) {
            case 0:
                RunOptionMenu(OffsetCell(x, 1), OffsetCell(y, 1));
                break;
            case 1:
                RunLoadMenu(OffsetCell(x, 1), OffsetCell(y, 1));
                break;
            case 2:
                throw CInitHandler();
            // Only 3, the quit entry, can arrive here, since the check above has already returned
            // for everything outside 0 to 3.
            default:
                FadeOutScreen(15);
                StopMusic();
                throw CShutDownHandler();
        }
    }
}
