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

// Of the map list's characters other than `self` that lie within `within` of it (the distance
// of CChara::GetDistance; with `below`, strictly nearer than that) and that `accept` takes, the
// nearest; among equally near ones the first of the list. Null when there is none.
using CharaFilter = bool (*)(const CChara* self, const CChara* other);
CChara* FindNearestMapChara(const CChara* self, double within, bool below, CharaFilter accept);

// Asks early for what a search around the character reads first: stage 0 the blocks of the
// nearest cells, 1 the characters filed there.
void PrefetchCharaGridAround(const CChara* chara, int stage);

// Asks early for the block that files the character, which a walk compares with where it
// stands.
void PrefetchCharaGridEntry(const CChara* chara);

// Every filed character is on the map list, filed once, where it stands and under its key.
bool CharaGridIsConsistent();
