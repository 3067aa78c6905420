// CMagicData and its kind classes, the old summon layout, and CMagicLevel: the magic list.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "platform/Record.h"
#include "scenario/DataField.h"
#include "scenario/RefLists.h"

class CChara;
class CDisorderLink;
class CMessageWindow;
class CSkillRefNode;

// The version of the scenario data file being read; set by the root before its lists.
extern uint32_t g_dataVersion;

// Files up to this version store summon magic in the old layout (the rest of the list
// nested after the base part).
constexpr uint32_t kLastOldSummonVersion = 202;

// A magic that a character definition learns on reaching a level.
class CMagicLevel : public CRefValueEntry<CMagicLevel, CMagicRefList> {
public:
    CDataField learnLevel{1};

    CDataField& Value() { return learnLevel; }
    // 1 when this entry's learn level is greater, otherwise -1.
    int32_t Compare(const CRecord* other) const override;
};

// Kind 0, a plain magic, and the base of every kind. The kind word is stored before the
// record and read by ReadMagicRecord, not by Load.
class CMagicData : public CNamedRecord {
public:
    static constexpr int32_t kPlain = 0;
    static constexpr int32_t kAreaAttack = 1;
    static constexpr int32_t kSingleAttack = 2;
    static constexpr int32_t kAreaHeal = 3;
    static constexpr int32_t kSingleHeal = 4;
    static constexpr int32_t kSummon = 5;
    static constexpr int32_t kKindCount = 6;

    CDataField lifeCost;
    CDataField magicCost;
    CDataField requiredLevel{1};
    CDataRef attribute;
    CString castSound{".wav"};
    CString effectSound{".wav"};
    CDataField screenEffect;  // kept as stored
    CDataField trailBlend;
    CString description;
    uint32_t prerequisiteWord = 0;
    CSkillRefNode* prerequisites = nullptr;  // owned

    CDataField kind{kPlain};  // not stored with the record

    explicit CMagicData(const char* name = "");
    CMagicData(const CMagicData& other);  // id 0; the base fields, the list copied whole
    ~CMagicData() override;

    CRecord* Clone() const override { return new CMagicData(*this); }
    bool Load(CDataFile& file) override;  // the base part (after the kind word)
    bool Save(CDataFile& file) override;  // the kind word, the base part, the kind's part
    CRecord* CreateNext(CDataFile& file) override;

    // The two halves of the stored form, for writers of the old summon layout: the base
    // part (presence word to prerequisites) and the kind's own part.
    bool SaveBasePart(CDataFile& file);
    virtual bool SaveOwnPart(CDataFile& file);

    // A new record of `kind`'s class carrying this record's base fields, the rest at the
    // kind's defaults; null for a kind outside 0-5.
    virtual CMagicData* CreateByKind(int32_t kind) const;
    // Behaviour given by the game world (bodies of their own).
    virtual void Describe(CMessageWindow* window, CChara* chara, int level, float power);
    virtual int Execute(int windowX, int windowY, CChara* caster, int level, float power,
                        bool free);
    // Resolves this record's references; each kind resolves its own first. ResolveList
    // walks a whole list in a loop.
    virtual void Resolve();
    static void ResolveList(CRecord* first);

protected:
    bool LoadBasePart(CDataFile& file);
};

// Reads a kind word and answers a new, unloaded record of that kind; null when the word
// cannot be read or names no kind.
CMagicData* ReadMagicRecord(CDataFile& file);

// The disorder entries shared by the attack kinds (and, below, the heal kinds).
class CAttackMagicData : public CMagicData {
public:
    uint32_t disorderWord = 0;
    CDisorderLink* disorders = nullptr;  // owned

    ~CAttackMagicData() override;
    bool Load(CDataFile& file) override;
    bool SaveOwnPart(CDataFile& file) override;
    CMagicData* CreateByKind(int32_t kind) const override;  // area <-> single keeps the part
    void Describe(CMessageWindow* window, CChara* chara, int level, float power) override;
    void Resolve() override;

protected:
    explicit CAttackMagicData(const CMagicData& base) : CMagicData(base) {}
    CAttackMagicData(const CAttackMagicData& other);
};

class CHealMagicData : public CMagicData {
public:
    uint32_t disorderWord = 0;
    CDisorderLink* disorders = nullptr;  // owned

    ~CHealMagicData() override;
    bool Load(CDataFile& file) override;
    bool SaveOwnPart(CDataFile& file) override;
    CMagicData* CreateByKind(int32_t kind) const override;  // area <-> single keeps the part
    void Describe(CMessageWindow* window, CChara* chara, int level, float power) override;
    void Resolve() override;

protected:
    explicit CHealMagicData(const CMagicData& base) : CMagicData(base) {}
    CHealMagicData(const CHealMagicData& other);
};

// The area values shared in shape by area attack and area heal.
struct CAreaMagicPart {
    static constexpr uint32_t kDefaultColor = 0x00FFFFFF;  // white

