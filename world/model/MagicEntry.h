// CMagicEntry: one magic a character has learned; a character's entries stay in name order.
#pragma once

#include "world/model/CharaNodes.h"

class CChara;
class CCharaList;
class CMagicData;
class CMessageWindow;

class CMagicEntry : public CIntNode {
public:
    CMagicEntry() = default;  // no magic: what a save reader fills
    explicit CMagicEntry(CMagicData* magic);

    CMagicData* Magic() const;
    CMagicEntry* Next() const { return static_cast<CMagicEntry*>(next); }

    // By the magic names, byte by byte as unsigned bytes: -1, 0 or 1.
    int32_t Compare(const CRecord* other) const override;
    // One entry as the character record stores it: its next flag, then its magic's id, which is
    // looked up in the scenario's magic list (an id it no longer has leaves no magic).
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CMagicEntry; }

    // The learned magic from `*head` on, entry after entry in a loop, however many were saved.
    // An entry whose magic the scenario no longer has is dropped. Answers false for a cut or
    // damaged list, keeping in `*head` the entries read whole; `*head` is null when none was.
    static bool LoadEntries(CDataFile& file, CMagicEntry** head);
    static bool SaveEntries(CDataFile& file, CMagicEntry* head);

    // The magic's description for the chara in a window at (x, y), until decide or cancel.
    void ShowInfo(int32_t x, int32_t y, CChara* chara) const;
};

// One option line per entry from `first` to the end: the name, then its costs in the enabled
// colour when the chara can pay them, else the disabled colour. Answers the number of lines.
int ListMagicRows(CMagicEntry* first, CMessageWindow* window, const CChara* chara);
// One option per character of the target list, valued with the character: its message name and
// attributes, then its group and how the caster regards it ("自分" for itself). Answers the
// number of rows.
int ListTargetRows(CCharaList* list, CMessageWindow* window, const CChara* caster);
