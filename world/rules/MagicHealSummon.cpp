// The heal kinds and summon: area heal restores everyone friendly (or everyone) in a sector
// ahead of the caster, single heal one chosen friend, summon calls a character to the caster's
// side for a while.
#include <algorithm>
#include <cmath>

#include "platform/Format.h"
#include "platform/Random.h"
#include "scenario/Accessors.h"
#include "scenario/CharaData.h"
#include "scenario/MagicData.h"
#include "world/WorldTexts.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/rules/MagicCasting.h"
#include "world/view/Trails.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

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
    // Exactly half is not enough: with lifeMax 100, life 49 needs healing and life 50 does not.
    return chara->life < chara->lifeMax / 2.0f;
}

// Trail styles: 0 falling, 1 rising, 2 swelling, 3 the area heal's streams from the caster or
// the single heal's and summon's swirl. Any other style makes no trails.
constexpr int32_t kFalling = 0;
constexpr int32_t kRising = 1;
constexpr int32_t kSwelling = 2;
constexpr int32_t kStreams = 3;
// The area heal's rings: two a unit of depth, points by r x degrees x pi / 90.
constexpr float kHealRingsPerUnit = 2.0f;
constexpr float kHealPointDivisor = 90.0f;
// The sparkles around a chest: 31 trails, 41 for the swirl.
constexpr int32_t kSparkles = 31;
constexpr int32_t kSwirl = 41;
// A summoned character's lifetime is given in seconds.
constexpr int64_t kFramesPerSecond = 30;
// The heal's marker when nothing changed: a recovery of 0.1 shows its number.
constexpr float kHealMarker = -0.1f;

// A trail of `points` points waiting `delay` frames, started at (x, y, z), drag 1.0; the
// caller sets the rest.
CTrailEffect* NewTrail(uint32_t colour, int32_t points, int32_t delay, float x, float y, float z) {
    // The callers here set the remaining fields and then drop the pointer; the trail is run out by
    // UpdateTrails in the casting's loop.
    auto* t = new CTrailEffect(colour, points, delay);
    t->Start(x, y, z);
    t->drag = 1.0f;
    return t;
}

// The trails around the chest point q of the single heal's target or the summoner. `colour`
// rolls each trail's colour, before the trail's own rolls, which come in the set-up's order.
template <class Colour>
void SparklesAround(int32_t style, float qx, float qy, float qz, Colour colour) {
    // A style outside the four falls through to the default and rolls no random numbers.
    switch (style) {
        case kFalling:
        case kRising:
            // The index doubles as the delay, so the trails start one frame after another and the
            // last one waits 30 frames.
            for (int32_t i = 0; i < kSparkles; ++i) {
                const uint32_t c = colour();
                // x and y are rolled into variables because C++ leaves the order of evaluating
                // call arguments open. Rolling inside the call could change which random number
                // goes to which coordinate.
                const float x = qx + RandomFloatRange(-1.2f, 1.2f);
                const float y = qy + RandomFloatRange(-1.2f, 1.2f);
                // Falling trails start 5 above the chest and rising ones 4 below it. The sign of
                // the gravity follows: positive pulls down, negative lifts.
                CTrailEffect* t = NewTrail(c, 3, i, x, y, style == kFalling ? qz + 5 : qz - 4);
                t->gravity = style == kFalling ? 0.2f : -0.2f;
                t->width = RandomFloatRange(5, 15);
                t->fade = 1.2f;
                t->fadeDecay = 0.12f;
            }
            break;
        case kSwelling:
            for (int32_t i = 0; i < kSparkles; ++i) {
                const uint32_t c = colour();
                const float x = qx + RandomFloatRange(-1.2f, 1.2f);
                const float y = qy + RandomFloatRange(-1.2f, 1.2f);
                // These trails don't start from one side but are scattered up to 3.5 above and
                // below the chest, and get no gravity.
                const float z = qz + RandomFloatRange(-3.5f, 3.5f);
                CTrailEffect* t = NewTrail(c, 1, i, x, y, z);
                t->width = RandomFloatRange(5, 10);
                t->widthDecay = -2;  // it grows
                t->fade = 1.0f;
                t->fadeDecay = 0.1f;
            }
            break;
        case kStreams:
            // On a circle of radius R around q, along its tangent, rising while homing in.
            for (int32_t i = 0; i < kSwirl; ++i) {
                const uint32_t c = colour();
                // The pair is scaled to length 1, which leaves a random direction on the circle:
                // 0.3 and 0.4 have length 0.5 and become (0.6, 0.8).
                const float p = RandomFloatRange(-1, 1);
                const float q = RandomFloatRange(-1, 1);
                const float length = std::sqrt(p * p + q * q);
                const float px = p / length, py = q / length;
                const float radius = RandomFloatRange(1.0f, 1.5f);
                // The start lies 1.5 to 3.5 below the chest, which leaves room for the rise.
                const float z = qz - RandomFloatRange(1.5f, 3.5f);
                CTrailEffect* t = NewTrail(c, 3, i, qx + radius * px, qy + radius * py, z);
                // Swapping the coordinates and negating one gives a velocity at right angles to
                // the radius: (0.6, 0.8) yields (0.4, -0.3), with speed 0.5. All trails therefore
                // turn the same way round.
                t->vx = 0.5f * py;
                t->vy = -0.5f * px;
                t->gravity = -0.12f;
                t->width = RandomFloatRange(5, 15);
                t->fade = 1.2f;
                t->fadeDecay = 0.1f;
                // The pull towards the chest bends the straight tangent into a swirl; without it
                // the trails would fly off the circle.
                t->homing = 0.2f;
                t->tx = qx;
                t->ty = qy;
                t->tz = qz;
            }
            break;
        default:
            break;
    }
}

