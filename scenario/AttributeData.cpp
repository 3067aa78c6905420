// CAttributeData and CAttributeRelation: stored forms, copies and the list-wide resolve.
#include "scenario/AttributeData.h"

#include "platform/DataFile.h"
#include "scenario/OwnedList.h"

// Reads, writes and copies one attribute with the relation list it owns. Copies get their own
// relation list, so each destructor deletes a separate one. Resolve is a separate pass over a
// whole list of attributes, entering each relation list at its head.
CAttributeData::CAttributeData(const char* name) : CNamedRecord(name) {}

CAttributeData::CAttributeData(const CAttributeData& other)
    : CNamedRecord(other),
      color(other.color),
      relationWord(other.relationWord),
      relations(CloneOwned(other.relations)) {}

CAttributeData::~CAttributeData() {
    delete relations;
}

bool CAttributeData::Load(CDataFile& file) {
    const bool ok = CNamedRecord::Load(file) && file.Read32(color) && file.Read32(relationWord) &&
                    LoadOwned(relationWord, relations, file);
    if (!ok) follows = false;
    return ok;
}

bool CAttributeData::Save(CDataFile& file) {
    // relationWord is not written; SaveOwned works from the list alone.
    return CNamedRecord::Save(file) && file.Write32(color) && SaveOwned(relations, file);
}

void CAttributeData::Resolve(CAttributeData* first) {
    for (CAttributeData* a = first; a; a = static_cast<CAttributeData*>(a->next))
        if (a->relations) a->relations->Resolve();
}
