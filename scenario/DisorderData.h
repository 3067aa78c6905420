// CDisorderData with its effects and ending conditions, and CDisorderLink: status conditions
// and the entries through which items and magic inflict or cure them.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "platform/Record.h"
#include "scenario/DataField.h"
#include "scenario/RefLists.h"
#include "scenario/ScenarioTexts.h"

// What a disorder does while it lasts: a type (0-11; others do nothing and are kept as
// stored) and an f32 amount.
class CDisorderEffect : public CRecord {
public:
    CDataField type;
    CDataValue value;  // f32

    CDisorderEffect() = default;
    CDisorderEffect(const CDisorderEffect&) = default;  // this record alone

    CRecord* Clone() const override { return new CDisorderEffect(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CDisorderEffect; }
};

// When a disorder ends: type 0 duration in seconds, 1 damage total, 2 damage of the
// referenced attribute; other types are kept as stored for their users.
class CDisorderParam : public CRecord {
public:
    static constexpr int32_t kDuration = 0;
    static constexpr int32_t kDamage = 1;
    static constexpr int32_t kAttribute = 2;

    CDataField type;
    CDataField value;
    CDataRef reference;  // an attribute; resolved whatever the type

    CDisorderParam() = default;
    CDisorderParam(const CDisorderParam&) = default;  // this record alone

    CRecord* Clone() const override { return new CDisorderParam(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CDisorderParam; }
};

// A disorder inflicted (positive chance, percent) or cured (negative chance) by an item or
// magic.
class CDisorderLink : public CRefValueEntry<CDisorderLink, CDisorderRefList> {
public:
    CDataField chance{100};

    CDataField& Value() { return chance; }
};

class CDisorderData : public CNamedRecord {
public:
    static constexpr uint32_t kDefaultColor = 0x00FFFFFF;              // white
    static constexpr const char* kDefaultMarker = kDefaultDisorderMarker;

    CString marker{kDefaultMarker};  // floats over an afflicted character
    uint32_t color = kDefaultColor;  // of the name and the marker
    uint32_t effectWord = 0;
    CDisorderEffect* effects = nullptr;  // owned
    uint32_t conditionWord = 0;
    CDisorderParam* conditions = nullptr;  // owned
    // 0: characters with a listed attribute cannot get the disorder; otherwise only they can.
    uint32_t attributeMode = 0;
    uint32_t attributeWord = 0;
    CAttributeRefList* attributes = nullptr;  // owned

    explicit CDisorderData(const char* name = "");
    CDisorderData(const CDisorderData& other);  // id 0; every list copied whole
    ~CDisorderData() override;

    CRecord* Clone() const override { return new CDisorderData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CDisorderData; }

    // Resolves, for every disorder from `first` on, its attribute list and the reference of
    // every condition against the attribute list.
    static void Resolve(CDisorderData* first);
};