// The heal amount of a percentage of the power.
float HealAmount(int32_t percentage, float power) {
    // The percentage becomes a float before the division, so fractions survive: 150 percent of
    // power 40.5 is 60.75.
    return float(percentage) * power / 100.0f;
}

// The summoned character's level before the constructor's clamp, and its lifetime in frames:
// the products in 64 bits, saturated.
int32_t SummonLevel(int32_t percentage, int32_t level) {
    // Widening one factor first makes the whole product 64 bits wide, so it can't overflow an int.
    // A half rounds up for positive levels: 50 percent of level 5 is 2.5, which gives level 3.
    return RoundMagic(double(int64_t{percentage} * level) / 100.0);
}
int32_t SummonFrames(int32_t seconds) {
    // 10 seconds give 300 frames. Zero or negative seconds give 1, so a summoned character gets at
    // least one frame, and 100,000,000 seconds, whose 3,000,000,000 frames don't fit an int, are
    // cut to the int limit.
    return std::max(ClampToInt(int64_t{seconds} * kFramesPerSecond), 1);
}

// The description lines of both heal kinds, before their own.
void DescribeHealPower(CMessageWindow* window, bool withChara, int32_t percentage, float power,
                       int32_t minRange, int32_t maxRange, int32_t rangeFactor) {
    DescribePowerAndRange(window, withChara, GetTermHealPower(), percentage, power, minRange,
                          maxRange, rangeFactor);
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
        // Any non-zero flag widens the heal from friends to everyone in the sector.
        s.relation = a.target.value != 0 ? kEveryone : kFriends;
        s.degrees = float(a.spreadAngle.value);
        s.mark = kAreaMark;
        s.rangeMode = kAreaRangeMode;
        // Also copies the heal percentage, which MarkIfUnchanged needs later, and the disorder
        // links that are rolled on the targets.
        TakeReach(s, a, kind_.disorders);
        return s;
    }
    bool AIWantsArea() override {
        // One character below half its life is enough to cast, and an area heal then treats the
        // whole list, healthy characters included.
        for (CCharaList* node = g_targetCharas; node != nullptr; node = node->Next())
            if (NeedsHealing(node->Chara())) return true;
        return false;
    }
    bool ViewCentre(float* x, float* y, float* z) override {
        // The same spread angle serves the collection, this centre and the trails, so what is
        // shown matches what is healed.
        AreaViewCentre(float(kind_.area.spreadAngle.value), x, y, z);
        return true;
    }
    void SetUpTrails() override {
        const CAreaMagicPart& a = kind_.area;
        const int32_t style = a.effectPattern.value;
        // This test is what lets the switch below use its default for the streams, and it
        // guarantees that t is set before the shared lines after the switch use it.
        if (style < kFalling || style > kStreams) return;
        // With inner 0.5 and outer 3.5 the two rings a unit give n = 6, so 7 rings. At 90 degrees
        // the outermost has m = round(3.5 x pi) = 11, so 12 points.
        ForEachRingPoint(px_, py_, fx_, fy_, sx_, sy_, inner_, outer_, float(a.spreadAngle.value),
                         kHealRingsPerUnit, kHealPointDivisor, [&](const CRingPoint& p) {
                             const uint32_t c = TrailColour(a.effectColor1, a.effectColor2);
                             // The ring number in the delay makes the effect spread outwards,
                             // blurred by the roll: ring 4 waits 4 to 13 frames.
                             const int32_t delay = RandomInt(10) + p.i;
                             CTrailEffect* t = nullptr;
                             switch (style) {
                                 case kFalling:
                                     // A ring point carries no height of its own, so the caster's
                                     // height is used for the whole area, here raised by 10.
                                     t = NewTrail(c, 1, delay, p.x, p.y, pz_ + 10);
                                     t->gravity = 0.1f;
                                     t->fade = 1.5f;
                                     break;
                                 case kRising:
                                     t = NewTrail(c, 1, delay, p.x, p.y, pz_);
                                     t->gravity = -0.1f;
                                     t->fade = 1.5f;
                                     break;
                                 case kSwelling:
                                     t = NewTrail(c, 1, delay, p.x, p.y, pz_ + RandomFloat(10));
                                     t->widthDecay = -1;  // it grows
                                     t->fade = 1.0f;
                                     break;
                                 default: {  // streams from the caster towards the ring point
                                     // The start is rolled close around the caster's axis, at some
                                     // height within its figure. The coordinates get their own
                                     // variables to keep the order of the rolls fixed.
                                     const float x = px_ + RandomFloatRange(-0.2f, 0.2f);
                                     const float y = py_ + RandomFloatRange(-0.2f, 0.2f);
                                     const float z = pz_ + RandomFloat(float(caster_->height));
                                     t = NewTrail(c, 1, delay, x, y, z);
                                     t->vx = RandomFloatRange(-0.1f, 0.1f);
                                     t->vy = RandomFloatRange(-0.1f, 0.1f);
                                     t->vz = 0.5f + RandomFloatRange(-0.1f, 0.1f);
                                     // A trail bound for an outer ring has farther to go and
                                     // starts with more fade: radius 5 gives 2.0, radius 1 gives
                                     // 1.2.
                                     t->fade = 1.0f + p.r * 0.2f;
                                     t->homing = 0.15f;
                                     // The trail homes in on the ring point at the caster's ground
                                     // height, so the initial upward speed makes it arc over.
                                     t->tx = p.x;
                                     t->ty = p.y;
                                     t->tz = pz_;
                                     break;
                                 }
                             }
                             // Width and fade decay are common to the four styles. The width is
                             // rolled last, after the style's own rolls.
                             t->width = RandomFloatRange(5, 10);
                             t->fadeDecay = 0.1f;
                         });
    }
    void Effect() override {
        // Worked out once, so everyone in the sector gets the same amount, whatever their number.
        const float heal = HealAmount(kind_.area.powerRate.value, power_);
        for (CCharaList* node = g_targetCharas; node != nullptr; node = node->Next()) {
            Treat(node->Chara(), kHealMarker, [heal](CChara* target) {
                // A recovery is recorded as a negative change. Life may pass its maximum here and
                // is cut by FinishTreatment: a heal of 60 on life 70 of 100 goes to 130 and ends
                // at 100, while lifeChange stays -60.
                target->lifeChange = -heal;
                target->life += heal;
            });
        }
    }

