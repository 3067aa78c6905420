// The world's part of a save slot: the item boxes, the groups, the registered characters, the
// parties, the operated character and the common hotkeys, in that order.
#pragma once

class CDataFile;

bool SaveWorldSections(CDataFile& file);
// Reads into the world a reset left: the saved groups replace the reset's, the operated
// character is the registered one of the stored id (none for 0 or an unknown id). False at the
// first short or refused read; what was read before stays only as whole, linked objects.
bool LoadWorldSections(CDataFile& file);
