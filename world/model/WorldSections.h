// The world's part of a save slot: the item boxes, the groups, the registered characters, the
// parties, the operated character and the common hotkeys, in that order.
#pragma once

#include "world/model/Chara.h"

class CDataFile;

// The ten common hotkeys of the whole game (the character's own are in its record), stored as
// the last of the world's sections.
constexpr int kCommonHotkeyCount = 10;
extern CHotkeySlot g_commonHotkeys[kCommonHotkeyCount];

// Every common slot empty: a new game.
void ClearCommonHotkeys();

bool SaveWorldSections(CDataFile& file);
// Reads into the world a reset left: the saved groups replace the reset's, the operated
// character is the registered one of the stored id (none for 0 or an unknown id). False at the
// first short or refused read; what was read before stays only as whole, linked objects.
bool LoadWorldSections(CDataFile& file);
