// CSkillData, CSkillRefNode and CSkillLevelNode: skills, their prerequisites, and the skills a
// character definition learns on its own.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "platform/Record.h"
#include "scenario/DataField.h"
#include "scenario/RefLists.h"

class CChara;
class CMessageWindow;

// One prerequisite: the skill that the reference names, learned to at least this level.
class CSkillRefNode : public CRefValueEntry<CSkillRefNode, CSkillRefList> {
public:
    CDataField requiredSkillLevel{1};

    CDataField& Value() { return requiredSkillLevel; }
};

// A skill that a character learns at a character level, to a skill level.
class CSkillLevelNode : public CSkillRefList {
public:
    CDataField skillLevel{1};
    CDataField learnLevel{1};

    CSkillLevelNode() = default;
    CSkillLevelNode(const CSkillLevelNode&) = default;  // the tail is cloned too

    // Ascending learn level. Equal levels answer -1 (stand before), so that a sort keeps
    // their stored order instead of reversing it.
    int32_t Compare(const CRecord* other) const override;
    CRecord* Clone() const override { return new CSkillLevelNode(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CSkillLevelNode; }
};

class CSkillData : public CNamedRecord {
public:
    CDataField requiredLevel{1};  // character level needed to learn it
    CDataField highestLevel{1};
    CString description;
    uint32_t prerequisiteWord = 0;           // head word of the prerequisite list as stored
    CSkillRefNode* prerequisites = nullptr;  // owned

    explicit CSkillData(const char* name = "");
    CSkillData(const CSkillData& other);  // id 0; the prerequisite list copied whole
    ~CSkillData() override;

    CRecord* Clone() const override { return new CSkillData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CSkillData; }

    // Resolves the prerequisite list of every skill from `first` on.
    static void Resolve(CSkillData* first);

    // Appends the description at `level` to the window, each requirement in the enabled or
    // the disabled colour by whether the character (may be null: it has nothing) meets it.
    // Given by the game world.
    void Describe(CMessageWindow* window, int32_t level, const CChara* chara) const;
};
