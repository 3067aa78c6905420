// CGroupData and CGroupRelationNode: the groups and their default relations to other groups.
#pragma once

#include <cstdint>

#include "platform/Record.h"
#include "scenario/DataField.h"
#include "scenario/RefLists.h"

// One default relation towards the group that the reference names.
class CGroupRelationNode : public CRefValueEntry<CGroupRelationNode, CGroupRefList> {
public:
    static constexpr int32_t kFriendly = 0;
    static constexpr int32_t kNeutral = 1;
    static constexpr int32_t kHostile = 2;

    CDataField relation{kNeutral};

    CDataField& Value() { return relation; }
};

// A side that characters belong to.
class CGroupData : public CNamedRecord {
public:
    uint32_t relationWord = 0;                // head word of the relation list as stored
    CGroupRelationNode* relations = nullptr;  // owned; kept in stored order

    explicit CGroupData(const char* name = "");
    CGroupData(const CGroupData& other);  // id 0; the relation list copied whole
    ~CGroupData() override;

    CRecord* Clone() const override { return new CGroupData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CGroupData; }

    // Resolves the relation list of every group from `first` on.
    static void Resolve(CGroupData* first);
};
