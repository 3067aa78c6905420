// The frame that every working magic kind casts in, and the pieces the kinds share. A kind's
// Execute makes a CMagicCasting of its own class and runs it: the frame reaches, collects and
// shows the targets, asks (or lets the AI choose), plays the view effect and the trail loop,
// pays, and records the use; the kind plugs in its row of the frame table, the AI's choice, its
// view centre, its trails and its effect.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

class CChara;
class CDisorderLink;
class CMagicData;
class CMessageWindow;

// How a kind finds what it acts on.
enum class CastTargeting {
    kArea,    // everybody collected in the band and the cone; a confirmation
    kSingle,  // one of the candidates; a target list
    kNone,    // no reach and no targets (summon)
};

// The inner and outer radius of a reach and the unrounded maximum range v that descriptions
// show. Inner: minimum - 0.5 above 0, else -1.0 (the caster's own cell is inside); outer:
// trunc(v) + 0.5 when v > 0, else 0.
struct CMagicReach {
    float inner = -1.0f;
    float outer = 0.0f;
    float maxRange = 0.0f;  // v = maximum + factor x magic attack / 100
};
CMagicReach MagicReach(int32_t minRange, int32_t maxRange, int32_t rangeFactor, float magicAttack);

// Half away from zero, saturated into an int (NaN 0): the rounding of the magic kinds.
int32_t RoundMagic(double value);
// The ring, point and ray counts of the area kinds: at least `low`, at most 100 (so at most
// 101 x 101 trails, whatever the ranges and angles).
constexpr int32_t kMaxRingSteps = 100;
constexpr int32_t ClampMagicCount(int32_t count, int32_t low) {
    return count < low ? low : count > kMaxRingSteps ? kMaxRingSteps : count;
}
constexpr float kMagicPi = 3.14159265f;

// The frames of each view move of a casting (7 pictures, step 0 to 6).
constexpr int32_t kMagicViewFrames = 6;
// How long the magic's name floats over the caster.
constexpr float kMagicNameLife = 3.0f;

// The colour of the magic's name: its attribute's, or the text colour without one.
uint32_t MagicNameColour(const CMagicData& magic);
// The name floats over the caster in that colour.
void PopupMagicName(CChara* caster, const CMagicData& magic);
// The screen effect that takes the view back (the negative; every value has one).
int32_t ReverseScreenEffect(int32_t effect);
// The action gauge empties; unless free the life and magic-gauge costs are paid, unclamped.
void PayForCasting(CChara* caster, const CMagicData& magic, bool free);

// The row of the frame table that a kind fills in.
struct CCastSetup {
    CastTargeting targeting = CastTargeting::kNone;
    bool heal =
        false;  // the heal kinds' texts ("対象", "回復対象") and focus 2; else the attack ones
    int32_t relation = 0;  // of CollectTargets: 0 friends, 1 everyone, 2 hostile
    float degrees = 360.0f;
    int32_t mark = 0;
    int32_t rangeMode = 0;  // RenderRange's highlight for the area kinds
    int32_t minRange = 0;
    int32_t maxRange = 0;
    int32_t rangeFactor = 0;
    // The treatment's parts: the attack or heal percentage (its 0.1 marker needs it non-zero)
    // and the disorder links rolled on every target.
    int32_t percentage = 0;
    CDisorderLink* disorders = nullptr;
};

// The reach and the treatment's parts of a working kind, from its area or single part
// (both carry the ranges, the range factor and the attack or heal percentage).
template <class Part>
void TakeReach(CCastSetup& s, const Part& part, CDisorderLink* disorders) {
    s.minRange = part.minRange.value;
    s.maxRange = part.maxRange.value;
    s.rangeFactor = part.rangeFactor.value;
    s.percentage = part.powerRate.value;
    s.disorders = disorders;
}

