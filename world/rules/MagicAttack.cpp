// The attack kinds: area attack hits everyone hostile (or everyone) in a sector ahead of the
// caster, single attack one chosen hostile character, which may lose life or magic gauge to
// the caster. Their description lines, view centres, trails and damage.
#include <algorithm>
#include <cmath>

#include "platform/Format.h"
#include "platform/Random.h"
#include "scenario/Accessors.h"
#include "scenario/AttributeData.h"
#include "scenario/MagicData.h"
#include "world/WorldTexts.h"
#include "world/rules/Chara.h"
#include "world/rules/CharaList.h"
#include "world/rules/MagicCasting.h"
#include "world/ui/MessageWindow.h"

// The records' vtables name these bodies; the world's link options bring the file in.
extern "C" const int kestu_world_magic_attack = 1;

namespace {

// Collection modes and marks of the attack kinds.
constexpr int32_t kHostile = 2;
constexpr int32_t kEveryone = 1;
constexpr int32_t kAreaMark = 1;
constexpr int32_t kAreaRangeMode = 1;

// Special effects of the single attack.
constexpr int32_t kLifeAbsorb = 1;
constexpr int32_t kMagicAbsorb = 2;
constexpr int32_t kInstantDeath = 3;

class CAreaAttackCasting : public CMagicCasting {
public:
    CAreaAttackCasting(CAreaAttackMagicData& magic, CChara* caster, int32_t level, float power,
                       bool free)
        : CMagicCasting(magic, caster, level, power, free), kind_(magic) {}

protected:
    CCastSetup Setup() const override {
        const CAreaMagicPart& a = kind_.area;
        CCastSetup s;
        s.targeting = CastTargeting::kArea;
        s.relation = a.target.value != 0 ? kEveryone : kHostile;
        s.degrees = float(a.spreadAngle.value);
        s.mark = kAreaMark;
        s.rangeMode = kAreaRangeMode;
        s.minRange = a.minRange.value;
        s.maxRange = a.maxRange.value;
        s.rangeFactor = a.rangeFactor.value;
        s.percentage = a.powerRate.value;
        s.disorders = kind_.disorders;
        return s;
    }
    bool ViewCentre(float* x, float* y, float* z) override {
        AreaViewCentre(float(kind_.area.spreadAngle.value), x, y, z);
        return true;
    }
    void SetUpTrails() override {}
    void Effect() override {}

private:
    CAreaAttackMagicData& kind_;
};

class CSingleAttackCasting : public CMagicCasting {
public:
    CSingleAttackCasting(CSingleAttackMagicData& magic, CChara* caster, int32_t level, float power,
                         bool free)
        : CMagicCasting(magic, caster, level, power, free), kind_(magic) {}

protected:
    CCastSetup Setup() const override {
        const CSingleMagicPart& p = kind_.single;
        CCastSetup s;
        s.targeting = CastTargeting::kSingle;
        s.relation = kHostile;
        s.degrees = 360.0f;
        s.minRange = p.minRange.value;
        s.maxRange = p.maxRange.value;
        s.rangeFactor = p.rangeFactor.value;
        s.percentage = p.powerRate.value;
        s.disorders = kind_.disorders;
        return s;
    }
    CChara* AIChooseTarget() override {
        CCharaList* node = g_targetCharas;
        for (int k = RandomInt(CRecord::Count(g_targetCharas)); k > 0 && node != nullptr; --k)
            node = node->Next();
        return node != nullptr ? node->Chara() : nullptr;
    }
    bool ViewCentre(float* x, float* y, float* z) override {
        line_ = SingleLine(caster_, target_);
        SingleViewCentre(line_, caster_, target_, x, y, z);
        return true;
    }
    void SetUpTrails() override {}
    void Effect() override {}

private:
    CSingleAttackMagicData& kind_;
    CSingleLine line_;
};

}  // namespace

void CAreaAttackMagicData::Describe(CMessageWindow* window, CChara* chara, int level, float power) {
    DescribeMagicHeading(window, *this, GetTermAreaAttack());
    window->SetIndent(2);
    DescribePowerAndRange(window, chara != nullptr, GetTermMagicAttack(), area.powerRate.value,
                          power, area.minRange.value, area.maxRange.value, area.rangeFactor.value);
    DescribeArea(window, area.spreadAngle.value, area.target.value, kMagicFoesText);
    CAttackMagicData::Describe(window, chara, level, power);
    window->SetIndent(0);
    CMagicData::Describe(window, chara, level, power);
}

int CAreaAttackMagicData::Execute(int windowX, int windowY, CChara* caster, int level, float power,
                                  bool free) {
    return CAreaAttackCasting(*this, caster, level, power, free).Run(windowX, windowY);
}

void CSingleAttackMagicData::Describe(CMessageWindow* window, CChara* chara, int level,
                                      float power) {
    DescribeMagicHeading(window, *this, GetTermSingleAttack());
    window->SetIndent(2);
    DescribePowerAndRange(window, chara != nullptr, GetTermMagicAttack(), single.powerRate.value,
                          power, single.minRange.value, single.maxRange.value,
                          single.rangeFactor.value);
    const double rate = double(single.specialRate.AsFloat());
    switch (single.special.value) {
        case kLifeAbsorb:
            window->PushString(FormatString(kMagicAbsorbFormat, GetTermHp(), rate), GetTextColor(),
                               0);
            break;
        case kMagicAbsorb:
            window->PushString(FormatString(kMagicAbsorbFormat, GetTermMp(), rate), GetTextColor(),
                               0);
            break;
        case kInstantDeath:
            window->PushString(FormatString(kMagicInstantDeathFormat, rate), GetTextColor(), 0);
            break;
        default:
            break;
    }
    CAttackMagicData::Describe(window, chara, level, power);
    window->SetIndent(0);
    CMagicData::Describe(window, chara, level, power);
}

int CSingleAttackMagicData::Execute(int windowX, int windowY, CChara* caster, int level,
                                    float power, bool free) {
    return CSingleAttackCasting(*this, caster, level, power, free).Run(windowX, windowY);
}