private:
    // The same object as magic_, held in its own type to reach the area part and the disorder
    // links.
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
        // The full circle makes the choice independent of the caster's facing. The mark and the
        // range highlight keep their defaults, as no area is drawn for a single kind.
        s.degrees = 360.0f;
        TakeReach(s, p, kind_.disorders);
        return s;
    }
    CChara* AIChooseTarget() override {
        // ChooseSingle has already sorted the list, so the first match is the nearest friend in
        // need. Null makes Run answer 0 with nothing paid.
        for (CCharaList* node = g_targetCharas; node != nullptr; node = node->Next())
            if (NeedsHealing(node->Chara())) return node->Chara();
        return nullptr;
    }
    bool ViewCentre(float* x, float* y, float* z) override {
        // target_ is set by now, because ChooseSingle lets the casting go on only with a target.
        // If the caster is its own target, dist is 0 and the centre falls on the caster.
        const CSingleLine line = SingleLine(caster_, target_);
        SingleViewCentre(line, caster_, target_, x, y, z);
        return true;
    }
    void SetUpTrails() override {
        const CSingleMagicPart& p = kind_.single;
        float qx = 0, qy = 0, qz = 0;
        ChestPoint(target_, &qx, &qy, &qz);
        // SparklesAround is a free function, so the lambda lends it the protected TrailColour. It
        // is called only while SparklesAround runs, so capturing by reference is enough.
        SparklesAround(p.effectPattern.value, qx, qy, qz,
                       [&] { return TrailColour(p.effectColor1, p.effectColor2); });
    }
    void Effect() override {
        const float heal = HealAmount(kind_.single.powerRate.value, power_);
        Treat(target_, kHealMarker, [heal](CChara* target) {
            // Subtracting works like an assignment here, since BeginTreatment has just set
            // lifeChange to 0.
            target->lifeChange -= heal;
            target->life += heal;
        });
    }