class CMagicCasting {
public:
    CMagicCasting(CMagicData& magic, CChara* caster, int32_t level, float power, bool free);
    virtual ~CMagicCasting();
    CMagicCasting(const CMagicCasting&) = delete;
    CMagicCasting& operator=(const CMagicCasting&) = delete;

    // The casting from the reach to the use record: 1 cast, 0 not (no target, cancelled, the AI
    // saw no need, or the kind could not begin). A negative windowX asks nobody.
    int Run(int32_t windowX, int32_t windowY);

protected:
    // ---- What each kind plugs in --------------------------------------------------------
    // Its row of the frame table.
    virtual CCastSetup Setup() const = 0;
    // Whether the casting can begin at all; false answers 0 before anything shows or is paid.
    virtual bool CanBegin() { return true; }
    // The AI's choice (windowX < 0), over g_targetCharas: an area kind whether it casts; a
    // single kind its target from the list sorted nearest first (null: none).
    virtual bool AIWantsArea() { return true; }
    virtual CChara* AIChooseTarget() { return nullptr; }
    // The point the view centres on; false keeps the current centre (summon). Called with the
    // geometry of step 8 in place, before SetUpTrails.
    virtual bool ViewCentre(float* x, float* y, float* z) = 0;
    // Creates the trails of the kind's trail style (each coloured by TrailColour).
    virtual void SetUpTrails() = 0;
    // After the costs: what the magic does.
    virtual void Effect() = 0;

    // ---- What the frame offers the kinds ------------------------------------------------
    // The magic's first trail colour when RandomInt (2) is non-zero, else the second: drawn
    // for each trail before the trail's own rolls.
    uint32_t TrailColour(uint32_t first, uint32_t second) const;
    // Unless free: hit when RandomFloat (100) is below the caster's magic hit rate.
    bool HitRoll() const;
    // The area kinds' view centre: P + f x D / 2 at height P.z, D the sector's depth ahead,
    // outer + min(0, outer x cos(half)).
    void AreaViewCentre(float degrees, float* x, float* y, float* z) const;
    // The treatment of a target: its changes of this frame and recalculation flag reset, the
    // effect, the disorder links, the marker, recalculation, clamps and its numbers. `marker`
    // is 0.1 for attack and -0.1 for heal.
    template <class Effect>
    void Treat(CChara* target, float marker, Effect effect) {
        BeginTreatment(target);
        effect(target);
        RollDisorders(target);
        MarkIfUnchanged(target, marker);
        FinishTreatment(target);
    }
    // The treatment's steps one by one, for a kind that puts something between them.
    static void BeginTreatment(CChara* target);
    void RollDisorders(CChara* target) const;
    void MarkIfUnchanged(CChara* target, float marker) const;
    // Recalculation when flagged, the clamps of life and magic gauge, ShowGaugeChanges.
    static void FinishTreatment(CChara* target);

    CMagicData& magic_;
    CChara* caster_;
    int32_t level_;
    float power_;
    bool free_;
    CCastSetup setup_;
    // Reach (step 1), and the view's geometry (step 8): the caster's world position P, its
    // forward and side vectors f and s.
    float inner_ = -1.0f;
    float outer_ = 0.0f;
    float px_ = 0, py_ = 0, pz_ = 0;
    float fx_ = 0, fy_ = 0, sx_ = 0, sy_ = 0;
    // The single kinds' chosen target.
    CChara* target_ = nullptr;

private:
    // Steps 2-6: the targets collected and shown, the confirmation, the target list or the
    // AI's choice. False ends the call (nothing paid, nothing recorded).
    bool ChooseTargets(int32_t windowX, int32_t windowY);
    bool ConfirmArea(int32_t windowX, int32_t windowY);
    bool ChooseSingle(int32_t windowX, int32_t windowY);
    // Steps 7-13.
    void Cast();

    std::unique_ptr<CMessageWindow> window_;  // the windows are the call's own
};

// ---- The descriptions' shared pieces ----------------------------------------------------

