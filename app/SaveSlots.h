// The numbered save slots "Local%04d.ks": a whole game state, its header read by the slot list.
#pragma once

#include <cstdint>
#include <string>

class CDataFile;
class CMessageWindow;

// The scenario's slot count, kept to 0..9999 so that every slot has a four-digit name.
int32_t SaveSlotCount();
// "Local%04d.ks" for slot `slot`.
std::string SaveSlotName(int32_t slot);
// Writes every field of a slot from the game state, unscrambled. False at the first refused write.
bool WriteSaveSlot(CDataFile& file);
// Writes slot `slot` in the project folder, scrambled with the scenario key; the old file is
// replaced only when the whole new one was written. False when it was not.
bool SaveSlotFile(int32_t slot);
// The slot lines of the load and save menus and the cancel entry: option value 1 for a slot
// that holds data, 0 for an empty one and the cancel entry.
void ListSaveSlots(CMessageWindow& window);
// Reads every field of an unscrambled slot into the game state a reset left. False when a field
// reads short or the script variables do not fit; what was read stays, for a reset to clear.
bool ReadSaveSlot(CDataFile& file);
// Loads slot `slot`, after the global save was written. Returns when the slot does not open or
// does not unscramble, after its message and before anything changed. Otherwise the game is
// reset and read from the slot: CLoadHandler when all of it was read, and when a field or the
// script variables do not fit, the damaged-file message and CInitHandler.
void LoadSaveSlot(int32_t slot);
