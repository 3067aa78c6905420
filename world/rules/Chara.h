// CChara: a character of the game. So far the part the map needs: its place on the map, the
// links into the lists of the parts it stands on, and the relations that decide who may share
// a place with it.
#pragma once

#include <cstdint>

#include "world/map/Map.h"
#include "world/rules/Serializable.h"

class CParty;

class CChara : public CMapPart, public CSerializable {
public:
    // CMapPart as a character uses it: x, y the cell it stands on (-1, -1 until placed), gap 0,
    // height its figure height, dir its facing 0-3, effect its drawing bits.
    int32_t z = 0;            // the height it stands at: the top of its place
    CParty* party = nullptr;  // not owned; null without party
    // Link references: the address of the list link that points at this character's node
    // (a part's list head or the `next` of the node before), null when not linked. `cell` is
    // where it stands, `leftCell` the place it is leaving during a step.
    CRecord** cell = nullptr;
    CRecord** leftCell = nullptr;
    CChara* summoner = nullptr;  // the character that summoned this one, not owned
    int32_t marks = 0;           // draw marks of this frame: 1 red, 2 blue

    CChara();
    ~CChara() override = default;

    // A new character with this one's map-part fields.
    CRecord* Clone() const override;
    // The stored form of a character; for now its map-part fields.
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;

    // Stands in the list at `link` (null: nowhere): the place it stood becomes the place it
    // leaves, and a new node for it heads that list.
    void LinkToCell(CRecord** link);
    // Every reference of this character equal to `old` becomes `replacement`.
    void ReplaceCellLink(CRecord** old, CRecord** replacement);
    // Bit 2: off the place it leaves; bit 1: off the place it stands on.
    void RemoveFromMap(int bits);

    // Draws the character while the map pass draws the part at (x, y) whose top is z.
    void DrawInCell(int x, int y, int z, int sx, int sy, int d, int effectLow) {}

private:
    explicit CChara(const CMapPart& part);
    // Takes this character's node out of the list at `ref` and clears the reference.
    void Unlink(CRecord**& ref);
};
