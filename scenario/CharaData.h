// CCharaData with its graphic sets, frames and equipment looks: the character definitions.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/CString.h"
#include "platform/Record.h"
#include "scenario/DataField.h"
#include "scenario/GrowthParam.h"
#include "scenario/RefLists.h"

class CItemClassData;
class CItemCount;
class CMagicLevel;
class CSkillLevelNode;

// One frame of a motion: how long it stays, the figure's height and where it lies on the
// character sheet for each view direction.
class CCharaGraphic : public CRecord {
public:
    static constexpr int kDirections = 4;
    static constexpr uint32_t kStoredSize = 44;  // presence word and ten words

    uint32_t duration = 0;  // drawing passes
    uint32_t height = 0;    // height units of 10 pixels
    uint32_t large = 0;     // non-zero: 80 wide and 10 x height + 41 high
    uint32_t sheetX[kDirections] = {};
    uint32_t sheetY[kDirections] = {};

    CCharaGraphic() = default;
    CCharaGraphic(const CCharaGraphic&) = default;  // this frame alone

    CRecord* Clone() const override { return new CCharaGraphic(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CCharaGraphic; }
};

// One look: seven motion slots, each a frame count as stored and a frame chain. The count
// is kept as read; the chain is what is there.
class CCharaGraphicSet : public CRecord {
public:
    static constexpr int kSlotCount = 7;

    uint32_t frameCount[kSlotCount] = {};
    CCharaGraphic* frames[kSlotCount] = {};  // owned

    CCharaGraphicSet() = default;
    CCharaGraphicSet(const CCharaGraphicSet& other);  // this set alone, frames copied
    ~CCharaGraphicSet() override;

    CRecord* Clone() const override { return new CCharaGraphicSet(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CCharaGraphicSet; }
};

// An equipment look: the graphic set shown while every listed item class is worn.
class CItemClassEntry : public CRecord {
public:
    CDataField graphicSet;
    uint32_t classWord = 0;
    CItemClassList* classes = nullptr;  // owned

    CItemClassEntry() = default;
    CItemClassEntry(const CItemClassEntry& other);  // this entry alone, classes copied
    ~CItemClassEntry() override;

    CRecord* Clone() const override { return new CItemClassEntry(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CItemClassEntry; }
};

class CCharaData : public CNamedRecord {
public:
    static constexpr uint32_t kDefaultParticleColor = 0x00FF0000;  // red
    static constexpr int kGrowthCount = 13;
    // The growth curves, in stored order.
    enum Growth {
        kExperience,
        kActionGauge,
        kLife,
        kMagicGauge,
        kAttack,
        kDefense,
        kMagicAttack,
        kMagicDefense,
        kWalkSpeed,
        kHitRate,
        kMagicHitRate,
        kExperienceReward,
        kMoneyReward
    };

    uint32_t graphicSetCount = 0;
    CCharaGraphicSet* graphicSets = nullptr;  // owned
    CDataField highestLevel{100};
    CDataField itemCapacity{10};
    CDataField sightRange{10};
    CDataField behaviourType;
    CDataField dashSpeed{200};
    CString attackSound{".wav"};
    CString deathText;
    uint32_t particleColor = kDefaultParticleColor;
    CDataField halfTransparent;  // the draw flag
    CGrowthParam growth[kGrowthCount];
    uint32_t attributeWord = 0;
    CCharaAttributeList* attributes = nullptr;  // owned
    uint32_t placeWord = 0;
    CCharaEquipPlaceList* places = nullptr;  // owned
    uint32_t itemWord = 0;
    CItemCount* items = nullptr;  // owned; also the drop list
    uint32_t skillWord = 0;
    CSkillLevelNode* skills = nullptr;  // owned
    uint32_t magicWord = 0;
    CMagicLevel* magic = nullptr;  // owned
    uint32_t lookWord = 0;
    CItemClassEntry* looks = nullptr;  // owned

    explicit CCharaData(const char* name = "");
    CCharaData(const CCharaData& other);  // id 0; every set and list copied
    ~CCharaData() override;

    CRecord* Clone() const override { return new CCharaData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CCharaData; }

    // Height of the first frame of slot 0 of graphic set `set`; 0 without such a set or
    // frame.
    int32_t GetHeight(int32_t set) const;

    // The graphic set for what a character wears: the first look whose class list holds a
    // resolved class and whose every resolved class is worn; 0 when none matches.
    int32_t ChooseGraphicSet(const std::function<bool(const CItemClassData*)>& isWorn) const;

    // Draws one frame from the character sheet; behaviour given by the game world.
    void DrawGraphic(int sx, int sy, int direction, int mode, int set, int motion, int* frame,
                     int* timer, float alpha) const;

    // Resolves every list of every definition from `first` on.
    static void Resolve(CCharaData* first);
};
