// CGroup: a faction of the running game. Every new game makes one from each group record of
// the scenario, so that scripts can change the relations during play and saves carry them.
#pragma once

#include <cstdint>

#include "scenario/GroupData.h"
#include "world/model/CharaList.h"
#include "world/model/Serializable.h"

// The sides that the map's grid summarises who stands where by: a group stands for the side of
// its record's id modulo kSideCount, so the groups of one record share a side, and so may two
// records; a shared side costs a search a closer look, never an answer. A set of sides has bit
// `side` for each; it fits the room a grid block's line has left.
constexpr int32_t kSideCount = 32;
using SideSet = uint32_t;
// Of a character without group, or of a group without record: nobody's foe, since a relation
// entry names a group by its record.
constexpr int32_t kNoSide = -1;
constexpr SideSet SideBit(int32_t side) {
    return side >= 0 ? SideSet{1} << side : 0;
}
// The side of the groups of a record.
inline int32_t RecordSide(const CGroupData* record) {
    return record != nullptr ? int32_t(uint32_t(record->id) % uint32_t(kSideCount)) : kNoSide;
}

class CGroup : public CSerializable {
public:
    CGroupData* record = nullptr;  // not owned; null for a group whose record is missing
    // Owned: this group's view of others, one entry per other group record.
    CGroupRelationNode* relations = nullptr;

    // The record's relations, each other group once (its first entry wins); a null record
    // gives an empty group, which a save reader fills.
    explicit CGroup(CGroupData* record = nullptr);
    ~CGroup() override;
    CGroup(const CGroup&) = delete;
    CGroup& operator=(const CGroup&) = delete;

    // 0 towards itself; the value of the entry for the other's record; 1 without one.
    int32_t RelationTo(const CGroup* other) const;
    // Its record's side; kNoSide without record.
    int32_t Side() const { return RecordSide(record); }
    // The sides of the entries that are hostile: every group this one is hostile to stands for
    // one of them.
    SideSet FoeSides() const;
    // The entry for the other's record takes the value, or a new entry is appended. Nothing
    // for a group without record: no entry could name it.
    void SetRelation(const CGroup* other, int32_t value);

    // The record id, the entries' flag, then per entry its flag, the other record's id and the
    // value. Reading resolves the ids; an entry whose group record is missing is dropped.
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
};

// A node of the group registry, keyed by the group record's id.
class CGroupList : public CObjectRefNode {
public:
    CGroupList() = default;
    CGroupList(int32_t key, CGroup* group);

    CGroup* Group() const { return static_cast<CGroup*>(object); }
    CGroupList* Next() const { return static_cast<CGroupList*>(next); }

    CSerializable* CreateElement() override { return new CGroup; }
    CObjectRefNode* CreateNode() override { return new CGroupList; }
};

// The groups of the running game; the list owns them.
extern CGroupList* g_groups;

// Enters the group under key, in key order (a taken key moves it to the next free one).
// False, the group still the caller's, when no key is left.
bool AddGroup(int32_t key, CGroup* group);
CGroup* FindGroup(int32_t key);
// The key of the node holding the group; 0 for null or a group not in the list.
int32_t GetGroupKey(const CGroup* group);
// Deletes every group, then every node.
void ClearGroups();
// A group for every group record of the scenario whose id is not 0, in list order, under that
// id: the start of a new game.
void InitGroups();
// The script's rule: 1 when both keys are 1 or more and name groups that have their records
// and the value is 0-2; then a's relation to b is set, and b's to a when `both` is non-zero.
// Otherwise 0 and nothing changes.
int32_t SetGroupRelation(int32_t a, int32_t b, int32_t value, int32_t both);

// The group section of a save: a u32 flag, then the keyed nodes. Reading replaces g_groups
// only when the whole section was read; otherwise nothing changes and the answer is false.
bool SaveGroups(CDataFile& file);
bool LoadGroups(CDataFile& file);