// The heading of kinds 1-5: the name centred, then "<kind term>: <the kind's term>".
void DescribeMagicHeading(CMessageWindow* window, const CMagicData& magic, const char* kindTerm);
// The power and range lines of the attack and heal kinds under `powerTerm` (the magic-attack
// or heal-power term): with a chara the factors in brackets and the range factor line, without
// one the results alone. The bonus is rangeFactor x power / 100.
void DescribePowerAndRange(CMessageWindow* window, bool withChara, const char* powerTerm,
                           int32_t percentage, float power, int32_t minRange, int32_t maxRange,
                           int32_t rangeFactor);
// The area kinds' spread line and their target line with the word of the target-all flag 0
// (`ownSide`: the attack's foes, the heal's friends) or of everyone.
void DescribeArea(CMessageWindow* window, int32_t degrees, int32_t targetAll, const char* ownSide);

// ---- Shared geometry ----------------------------------------------------------------------

// One point of the area kinds' rings: ring i of the rings 0..n at radius r, point j of its
// points 0..m at angle a from the facing, and where it lies (height P.z).
struct CRingPoint {
    int32_t i = 0, n = 0;
    int32_t j = 0, m = 0;
    float r = 0, a = 0;
    float x = 0, y = 0;
};
// The rings from inner to outer: n = clamp(round(ringsPerUnit x (outer - inner)), 0, 100)
// (n 0 is the one ring of radius inner), m = clamp(round(r x degrees x pi / pointDivisor),
// 1, 100); a = (2j - m) x half / m. Calls visit(point) in ring and point order.
template <class Visit>
void ForEachRingPoint(float px, float py, float fx, float fy, float sx, float sy, float inner,
                      float outer, float degrees, float ringsPerUnit, float pointDivisor,
                      Visit visit);

// The single kinds' line from the caster's chest c to the target's chest t (world positions
// raised by half the figure height): dist = |t - c| and d = (t - c) / dist; at dist below 1e-6
// d is the caster's forward vector.
struct CSingleLine {
    float cx = 0, cy = 0, cz = 0;
    float tx = 0, ty = 0, tz = 0;
    float dist = 0;
    float dx = 0, dy = 0, dz = 0;
};
CSingleLine SingleLine(const CChara* caster, const CChara* target);
// Where the view of a single kind centres: 8 before the target beyond 16, else halfway, at
// the integer heights interpolated; at dist below 1e-6 the caster's chest x, y at its integer
// height.
void SingleViewCentre(const CSingleLine& line, const CChara* caster, const CChara* target, float* x,
                      float* y, float* z);

// The chest of a character: its world position raised by half its figure height.
void ChestPoint(const CChara* chara, float* x, float* y, float* z);

// ---- Template bodies ---------------------------------------------------------------------

template <class Visit>
void ForEachRingPoint(float px, float py, float fx, float fy, float sx, float sy, float inner,
                      float outer, float degrees, float ringsPerUnit, float pointDivisor,
                      Visit visit) {
    const float half = degrees * kMagicPi / 360.0f;
    CRingPoint p;
    p.n = ClampMagicCount(RoundMagic(double(ringsPerUnit) * (double(outer) - double(inner))), 0);
    for (p.i = 0; p.i <= p.n; ++p.i) {
        p.r = p.n == 0 ? inner : (float(p.n - p.i) * inner + float(p.i) * outer) / float(p.n);
        p.m = ClampMagicCount(RoundMagic(double(p.r * degrees * kMagicPi / pointDivisor)), 1);
        for (p.j = 0; p.j <= p.m; ++p.j) {
            p.a = float(2 * p.j - p.m) * half / float(p.m);
            const float along = p.r * std::cos(p.a), across = p.r * std::sin(p.a);
            p.x = px + fx * along + sx * across;
            p.y = py + fy * along + sy * across;
            visit(p);
        }
    }
}