    CDataField powerRate{100};
    CDataField minRange;
    CDataField maxRange{10};
    CDataField rangeFactor;
    CDataField spreadAngle{360};
    CDataField target;  // 0: foes (attack) or friends (heal) only; else everyone
    CDataField effectPattern;
    uint32_t effectColor1 = kDefaultColor;
    uint32_t effectColor2 = kDefaultColor;

    bool Load(CDataFile& file);
    bool Save(CDataFile& file) const;
};

// The single-target values shared in shape by single attack and single heal.
struct CSingleMagicPart {
    static constexpr uint32_t kDefaultColor = 0x00FFFFFF;  // white

    CDataField powerRate{100};
    CDataField minRange;
    CDataField maxRange{10};
    CDataField rangeFactor;
    CDataField special;      // attack: 1 absorbs life, 2 magic gauge; kept as stored
    CDataValue specialRate;  // f32 percent
    CDataField effectPattern;
    uint32_t effectColor1 = kDefaultColor;
    uint32_t effectColor2 = kDefaultColor;

    bool Load(CDataFile& file);
    bool Save(CDataFile& file) const;
};

class CAreaAttackMagicData : public CAttackMagicData {
public:
    CAreaMagicPart area;

    explicit CAreaAttackMagicData(const CMagicData& base);
    explicit CAreaAttackMagicData(const CAttackMagicData& attack);
    CAreaAttackMagicData(const CAreaAttackMagicData&) = default;

    CRecord* Clone() const override { return new CAreaAttackMagicData(*this); }
    bool Load(CDataFile& file) override;
    bool SaveOwnPart(CDataFile& file) override;
    void Describe(CMessageWindow* window, CChara* chara, int level, float power) override;
    int Execute(int windowX, int windowY, CChara* caster, int level, float power,
                bool free) override;
};

class CSingleAttackMagicData : public CAttackMagicData {
public:
    CSingleMagicPart single;

    explicit CSingleAttackMagicData(const CMagicData& base);
    explicit CSingleAttackMagicData(const CAttackMagicData& attack);
    CSingleAttackMagicData(const CSingleAttackMagicData&) = default;

    CRecord* Clone() const override { return new CSingleAttackMagicData(*this); }
    bool Load(CDataFile& file) override;
    bool SaveOwnPart(CDataFile& file) override;
    void Describe(CMessageWindow* window, CChara* chara, int level, float power) override;
    int Execute(int windowX, int windowY, CChara* caster, int level, float power,
                bool free) override;
};

class CAreaHealMagicData : public CHealMagicData {
public:
    CAreaMagicPart area;

    explicit CAreaHealMagicData(const CMagicData& base);
    explicit CAreaHealMagicData(const CHealMagicData& heal);
    CAreaHealMagicData(const CAreaHealMagicData&) = default;

    CRecord* Clone() const override { return new CAreaHealMagicData(*this); }
    bool Load(CDataFile& file) override;
    bool SaveOwnPart(CDataFile& file) override;
    void Describe(CMessageWindow* window, CChara* chara, int level, float power) override;
    int Execute(int windowX, int windowY, CChara* caster, int level, float power,
                bool free) override;
};

class CSingleHealMagicData : public CHealMagicData {
public:
    CSingleMagicPart single;

    explicit CSingleHealMagicData(const CMagicData& base);
    explicit CSingleHealMagicData(const CHealMagicData& heal);
    CSingleHealMagicData(const CSingleHealMagicData&) = default;

    CRecord* Clone() const override { return new CSingleHealMagicData(*this); }
    bool Load(CDataFile& file) override;
    bool SaveOwnPart(CDataFile& file) override;
    void Describe(CMessageWindow* window, CChara* chara, int level, float power) override;
    int Execute(int windowX, int windowY, CChara* caster, int level, float power,
                bool free) override;
};

class CSummonMagicData : public CMagicData {
public:
    static constexpr uint32_t kDefaultColor = 0x00FFFFFF;  // white
    // Old-layout summons nest the rest of the list once per summon; deeper nesting than
    // this is taken for a damaged file instead of being followed down the stack.
    static constexpr int kMaxOldLayoutDepth = 32;

    CDataRef character;  // a character definition
    CDataField levelFactor{100};
    CDataField lifetime{60};
    CDataField effectPattern;
    uint32_t effectColor1 = kDefaultColor;
    uint32_t effectColor2 = kDefaultColor;

    explicit CSummonMagicData(const CMagicData& base);
    CSummonMagicData(const CSummonMagicData&) = default;

    CRecord* Clone() const override { return new CSummonMagicData(*this); }
    bool Load(CDataFile& file) override;
    bool SaveOwnPart(CDataFile& file) override;
    void Describe(CMessageWindow* window, CChara* chara, int level, float power) override;
    int Execute(int windowX, int windowY, CChara* caster, int level, float power,
                bool free) override;
    void Resolve() override;
};
