// CItemData and its kind classes, their effect entries and CItemCount: the item list.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "platform/Record.h"
#include "scenario/DataField.h"
#include "scenario/RefLists.h"

class CAttributeData;
class CChara;
class CDisorderData;
class CDisorderLink;
class CMessageWindow;
class CSkillRefNode;

// One special effect of a weapon, armour or ammunition: a type, an f32 amount and the
// attribute or disorder that some types name.
class CItemEffect : public CRecord {
public:
    CDataField type;
    CDataValue value;  // f32
    CDataRef reference;

    CItemEffect() = default;
    CItemEffect(const CItemEffect&) = default;  // this record alone

    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;

    // Resolves the reference of every entry from `first` on: against the attribute list
    // for `attributeType`, the disorder list for `disorderType`; other types stay unresolved.
    static void ResolveList(CItemEffect* first, int32_t attributeType, int32_t disorderType);
};

class CWeaponEffect : public CItemEffect {
public:
    static constexpr int32_t kAttribute = 4;
    static constexpr int32_t kDisorder = 5;
    CRecord* Clone() const override { return new CWeaponEffect(*this); }
    CRecord* CreateNext(CDataFile&) override { return new CWeaponEffect; }
};

class CArmorEffect : public CItemEffect {
public:
    static constexpr int32_t kAttribute = 4;
    static constexpr int32_t kDisorder = 5;
    CRecord* Clone() const override { return new CArmorEffect(*this); }
    CRecord* CreateNext(CDataFile&) override { return new CArmorEffect; }
};

class CAmmoEffect : public CItemEffect {
public:
    static constexpr int32_t kAttribute = 0;
    static constexpr int32_t kDisorder = 1;
    CRecord* Clone() const override { return new CAmmoEffect(*this); }
    CRecord* CreateNext(CDataFile&) override { return new CAmmoEffect; }
};

// An item with a quantity: a character definition's initial items. The reserved word is
// kept as stored; the drop list reads it as the f32 drop chance in percent.
class CItemCount : public CItemRefList {
public:
    CDataField quantity{1};
    CDataValue reserved;

    CItemCount() = default;
    CItemCount(const CItemCount&) = default;  // the tail is cloned too

    CRecord* Clone() const override { return new CItemCount(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CItemCount; }
};

// Use results: bit 0 the use took place (the menu closes), bit 1 one item is used up.
constexpr int kUseTookPlace = 1;
constexpr int kUseConsumed = 2;

// Kind 0, a plain item, and the base of every kind. The kind word is stored before the
// record and read by ReadItemRecord, not by Load.
class CItemData : public CNamedRecord {
public:
    static constexpr int32_t kPlain = 0;
    static constexpr int32_t kWeapon = 1;
    static constexpr int32_t kArmor = 2;
    static constexpr int32_t kAmmo = 3;
    static constexpr int32_t kMedicine = 4;
    static constexpr int32_t kMagicBook = 5;
    static constexpr int32_t kSkillBook = 6;
    static constexpr int32_t kCharm = 7;
    static constexpr int32_t kKindCount = 8;
    static constexpr uint32_t kLargePicture = 2;  // picture size: 128 x 128; 0 none; else 64

    uint32_t pictureX = 0;
    uint32_t pictureY = 0;
    uint32_t pictureSize = 0;
    CDataField price;
    CDataField size;  // capacity units one item takes (its weight)
    CDataField requiredLevel{1};
    CString useSound{".wav"};
    CString description;
    uint32_t classWord = 0;
    CItemClassList* classes = nullptr;  // owned
    uint32_t prerequisiteWord = 0;
    CSkillRefNode* prerequisites = nullptr;  // owned

    // Not stored with the record.
    CDataField kind{kPlain};
    uint8_t noDiscard = 0;  // set while resolving from the item's classes
    uint8_t noSale = 0;
    uint8_t noTransfer = 0;

    explicit CItemData(const char* name = "");
    CItemData(const CItemData& other);  // id 0; the base fields, lists copied whole
    ~CItemData() override;

    CRecord* Clone() const override { return new CItemData(*this); }
    bool Load(CDataFile& file) override;  // the base part (after the kind word)
    bool Save(CDataFile& file) override;  // the kind word, then the base part
    CRecord* CreateNext(CDataFile& file) override;

    // A new record of `kind`'s class carrying this record's base fields, the rest at the
    // kind's defaults; null for a kind outside 0-7.
    virtual CItemData* CreateByKind(int32_t kind) const;
    virtual bool IsEquipment() const { return false; }
    virtual bool IsAmmunition() const { return false; }
    // Behaviour given by the game world (bodies of their own).
    virtual void Describe(CMessageWindow* window, CChara* chara);
    virtual int Use(int windowX, int windowY, CChara* user);
    virtual void ApplyEquipStatus(CChara* wearer);
    virtual void EquipPerFrame(CChara* wearer);
    // Resolves this record's references and sets its restriction flags; each kind
    // resolves its own references first. ResolveList walks a whole list in a loop.
    virtual void Resolve();
    static void ResolveList(CRecord* first);

    // Sets `window` up at cell (x, y), 8 x 8 cells, translucent, and shows the item's picture
    // from the item sheet in it: a large one filling the window, a small one centred. An item
    // without picture shows nothing and answers false. Given by the game world.
    bool DrawPicture(CMessageWindow& window, int32_t x, int32_t y) const;
};

// Reads a kind word and answers a new, unloaded record of that kind; null when the word
// cannot be read or names no kind.
CItemData* ReadItemRecord(CDataFile& file);

// The equipment part shared by weapons and armour.
class CEquipItemData : public CItemData {
public:
    uint32_t onePlace = 0;  // non-zero: any one free slot of a listed place; 0: all at once
    uint32_t placeWord = 0;
    CItemEquipPlaceList* places = nullptr;  // owned

