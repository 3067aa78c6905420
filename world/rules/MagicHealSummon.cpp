// The heal kinds and summon: area heal restores everyone friendly (or everyone) in a sector
// ahead of the caster, single heal one chosen friend, summon calls a character to the caster's
// side for a while.
#include "platform/Random.h"
#include "scenario/Accessors.h"
#include "scenario/CharaData.h"
#include "scenario/MagicData.h"
#include "world/rules/Chara.h"
#include "world/rules/CharaList.h"
#include "world/rules/MagicCasting.h"
#include "world/ui/MessageWindow.h"

// The records' vtables name these bodies; the world's link options bring the file in.
extern "C" const int kestu_world_magic_heal_summon = 1;

namespace {

// Collection modes and marks of the heal kinds.
constexpr int32_t kFriends = 0;
constexpr int32_t kEveryone = 1;
constexpr int32_t kAreaMark = 2;
constexpr int32_t kAreaRangeMode = 2;

// The AI heals only a character below half its life.
bool NeedsHealing(const CChara* chara) {
    return chara->life < chara->lifeMax / 2.0f;
}

class CAreaHealCasting : public CMagicCasting {
public:
    CAreaHealCasting(CAreaHealMagicData& magic, CChara* caster, int32_t level, float power,
                     bool free)
        : CMagicCasting(magic, caster, level, power, free), kind_(magic) {}

protected:
    CCastSetup Setup() const override {
        const CAreaMagicPart& a = kind_.area;
        CCastSetup s;
        s.targeting = CastTargeting::kArea;
        s.heal = true;
        s.relation = a.target.value != 0 ? kEveryone : kFriends;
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
    bool AIWantsArea() override {
        for (CCharaList* node = g_targetCharas; node != nullptr; node = node->Next())
            if (NeedsHealing(node->Chara())) return true;
        return false;
    }
    bool ViewCentre(float* x, float* y, float* z) override {
        AreaViewCentre(float(kind_.area.spreadAngle.value), x, y, z);
        return true;
    }
    void SetUpTrails() override {}
    void Effect() override {}

private:
    CAreaHealMagicData& kind_;
};

class CSingleHealCasting : public CMagicCasting {
public:
    CSingleHealCasting(CSingleHealMagicData& magic, CChara* caster, int32_t level, float power,
                       bool free)
        : CMagicCasting(magic, caster, level, power, free), kind_(magic) {}

protected:
    CCastSetup Setup() const override {
        const CSingleMagicPart& p = kind_.single;
        CCastSetup s;
        s.targeting = CastTargeting::kSingle;
        s.heal = true;
        s.relation = kFriends;
        s.degrees = 360.0f;
        s.minRange = p.minRange.value;
        s.maxRange = p.maxRange.value;
        s.rangeFactor = p.rangeFactor.value;
        s.percentage = p.powerRate.value;
        s.disorders = kind_.disorders;
        return s;
    }
    CChara* AIChooseTarget() override {
        for (CCharaList* node = g_targetCharas; node != nullptr; node = node->Next())
            if (NeedsHealing(node->Chara())) return node->Chara();
        return nullptr;
    }
    bool ViewCentre(float* x, float* y, float* z) override {
        const CSingleLine line = SingleLine(caster_, target_);
        SingleViewCentre(line, caster_, target_, x, y, z);
        return true;
    }
    void SetUpTrails() override {}
    void Effect() override {}

private:
    CSingleHealMagicData& kind_;
};

class CSummonCasting : public CMagicCasting {
public:
    CSummonCasting(CSummonMagicData& magic, CChara* caster, int32_t level, float power, bool free)
        : CMagicCasting(magic, caster, level, power, free), kind_(magic) {}

protected:
    CCastSetup Setup() const override { return CCastSetup{}; }  // no reach, no targets
    bool CanBegin() override { return kind_.character.record != nullptr; }
    bool ViewCentre(float*, float*, float*) override { return false; }  // the view stays
    void SetUpTrails() override {}
    void Effect() override {}

private:
    CSummonMagicData& kind_;
};

}  // namespace

void CAreaHealMagicData::Describe(CMessageWindow*, CChara*, int, float) {}

int CAreaHealMagicData::Execute(int windowX, int windowY, CChara* caster, int level, float power,
                                bool free) {
    return CAreaHealCasting(*this, caster, level, power, free).Run(windowX, windowY);
}

void CSingleHealMagicData::Describe(CMessageWindow*, CChara*, int, float) {}

int CSingleHealMagicData::Execute(int windowX, int windowY, CChara* caster, int level, float power,
                                  bool free) {
    return CSingleHealCasting(*this, caster, level, power, free).Run(windowX, windowY);
}

void CSummonMagicData::Describe(CMessageWindow*, CChara*, int, float) {}

int CSummonMagicData::Execute(int windowX, int windowY, CChara* caster, int level, float power,
                              bool free) {
    return CSummonCasting(*this, caster, level, power, free).Run(windowX, windowY);
}
