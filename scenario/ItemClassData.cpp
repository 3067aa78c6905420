// CItemClassData and CEquipPlaceData: stored forms.
#include "scenario/ItemClassData.h"

// Stores item classes as a named record followed by three fields in fixed order, and equipment
// places as the named record alone; a failed load clears follows in both.
bool CItemClassData::Load(CDataFile& file) {
    const bool ok = CNamedRecord::Load(file) && noDiscard.Load(file) && noSale.Load(file) &&
                    noTransfer.Load(file);
    if (!ok) follows = false;
    return ok;
}

bool CItemClassData::Save(CDataFile& file) {
    return CNamedRecord::Save(file) && noDiscard.Save(file) && noSale.Save(file) &&
           noTransfer.Save(file);
}

bool CEquipPlaceData::Load(CDataFile& file) {
    const bool ok = CNamedRecord::Load(file);
    if (!ok) follows = false;
    return ok;
}
