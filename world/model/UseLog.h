// The log of item and magic uses: every use leaves a record until the next frame of play clears
// the log, so scripts can ask whether an item or a magic was used, and by whom.
#pragma once

#include "platform/Record.h"

class CChara;
class CItemData;
class CMagicData;

// One use: who used something. The record kinds below say what was used.
class CUseRecord : public CRecord {
public:
    CChara* user = nullptr;  // not owned

    ~CUseRecord() override = default;

    int32_t Compare(const CRecord* other) const override { return 0; }
    CRecord* Clone() const override { return new CUseRecord; }
    CRecord* CreateNext(CDataFile& file) override { return nullptr; }  // never read from a file
    virtual bool IsItem(const CItemData* item) const { return false; }
    virtual bool IsMagic(const CMagicData* magic) const { return false; }
};

class CItemUseRecord : public CUseRecord {
public:
    const CItemData* item = nullptr;  // a record of the scenario database

    CRecord* Clone() const override { return new CItemUseRecord; }
    bool IsItem(const CItemData* wanted) const override { return wanted == item; }
};

class CMagicUseRecord : public CUseRecord {
public:
    const CMagicData* magic = nullptr;  // a record of the scenario database

    CRecord* Clone() const override { return new CMagicUseRecord; }
    bool IsMagic(const CMagicData* wanted) const override { return wanted == magic; }
};

// The uses of this frame, oldest first; null when there are none.
extern CUseRecord* g_useRecords;

// Each appends a record at the end of g_useRecords.
void AddItemUseRecord(CChara* user, const CItemData* item);
void AddMagicUseRecord(CChara* user, const CMagicData* magic);
// The oldest record of that item (or magic) is taken out of the list at `head` and handed out
// through `out`, which the caller deletes (null when there is none); the answer is the list's
// new head.
CUseRecord* TakeItemUseRecord(CUseRecord* head, const CItemData* item, CUseRecord** out);
CUseRecord* TakeMagicUseRecord(CUseRecord* head, const CMagicData* magic, CUseRecord** out);
// Deletes the whole log.
void ClearUseRecords();
// Deletes every record of that user (a character that goes away leaves no record behind).
void RemoveUseRecords(const CChara* user);