private:
    CSingleHealMagicData& kind_;
};

class CSummonCasting : public CMagicCasting {
public:
    CSummonCasting(CSummonMagicData& magic, CChara* caster, int32_t level, float power, bool free)
        : CMagicCasting(magic, caster, level, power, free), kind_(magic) {}

protected:
    // The defaults have targeting kNone, so Run skips the whole choice of targets and windowX has
    // no influence: player and AI summon alike, without a confirmation.
    CCastSetup Setup() const override { return CCastSetup{}; }  // no reach, no targets
    // Effect relies on this check when it builds the character from the record. Without one the
    // casting ends before the sound, the name and the costs.
    bool CanBegin() override { return kind_.character.record != nullptr; }
    bool ViewCentre(float*, float*, float*) override { return false; }  // the view stays
    void SetUpTrails() override {
        // The summoner itself is the centre of the trails, as target_ stays null for this kind.
        float qx = 0, qy = 0, qz = 0;
        ChestPoint(caster_, &qx, &qy, &qz);
        SparklesAround(kind_.effectPattern.value, qx, qy, qz,
                       [&] { return TrailColour(kind_.effectColor1, kind_.effectColor2); });
    }
    void Effect() override {
        // One summoned character a caster: the one before goes first.
        if (caster_->summoned != nullptr) caster_->summoned->Kill();
        // CanBegin has ruled out a null record.
        auto* data = static_cast<CCharaData*>(kind_.character.record);
        // The level comes from the level that the magic is cast at, not from the power.
        auto* summoned = new CChara(data, SummonLevel(kind_.levelFactor.value, level_));
        // The two characters point at each other: the caster's pointer is how the next summon
        // finds the one to remove.
        caster_->summoned = summoned;
        summoned->summoner = caster_;
        summoned->lifetime = SummonFrames(kind_.lifetime.value);
        // The new character shares the caster's cell; the coordinates copied below keep its
        // position in step with that cell.
        summoned->LinkToCell(caster_->cell);
        // It arrives with an empty action gauge but with full life, taken from the maximum that
        // its construction set up.
        summoned->actionGauge = 0;
        summoned->life = summoned->lifeMax;
        summoned->fade = 1.0f;
        summoned->x = caster_->x;
        summoned->y = caster_->y;
        summoned->z = caster_->z;
        // Taking the caster's group puts it on the caster's side.
        summoned->SetGroup(caster_->group);
        // Comes last, so the map receives a character whose cell, position, group and lifetime are
        // complete.
        AddMapChara(summoned);
    }

private:
    CSummonMagicData& kind_;
};

}  // namespace

