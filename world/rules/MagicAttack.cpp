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
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/rules/MagicCasting.h"
#include "world/view/Trails.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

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

// Trail styles of the area attack.
constexpr int32_t kRisingRings = 0;
constexpr int32_t kSweep = 1;
constexpr int32_t kFanOfRays = 2;
constexpr int32_t kFallingRain = 3;
// Trail styles of the single attack.
constexpr int32_t kBeam = 0;
constexpr int32_t kHomingDarts = 1;
constexpr int32_t kBurst = 2;
constexpr int32_t kGatherAndRelease = 3;
// A beam's steps: its trails are at most as many as an area attack's (101 x 101).
constexpr int32_t kMaxBeamSteps = (kMaxRingSteps + 1) * (kMaxRingSteps + 1) - 1;

// The darts' and the released sparks' fade grows with the distance, and the casting waits for
// them: beyond the farthest beam a target high above would hold the game for ever.
constexpr float kMaxLoopDistance = float(kMaxBeamSteps) / 4.0f;
float LoopDistance(float dist) {
    return std::min(dist, kMaxLoopDistance);
}

// The number shown for a target whose life did not change.
constexpr float kAttackMarker = 0.1f;

// Makes (x, y, z) a unit vector and answers its former length; a zero vector stays.
float Normalise(float* x, float* y, float* z) {
    const float length = std::sqrt(*x * *x + *y * *y + *z * *z);
    if (length > 0) {
        *x /= length;
        *y /= length;
        *z /= length;
    }
    return length;
}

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
        TakeReach(s, a, kind_.disorders);
        return s;
    }
    bool ViewCentre(float* x, float* y, float* z) override {
        AreaViewCentre(float(kind_.area.spreadAngle.value), x, y, z);
        return true;
    }
    void SetUpTrails() override {
        const CAreaMagicPart& a = kind_.area;
        const float degrees = float(a.spreadAngle.value);
        switch (a.effectPattern.value) {
            case kRisingRings:
            case kSweep:
                ForEachRingPoint(px_, py_, fx_, fy_, sx_, sy_, inner_, outer_, degrees, 2.0f, 90.0f,
                                 [&](const CRingPoint& p) { RingTrail(p); });
                break;
            case kFanOfRays:
                FanOfRays();
                break;
            case kFallingRain:
                ForEachRingPoint(px_, py_, fx_, fy_, sx_, sy_, inner_, outer_, degrees, 1.0f,
                                 180.0f, [&](const CRingPoint& p) { RainDrop(p); });
                break;
            default:
                break;  // no trails: the loop runs one frame
        }
    }
    // Styles 0 and 1: a spark rising from the ring point; style 1 sweeps across the sector
    // by its delays.
    void RingTrail(const CRingPoint& p) {
        const CAreaMagicPart& a = kind_.area;
        const uint32_t colour = TrailColour(a.effectColor1, a.effectColor2);
        const bool sweep = a.effectPattern.value == kSweep;
        int32_t delay = p.i;
        if (sweep) {
            const int64_t across = int64_t{p.j} * a.spreadAngle.value / 9 / p.m;
            delay = ClampToInt(RandomInt(3) + across);
        }
        auto* trail = new CTrailEffect(colour, 1, delay);
        trail->Start(p.x, p.y, pz_);
        trail->vz = sweep ? 2.0f : 1.5f;
        trail->gravity = sweep ? 0.3f : 0.2f;
        trail->drag = 1.0f;
        trail->width = RandomFloatRange(15.0f, 25.0f);
        trail->widthDecay = 0.05f;
        trail->fade = 1.0f;
        trail->fadeDecay = 0.1f;
    }
    // Style 2: rays from the inner to the outer radius, fading out on the way.
    void FanOfRays() {
        const CAreaMagicPart& a = kind_.area;
        const float degrees = float(a.spreadAngle.value);
        const float half = degrees * kMagicPi / 360.0f;
        const int32_t m =
            ClampMagicCount(RoundMagic(double(outer_ * degrees * kMagicPi / 360.0f)), 1);
        // Without a band to cross a ray fades in one frame.
        const float decay = outer_ > inner_ ? 1.0f / (outer_ - inner_) : 1.0f;
        for (int32_t j = 0; j <= m; ++j) {
            const float angle = float(2 * j - m) * half / float(m);
            const float ex = fx_ * std::cos(angle) + sx_ * std::sin(angle);
            const float ey = fy_ * std::cos(angle) + sy_ * std::sin(angle);
            auto* trail = new CTrailEffect(TrailColour(a.effectColor1, a.effectColor2), 10, 0);
            trail->Start(px_ + ex * inner_, py_ + ey * inner_, pz_);
            trail->vx = ex * 0.5f;
            trail->vy = ey * 0.5f;
            trail->drag = 1.0f;
            trail->width = 30.0f;
            trail->widthDecay = 0.05f;
            trail->fade = 2.0f;
            trail->fadeDecay = decay;
        }
    }
    // Style 3: a drop falling 20 units onto its ring point while drifting 2 forward.
    void RainDrop(const CRingPoint& p) {
        const CAreaMagicPart& a = kind_.area;
        const uint32_t colour = TrailColour(a.effectColor1, a.effectColor2);
        auto* trail = new CTrailEffect(colour, 10, RandomInt(60));
        trail->Start(p.x - fx_ * 2.0f, p.y - fy_ * 2.0f, pz_ + 20.0f);
        trail->vx = 0.1f * fx_;
        trail->vy = 0.1f * fy_;
        trail->vz = -1.0f;
        trail->drag = 1.0f;
        trail->width = RandomFloatRange(15.0f, 25.0f);
        trail->fade = 5.0f;
        trail->fadeDecay = 0.25f;
    }
    void Effect() override {
        const float damage = float(kind_.area.powerRate.value) * power_ / 100.0f;
        auto* attribute = static_cast<CAttributeData*>(kind_.attribute.record);
        for (CCharaList* node = g_targetCharas; node != nullptr; node = node->Next()) {
            CChara* target = node->Chara();
            if (target == nullptr || !HitRoll()) continue;
            Treat(target, kAttackMarker,
                  [&](CChara* t) { t->TakeDamage(damage, attribute, caster_, false); });
        }
    }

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
        TakeReach(s, p, kind_.disorders);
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
    void SetUpTrails() override {
        const CSingleMagicPart& p = kind_.single;
        const CSingleLine& l = line_;
        const auto colour = [&] { return TrailColour(p.effectColor1, p.effectColor2); };
        switch (p.effectPattern.value) {
            case kBeam: {
                // A beam of points a quarter unit apart, at most as many as an area holds.
                const int32_t count =
                    std::clamp(ToIntSaturated(4.0 * double(l.dist)), 1, kMaxBeamSteps);
                for (int32_t i = 0; i <= count; ++i) {
                    const float fi = float(i), fn = float(count);
                    auto* trail = new CTrailEffect(colour(), 5, 0);
                    trail->Start(l.cx + (l.tx - l.cx) * fi / fn, l.cy + (l.ty - l.cy) * fi / fn,
                                 l.cz + (l.tz - l.cz) * fi / fn);
                    SetMotion(trail, l.dx, l.dy, l.dz, 15.0f, 2.0f);
                }
                break;
            }
            case kHomingDarts:
                for (int32_t i = 0; i <= 10; ++i) {
                    auto* trail = new CTrailEffect(colour(), 5, i);
                    trail->Start(l.cx, l.cy, l.cz);
                    float vx = RandomFloatRange(-1.0f, 1.0f) - 2.0f * l.dx;
                    float vy = RandomFloatRange(-1.0f, 1.0f) - 2.0f * l.dy;
                    float vz = RandomFloatRange(-1.0f, 1.0f) - 2.0f * l.dz;
                    Normalise(&vx, &vy, &vz);
                    SetMotion(trail, vx, vy, vz, 15.0f, 4.0f + LoopDistance(l.dist) / 4.0f);
                    HomeOn(trail, 0.3f, l.tx, l.ty, l.tz);
                }
                break;
            case kBurst:
                for (int32_t i = 0; i <= 30; ++i) {
                    auto* trail = new CTrailEffect(colour(), 3, i);
                    float ux = RandomFloatRange(-1.0f, 1.0f);
                    float uy = RandomFloatRange(-1.0f, 1.0f);
                    float uz = RandomFloatRange(-1.0f, 1.0f);
                    Normalise(&ux, &uy, &uz);
                    trail->Start(l.tx - 3.0f * ux, l.ty - 3.0f * uy, l.tz - 3.0f * uz);
                    SetMotion(trail, ux, uy, uz, RandomFloatRange(10.0f, 20.0f), 1.5f);
                }
                break;
            case kGatherAndRelease:
                GatherAndRelease();
                break;
            default:
                break;  // no trails: the loop runs one frame
        }
    }
    // Style 3: sparks gather above the caster, then a second group leaves for the target.
    void GatherAndRelease() {
        const CSingleMagicPart& p = kind_.single;
        const CSingleLine& l = line_;
        const float h = pz_ + float(caster_->height) + 3.0f;
        for (int32_t i = 0; i <= 20; ++i) {
            auto* trail = new CTrailEffect(TrailColour(p.effectColor1, p.effectColor2), 3, i);
            float ux = RandomFloatRange(-1.0f, 1.0f);
            float uy = RandomFloatRange(-1.0f, 1.0f);
            float uz = RandomFloatRange(-0.5f, 0.5f);
            Normalise(&ux, &uy, &uz);
            trail->Start(l.cx - 2.0f * ux, l.cy - 2.0f * uy, h - 4.0f * uz);
            SetMotion(trail, 0.3f * ux, 0.3f * uy, 0.0f, RandomFloatRange(10.0f, 20.0f), 8.0f);
            HomeOn(trail, 0.4f, l.cx, l.cy, h);
        }
        float wx = l.tx - l.cx, wy = l.ty - l.cy, wz = l.tz - l.cz - 3.0f;
        const float length = Normalise(&wx, &wy, &wz);  // 0 leaves the velocity 0
        for (int32_t i = 0; i <= 20; ++i) {
            auto* trail = new CTrailEffect(TrailColour(p.effectColor1, p.effectColor2), 3, 48);
            const float jx = RandomFloatRange(-0.4f, 0.4f);
            const float jy = RandomFloatRange(-0.4f, 0.4f);
            const float jz = RandomFloatRange(-0.4f, 0.4f);
            trail->Start(l.cx - jx, l.cy - jy, h - jz);
            SetMotion(trail, wx, wy, wz, RandomFloatRange(10.0f, 20.0f),
                      1.0f + LoopDistance(length) / 4.0f);
            HomeOn(trail, 0.1f, l.tx, l.ty, l.tz);
        }
    }
    // The single attack's trails: no gravity, drag 1, no width decay, fade decay 0.25.
    static void SetMotion(CTrailEffect* trail, float vx, float vy, float vz, float width,
                          float fade) {
        trail->vx = vx;
        trail->vy = vy;
        trail->vz = vz;
        trail->drag = 1.0f;
        trail->width = width;
        trail->fade = fade;
        trail->fadeDecay = 0.25f;
    }
    static void HomeOn(CTrailEffect* trail, float homing, float x, float y, float z) {
        trail->homing = homing;
        trail->tx = x;
        trail->ty = y;
        trail->tz = z;
    }
    void Effect() override {
        const CSingleMagicPart& p = kind_.single;
        const float damage = float(p.powerRate.value) * power_ / 100.0f;
        // A miss: nothing happens to anybody, the casting goes on.
        if (!HitRoll()) return;
        caster_->lifeChange = 0;
        caster_->magicChange = 0;
        BeginTreatment(target_);
        target_->TakeDamage(damage, static_cast<CAttributeData*>(kind_.attribute.record), caster_,
                            false);
        RollDisorders(target_);
        if (target_->lifeChange > 0) {
            const float drained = p.specialRate.AsFloat() * target_->lifeChange / 100.0f;
            // A caster that paid its last life for this, or died with the target that had
            // summoned it, drains nothing: it would stand again half faded.
            const bool alive = caster_->life > 0;
            if (!alive) {
                // nothing to drain into
            } else if (p.special.value == kLifeAbsorb) {
                caster_->lifeChange -= drained;
                caster_->life = ClampGauge(caster_->life + drained, caster_->lifeMax);
            } else if (p.special.value == kMagicAbsorb) {
                caster_->magicChange -= drained;
                caster_->magicGauge =
                    ClampGauge(caster_->magicGauge + drained, caster_->magicGaugeMax);
            }
        } else {
            MarkIfUnchanged(target_, kAttackMarker);
        }
        FinishTreatment(target_);
        caster_->ShowGaugeChanges();
    }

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