    explicit CEquipItemData(const CItemData& base);
    CEquipItemData(const CEquipItemData& other);  // base and equipment part
    ~CEquipItemData() override;

    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CItemData* CreateByKind(int32_t kind) const override;  // weapon <-> armour keeps the part
    bool IsEquipment() const override { return true; }
    int Use(int windowX, int windowY, CChara* user) override;
    // The line of the places the item takes, coloured by whether `chara` has slots for them.
    void DescribePlaces(CMessageWindow* window, CChara* chara);
    virtual float GetResistance(CAttributeData* attribute);
    virtual float GetDisorderBlock(CDisorderData* disorder);
    virtual float GetReflectRate();
    virtual int32_t GetCorrection();
    void Resolve() override;
};

class CWeaponData : public CEquipItemData {
public:
    CDataField attack;
    CDataField magicAttack;
    CDataField apCapacity;
    CDataField hitRate{100};
    CDataField criticalRate{5};
    CDataField ranged;
    CDataField minRange;
    CDataField maxRange;
    CDataRef ammoClass;  // an item class
    uint32_t effectWord = 0;
    CWeaponEffect* effects = nullptr;  // owned

    explicit CWeaponData(const CItemData& base);
    explicit CWeaponData(const CEquipItemData& equipment);
    CWeaponData(const CWeaponData& other);
    ~CWeaponData() override;

    CRecord* Clone() const override { return new CWeaponData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    void Describe(CMessageWindow* window, CChara* chara) override;
    void ApplyEquipStatus(CChara* wearer) override;
    void EquipPerFrame(CChara* wearer) override;
    void Resolve() override;
};

class CArmorData : public CEquipItemData {
public:
    CDataField defense;
    CDataField magicDefense;
    CDataField apCapacity;
    uint32_t effectWord = 0;
    CArmorEffect* effects = nullptr;  // owned

    explicit CArmorData(const CItemData& base);
    explicit CArmorData(const CEquipItemData& equipment);
    CArmorData(const CArmorData& other);
    ~CArmorData() override;

    CRecord* Clone() const override { return new CArmorData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    void Describe(CMessageWindow* window, CChara* chara) override;
    void ApplyEquipStatus(CChara* wearer) override;
    void EquipPerFrame(CChara* wearer) override;
    // The sums over the armour's effect entries.
    float GetResistance(CAttributeData* attribute) override;
    float GetDisorderBlock(CDisorderData* disorder) override;
    float GetReflectRate() override;
    int32_t GetCorrection() override;
    void Resolve() override;
};

class CAmmoData : public CItemData {
public:
    CDataField attack;
    CDataField range;
    CDataField consumed{1};
    uint32_t effectWord = 0;
    CAmmoEffect* effects = nullptr;  // owned

    explicit CAmmoData(const CItemData& base);
    CAmmoData(const CAmmoData& other);
    ~CAmmoData() override;

    CRecord* Clone() const override { return new CAmmoData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    bool IsAmmunition() const override { return true; }
    void Describe(CMessageWindow* window, CChara* chara) override;
    int Use(int windowX, int windowY, CChara* user) override;
    void ApplyEquipStatus(CChara* wearer) override;
    void Resolve() override;
};

class CMedicineData : public CItemData {
public:
    static constexpr uint32_t kDefaultColor = 0x00FFFFFF;  // white

    CDataField lifeAmount;
    CDataField magicAmount;
    CDataField percent;
    CDataField revive;
    CDataField consumed{1};
    CDataField effectPattern;
    uint32_t effectColor1 = kDefaultColor;
    uint32_t effectColor2 = kDefaultColor;
    uint32_t disorderWord = 0;
    CDisorderLink* disorders = nullptr;  // owned

    explicit CMedicineData(const CItemData& base);
    CMedicineData(const CMedicineData& other);
    ~CMedicineData() override;

    CRecord* Clone() const override { return new CMedicineData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    void Describe(CMessageWindow* window, CChara* chara) override;
    int Use(int windowX, int windowY, CChara* user) override;
    void Resolve() override;
};

class CMagicBookData : public CItemData {
public:
    CDataRef magic;
    CDataField consumed;

    explicit CMagicBookData(const CItemData& base);
    CMagicBookData(const CMagicBookData&) = default;

    CRecord* Clone() const override { return new CMagicBookData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    void Describe(CMessageWindow* window, CChara* chara) override;
    int Use(int windowX, int windowY, CChara* user) override;
    void Resolve() override;
};

// Skill books and charms store the same shape, a reference and three values, through one
// Load and one Save.
class CSkillBookData : public CItemData {
public:
    CDataRef skill;
    CDataField skillLevel{1};
    CDataField skipLower;  // non-zero: teaches the level without the lower ones
    CDataField consumed;

    explicit CSkillBookData(const CItemData& base);
    CSkillBookData(const CSkillBookData&) = default;

    CRecord* Clone() const override { return new CSkillBookData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    void Describe(CMessageWindow* window, CChara* chara) override;
    int Use(int windowX, int windowY, CChara* user) override;
    void Resolve() override;
};

class CCharmData : public CItemData {
public:
    CDataRef magic;
    CDataField magicLevel{1};
    CDataField power;
    CDataField consumed{1};

    explicit CCharmData(const CItemData& base);
    CCharmData(const CCharmData&) = default;

    CRecord* Clone() const override { return new CCharmData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    void Describe(CMessageWindow* window, CChara* chara) override;
    int Use(int windowX, int windowY, CChara* user) override;
    void Resolve() override;
};