// The lines build up from special to general: heading, power and range, area, then the parts of
// the two base classes. The calls decide the order on the screen.
void CAreaHealMagicData::Describe(CMessageWindow* window, CChara* chara, int level, float power) {
    DescribeMagicHeading(window, *this, GetTermAreaHeal());
    window->SetIndent(2);
    // Only whether there is a character matters here: with one the factors are shown beside the
    // results.
    DescribeHealPower(window, chara != nullptr, area.powerRate.value, power, area.minRange.value,
                      area.maxRange.value, area.rangeFactor.value);
    DescribeArea(window, area.spreadAngle.value, area.target.value, kMagicFriendsText);
    CHealMagicData::Describe(window, chara, level, power);
    // The indent must be back at 0 before the general part, or its lines would be indented like
    // the kind's own.
    window->SetIndent(0);
    CMagicData::Describe(window, chara, level, power);
}

int CAreaHealMagicData::Execute(int windowX, int windowY, CChara* caster, int level, float power,
                                bool free) {
    // The casting is a temporary that ends with this statement, so its reference to this record
    // never outlives the call. Its window goes with it.
    return CAreaHealCasting(*this, caster, level, power, free).Run(windowX, windowY);
}

void CSingleHealMagicData::Describe(CMessageWindow* window, CChara* chara, int level, float power) {
    DescribeMagicHeading(window, *this, GetTermSingleHeal());
    window->SetIndent(2);
    DescribeHealPower(window, chara != nullptr, single.powerRate.value, power,
                      single.minRange.value, single.maxRange.value, single.rangeFactor.value);
    CHealMagicData::Describe(window, chara, level, power);
    window->SetIndent(0);
    CMagicData::Describe(window, chara, level, power);
}

int CSingleHealMagicData::Execute(int windowX, int windowY, CChara* caster, int level, float power,
                                  bool free) {
    // A null caster is allowed to come this far: the constructor only stores the pointer and Run
    // answers 0 for it.
    return CSingleHealCasting(*this, caster, level, power, free).Run(windowX, windowY);
}

void CSummonMagicData::Describe(CMessageWindow* window, CChara* chara, int level, float power) {
    const uint32_t text = GetTextColor();
    DescribeMagicHeading(window, *this, GetTermSummon());
    window->SetIndent(2);
    window->PushString(FormatString("%s: %s\n", GetTermSummon(), character.GetName()), text, 0);
    // Uses the same function as the summoning itself, so the text and the result agree up to the
    // clamp in the character's constructor.
    const int32_t summonedLevel = SummonLevel(levelFactor.value, level);
    // With a character the calculation is shown too: level 12 with factor 50 gives 6 (12*50%).
    // Without one only the 6 appears.
    if (chara != nullptr)
        window->PushString(FormatString("%s: %d (%d*%d%%)\n", GetTermLevel(), summonedLevel, level,
                                        levelFactor.value),
                           text, 0);
    else
        window->PushString(FormatString("%s: %d\n", GetTermLevel(), summonedLevel), text, 0);
    // The lifetime is shown as stored, in seconds; only Effect turns it into frames, so the
    // minimum of one frame doesn't appear here.
    window->PushString(FormatString(kSummonLifetimeFormat, GetTermLifetime(), lifetime.value), text,
                       0);
    window->SetIndent(0);
    CMagicData::Describe(window, chara, level, power);
}

int CSummonMagicData::Execute(int windowX, int windowY, CChara* caster, int level, float power,
                              bool free) {
    // The window position is passed on for the common signature, though a kind without targets
    // opens no window with it.
    return CSummonCasting(*this, caster, level, power, free).Run(windowX, windowY);
}
