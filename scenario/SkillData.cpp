// CSkillData, CSkillRefNode and CSkillLevelNode: stored forms, order, copies and resolve.
#include "scenario/SkillData.h"

#include "platform/DataFile.h"
#include "scenario/OwnedList.h"

// Loads, saves, copies and resolves skills, each owning a chain of references to the skills it
// requires, and the nodes for skills learned by level. Fields are read in the order they are
// saved, and a failed read clears `follows` to end the chain. Resolve runs after loading, when the
// target skills exist.
int32_t CSkillLevelNode::Compare(const CRecord* other) const {
    const auto* o = static_cast<const CSkillLevelNode*>(other);
    return learnLevel.value > o->learnLevel.value ? 1 : -1;
}

bool CSkillLevelNode::Load(CDataFile& file) {
    const bool ok = CRecordRef::Load(file) && skillLevel.Load(file) && learnLevel.Load(file);
    if (!ok) follows = false;
    return ok;
}

bool CSkillLevelNode::Save(CDataFile& file) {
    return CRecordRef::Save(file) && skillLevel.Save(file) && learnLevel.Save(file);
}

CSkillData::CSkillData(const char* name) : CNamedRecord(name) {}

// The prerequisite chain is cloned, not shared, because each CSkillData deletes its own.
CSkillData::CSkillData(const CSkillData& other)
    : CNamedRecord(other),
      requiredLevel(other.requiredLevel),
      highestLevel(other.highestLevel),
      description(other.description),
      prerequisiteWord(other.prerequisiteWord),
      prerequisites(CloneOwned(other.prerequisites)) {}

CSkillData::~CSkillData() {
    delete prerequisites;
}

bool CSkillData::Load(CDataFile& file) {
    // The order matters: prerequisiteWord must be read before LoadOwned receives it, and && stops
    // at the first failed read.
    const bool ok = CNamedRecord::Load(file) && requiredLevel.Load(file) &&
                    highestLevel.Load(file) && description.Load(file) &&
                    file.Read32(prerequisiteWord) &&
                    LoadOwned(prerequisiteWord, prerequisites, file);
    if (!ok) follows = false;
    return ok;
}

bool CSkillData::Save(CDataFile& file) {
    return CNamedRecord::Save(file) && requiredLevel.Save(file) && highestLevel.Save(file) &&
           description.Save(file) && SaveOwned(prerequisites, file);
}

// A null `first` is an empty list and does nothing.
void CSkillData::Resolve(CSkillData* first) {
    for (CSkillData* skill = first; skill; skill = static_cast<CSkillData*>(skill->next))
        if (skill->prerequisites) skill->prerequisites->Resolve();
}
