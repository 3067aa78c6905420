// CGroupData and CGroupRelationNode: stored forms, copies and the list-wide resolve.
#include "scenario/GroupData.h"

#include "platform/DataFile.h"
#include "scenario/OwnedList.h"

// Reads, writes and copies a group with its owned list of relations to other groups. A copy
// duplicates that list, so the two groups can be deleted independently. Resolve goes through all
// groups in a separate pass and skips those without relations.
CGroupData::CGroupData(const char* name) : CNamedRecord(name) {}

CGroupData::CGroupData(const CGroupData& other)
    : CNamedRecord(other),
      relationWord(other.relationWord),
      relations(CloneOwned(other.relations)) {}

CGroupData::~CGroupData() {
    delete relations;
}

bool CGroupData::Load(CDataFile& file) {
    bool ok = CNamedRecord::Load(file) && file.Read32(relationWord) &&
              LoadOwned(relationWord, relations, file);
    if (!ok) follows = false;
    return ok;
}

bool CGroupData::Save(CDataFile& file) {
    // The list follows the name record directly; relationWord itself is not passed on.
    return CNamedRecord::Save(file) && SaveOwned(relations, file);
}

void CGroupData::Resolve(CGroupData* first) {
    for (CGroupData* group = first; group; group = static_cast<CGroupData*>(group->next))
        if (group->relations) group->relations->Resolve();
}
