// CMagicEntry: the learned magic and its order.
#include "world/rules/MagicEntry.h"

#include "scenario/MagicData.h"

CMagicEntry::CMagicEntry(CMagicData* magic) : CIntNode(magic) {}

// The result is null for an entry made by the default constructor.
CMagicData* CMagicEntry::Magic() const {
    return static_cast<CMagicData*>(value);
}

int32_t CMagicEntry::Compare(const CRecord* other) const {
    const CMagicData* a = Magic();
    const CMagicData* b = static_cast<const CMagicEntry*>(other)->Magic();
    // Stands in for the name of a missing magic, so a null is not read through and two such
    // entries compare equal. It must outlive the references below.
    const CString empty;
    const CString& left = a != nullptr ? a->name : empty;
    const CString& right = b != nullptr ? b->name : empty;
    if (left < right) return -1;
    if (right < left) return 1;
    return 0;
}
