// CMagicEntry: one magic a character has learned; a character's entries stay in name order.
#pragma once

#include "world/rules/CharaNodes.h"

class CMagicData;

class CMagicEntry : public CIntNode {
public:
    CMagicEntry() = default;  // no magic: what a save reader fills
    explicit CMagicEntry(CMagicData* magic);

    CMagicData* Magic() const;
    CMagicEntry* Next() const { return static_cast<CMagicEntry*>(next); }

    // By the magic names, byte by byte as unsigned bytes: -1, 0 or 1.
    int32_t Compare(const CRecord* other) const override;
    CRecord* CreateNext(CDataFile&) override { return new CMagicEntry; }
};
