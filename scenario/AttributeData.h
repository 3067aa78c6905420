// CAttributeData and CAttributeRelation: the attributes and their damage percents.
#pragma once

#include <cstdint>

#include "platform/Record.h"
#include "scenario/DataField.h"
#include "scenario/RefLists.h"

// Damage of the owning attribute against a target of the referenced attribute, in percent;
// a negative percent heals.
class CAttributeRelation : public CRefValueEntry<CAttributeRelation, CAttributeRefList> {
public:
    CDataField percent{100};

    CDataField& Value() { return percent; }
};

class CAttributeData : public CNamedRecord {
public:
    static constexpr uint32_t kDefaultColor = 0x00FFFFFF;  // white

    uint32_t color = kDefaultColor;           // 0x00RRGGBB
    uint32_t relationWord = 0;                // head word of the relation list as stored
    CAttributeRelation* relations = nullptr;  // owned

    explicit CAttributeData(const char* name = "");
    CAttributeData(const CAttributeData& other);  // id 0; the relation list copied whole
    ~CAttributeData() override;

    CRecord* Clone() const override { return new CAttributeData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CAttributeData; }

    // Resolves the relation list of every attribute from `first` on.
    static void Resolve(CAttributeData* first);
};
