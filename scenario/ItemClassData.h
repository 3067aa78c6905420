// CItemClassData and CEquipPlaceData: item classes and equipment places.
#pragma once

#include "platform/Record.h"
#include "scenario/DataField.h"

// A label that items carry; its three flags restrict what may be done with the items.
class CItemClassData : public CNamedRecord {
public:
    CDataField noDiscard;
    CDataField noSale;
    CDataField noTransfer;

    explicit CItemClassData(const char* name = "") : CNamedRecord(name) {}
    CItemClassData(const CItemClassData&) = default;  // id 0 (the named copy)

    CRecord* Clone() const override { return new CItemClassData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CItemClassData; }
};

// A named equipment slot such as a hand or the head: id and name only.
class CEquipPlaceData : public CNamedRecord {
public:
    explicit CEquipPlaceData(const char* name = "") : CNamedRecord(name) {}
    CEquipPlaceData(const CEquipPlaceData&) = default;

    CRecord* Clone() const override { return new CEquipPlaceData(*this); }
    bool Load(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CEquipPlaceData; }
};
