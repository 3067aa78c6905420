// The characters of g_mapCharas filed by the cell they stand on, so that "the nearest one
// within this distance" reads only the cells within it. The map list keeps the grid: every
// character on the list is filed once, under the key of its first node, by its x, y.
#pragma once

#include <cstdint>

class CChara;

// The character joins the grid (its first key is set), leaves it, or may have changed its x, y
// or its first key. A change of the current map's size files everyone anew.
void FileInCharaGrid(CChara* chara);
void UnfileFromCharaGrid(CChara* chara);
void RefileInCharaGrid(CChara* chara);
// The character's group or summoner changed: it, and the creatures down its chain of summons,
// which take their side from it, are filed by their sides anew.
void RefileSidesInCharaGrid(CChara* chara);

// Of the map list's characters other than `self` that lie within `within` of it (the distance
// of CChara::GetDistance; with `below`, strictly nearer than that), whose side (their root
// summoner's group's, CGroup::Side) is one of `sides` and that `accept` takes, the nearest;
// among equally near ones the first of the list. Null when there is none. `accept` is never
// asked about a character of another side, so it must take none.
using CharaFilter = bool (*)(const CChara* self, const CChara* other);
CChara* FindNearestMapChara(const CChara* self, double within, bool below, uint32_t sides,
                            CharaFilter accept);

// Asks early for what a search around the character reads first: stage 0 the blocks of the
// nearest cells, 1 the characters filed there; nothing where it can find no foe.
void PrefetchCharaGridAround(const CChara* chara, int stage);

// Asks early for the block that files the character, which a walk compares with where it
// stands.
void PrefetchCharaGridEntry(const CChara* chara);

// Every filed character is on the map list, filed once, where it stands, under its key and by
// its side; every block says the sides it holds, and the grid those of the whole map.
bool CharaGridIsConsistent();
