// The casting frame of the working magic kinds: reach, targets and their display, the question
// or the AI's choice, the name popup and the view effect, the trail loop, the costs, the kind's
// effect, the view back and the use record.
#include "world/rules/MagicCasting.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "platform/Format.h"
#include "platform/FrameStep.h"
#include "platform/Random.h"
#include "platform/ScreenBuffers.h"
#include "platform/Sound.h"
#include "scenario/Accessors.h"
#include "scenario/AttributeData.h"
#include "scenario/MagicData.h"
#include "world/WorldTexts.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/MagicEntry.h"
#include "world/model/Map.h"
#include "world/model/TargetOrigin.h"
#include "world/model/UseLog.h"
#include "world/rules/CharaFight.h"
#include "world/rules/CharaRules.h"
#include "world/view/Particles.h"
#include "world/view/Trails.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

namespace {

// The screen buffers of a casting: the picture before the range display (and, for the kinds
// that draw the map again, the plain map), and the view effect's last picture that the trail
// loop draws over.
constexpr int kBeforeBuffer = 0;
constexpr int kViewBuffer = 1;
// The windows: the message of no target, the confirmation and the target list.
constexpr int32_t kNoTargetWidth = 20, kNoTargetHeight = 5;
constexpr int32_t kConfirmWidth = 15, kConfirmHeight = 5;
constexpr int32_t kListWidth = 15, kListHeight = 20;
constexpr int32_t kTranslucent = 1;
constexpr int32_t kTranslucentScrolling = 3;
// The confirmation's answers.
constexpr int kCastAnswer = 0;
constexpr int kCancelAnswer = 1;
// The target list's focus: the option's character gets that mark and the view follows it.
constexpr int kAttackFocus = 1;
constexpr int kHealFocus = 2;

// A single target nearer than this stands on the caster's point.
constexpr float kSameSpot = 1e-6f;
// Beyond this distance the view of a single kind centres this far before the target.
constexpr float kFarLine = 16.0f;
constexpr float kBeforeFar = 8.0f;

}  // namespace

void PopupMagicName(CChara* caster, const CMagicData& magic) {
    caster->PopupText(magic.name.text, MagicNameColour(magic), kMagicNameLife);
}

// ---- Numbers ------------------------------------------------------------------------------

int32_t RoundMagic(double value) {
    // The half goes on with the value's own sign, so 2.5 becomes 3 and -2.5 becomes -3. NaN fails
    // the comparison, takes the plus branch and reaches ToIntSaturated still as NaN.
    return ToIntSaturated(value < 0 ? value - 0.5 : value + 0.5);
}

// The half steps put both limits between whole distances. With minimum 2, maximum 3, factor 5 and
// magic attack 55, inner is 1.5, maxRange is 3 + 2.75 = 5.75 and outer is trunc(5.75) + 0.5 = 5.5.
// Only maxRange keeps the fraction.
CMagicReach MagicReach(int32_t minRange, int32_t maxRange, int32_t rangeFactor, float magicAttack) {
    CMagicReach reach;
    reach.inner = minRange > 0 ? float(minRange) - 0.5f : -1.0f;
    reach.maxRange = float(maxRange) + float(rangeFactor) * magicAttack / 100.0f;
    reach.outer = reach.maxRange > 0 ? std::trunc(reach.maxRange) + 0.5f : 0.0f;
    return reach;
}

uint32_t MagicNameColour(const CMagicData& magic) {
    const auto* attribute = static_cast<const CAttributeData*>(magic.attribute.record);
    return attribute != nullptr ? attribute->color : GetTextColor();
}

int32_t ReverseScreenEffect(int32_t effect) {
    // Only 1, 2 and their negatives ramp; the lowest int has no negative and ramps nothing.
    return effect == INT_MIN ? INT_MAX : -effect;
}

// ---- Shared geometry ----------------------------------------------------------------------

void ChestPoint(const CChara* chara, float* x, float* y, float* z) {
    chara->GetWorldPos(x, y, z);
    *z += float(chara->height) / 2.0f;
}

CSingleLine SingleLine(const CChara* caster, const CChara* target) {
    CSingleLine line;
    ChestPoint(caster, &line.cx, &line.cy, &line.cz);
    ChestPoint(target, &line.tx, &line.ty, &line.tz);
    const float ex = line.tx - line.cx, ey = line.ty - line.cy, ez = line.tz - line.cz;
    line.dist = std::sqrt(ex * ex + ey * ey + ez * ez);
    // This test keeps the division below away from a zero or tiny distance, which would give no
    // usable direction.
    if (line.dist < kSameSpot) {
        // Target and caster at one point: the line runs ahead of the caster.
        int32_t fx = 0, fy = 0, sx = 0, sy = 0;
        caster->GetFacingVectors(&fx, &fy, &sx, &sy);
        line.dx = float(fx);
        line.dy = float(fy);
        line.dz = 0;
    } else {
        // Dividing by dist leaves a direction of length 1: a target 3 away in x and 4 in y at the
        // same height has dist 5 and direction (0.6, 0.8, 0).
        line.dx = ex / line.dist;
        line.dy = ey / line.dist;
        line.dz = ez / line.dist;
    }
    return line;
}

void SingleViewCentre(const CSingleLine& line, const CChara* caster, const CChara* target, float* x,
                      float* y, float* z) {
    if (line.dist < kSameSpot) {
        *x = line.cx;
        *y = line.cy;
        *z = float(caster->z);
        // Leaving here also avoids the two divisions by dist below.
        return;
    }
    // a is the distance left between the centre and the target. At dist 20 it is 8, so along is 12
    // / 20 = 0.6, and heights 0 and 10 mix to (8 x 0 + 12 x 10) / 20 = 6. At exactly 16 both rules
    // give 8, so the view doesn't jump at the limit.
    const float a = line.dist > kFarLine ? kBeforeFar : line.dist / 2.0f;
    const float along = (line.dist - a) / line.dist;
    *x = line.cx + (line.tx - line.cx) * along;
    *y = line.cy + (line.ty - line.cy) * along;
    *z = (a * float(caster->z) + (line.dist - a) * float(target->z)) / line.dist;
}

// ---- The frame ----------------------------------------------------------------------------

CMagicCasting::CMagicCasting(CMagicData& magic, CChara* caster, int32_t level, float power,
                             bool free)
    : magic_(magic),
      caster_(caster),
      level_(level),
      power_(power),
      free_(free),
      window_(std::make_unique<CMessageWindow>()) {}

// Defined here because the header only declares CMessageWindow, and the unique_ptr needs the
// complete type to delete it.
CMagicCasting::~CMagicCasting() = default;

int CMagicCasting::Run(int32_t windowX, int32_t windowY) {
    if (caster_ == nullptr) return 0;
    // The row is fetched here rather than in the constructor, where a virtual call would not reach
    // the derived kind. The steps after it read setup_, so it has to come first.
    setup_ = Setup();
    if (!CanBegin()) return 0;
    // A kind without targeting goes straight to Cast. For the others a false answer ends the call
    // before Cast, the one place that pays and records.
    if (setup_.targeting != CastTargeting::kNone && !ChooseTargets(windowX, windowY)) return 0;
    Cast();
    return 1;
}

bool CMagicCasting::ChooseTargets(int32_t windowX, int32_t windowY) {
    const CMagicReach reach =
        MagicReach(setup_.minRange, setup_.maxRange, setup_.rangeFactor, caster_->magicAttack);
    inner_ = reach.inner;
    outer_ = reach.outer;
    // Saved before the range or the map is drawn, so that a cancelled choice can put this picture
    // back.
    SaveScreenToBuffer(kBeforeBuffer);
    const bool area = setup_.targeting == CastTargeting::kArea;
    // The result is read from g_targetCharas: by the empty test below, by the target list, by the
    // AI's choice and later by the area kinds' effects.
    CollectTargets(caster_, setup_.relation, inner_, outer_, setup_.degrees, setup_.mark);
    if (area)
        g_currentMap->RenderRange(g_renderOriginX, g_renderOriginY, g_renderDir, caster_->x,
                                  caster_->y, DirIndex(caster_->dir), inner_, outer_,
                                  setup_.degrees, setup_.rangeMode);
    else
        g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
    UpdateSpriteParticles(0);
    UpdateTextParticles(0);
    if (g_targetCharas == nullptr) {
        // A negative windowX means that the AI is casting, so the empty list is reported to nobody
        // and the call just ends.
        if (windowX >= 0) {
            window_->Init(windowX, windowY, kNoTargetWidth, kNoTargetHeight, kTranslucent);
            window_->Draw();
            window_->PushString(setup_.heal ? kNoHealTargetText : kNoAttackTargetText,
                                GetTextColor(), 0);
            window_->Message(true);
            RestoreScreenFromBuffer(kBeforeBuffer);
        }
        return false;
    }
    return area ? ConfirmArea(windowX, windowY) : ChooseSingle(windowX, windowY);
}

bool CMagicCasting::ConfirmArea(int32_t windowX, int32_t windowY) {
    if (windowX < 0) return AIWantsArea();
    window_->Init(windowX, windowY, kConfirmWidth, kConfirmHeight, kTranslucent);
    window_->Draw();
    window_->PushString(magic_.name.text, GetTextColor(), 0);
    // The order of the pushes fixes the answers: the first option is number 0, kCastAnswer, and
    // the second is number 1, kCancelAnswer. Swapping them would swap their meaning.
    window_->PushOption(0);
    window_->PushString(GetTermCast(), GetTextColor(), 0);
    window_->PushOption(0);
    window_->PushString(GetTermCancel(), GetTextColor(), 0);
    // Anything but kCastAnswer counts as a refusal and brings back the picture from before the
    // range display.
    if (window_->Select(0, kCancelAnswer, nullptr, 0) == kCastAnswer) return true;
    RestoreScreenFromBuffer(kBeforeBuffer);
    return false;
}

bool CMagicCasting::ChooseSingle(int32_t windowX, int32_t windowY) {
    // The list moves the view while the focus wanders, so the origin is kept for a cancel. After a
    // choice it isn't put back, and Cast starts its view move from where the list left it.
    const int32_t originX = g_renderOriginX, originY = g_renderOriginY;
    // Set before the sort, because the nearest-first order is measured from this character.
    g_targetOrigin = caster_;
    // Sorting can change which node is first. The head goes through a CRecord pointer because Sort
    // takes that type by address, and the global must then be set to the new head, or nodes would
    // be lost from the list.
    CRecord* head = g_targetCharas;
    CRecord::Sort(&head);
    g_targetCharas = static_cast<CCharaList*>(head);
    window_->Init(windowX, windowY, kListWidth, kListHeight, kTranslucentScrolling);
    window_->PushString(setup_.heal ? kHealTargetTitle : kAttackTargetTitle, GetTextColor(), 0);
    const int count = ListTargetRows(g_targetCharas, window_.get(), caster_);
    // Cancel is pushed after the targets, so its number is count. Its value 0 reads back below as
    // a null character.
    window_->PushOption(0);
    window_->PushString(GetTermCancel(), GetTextColor(), 0);
    // The AI takes its target from the sorted list; the window has been filled but is not drawn.
    if (windowX < 0) {
        target_ = AIChooseTarget();
        return target_ != nullptr;
    }
    window_->Draw();
    // Starting at 0 makes a selection that stores nothing count as no target.
    intptr_t value = 0;
    window_->Select(0, count, &value, setup_.heal ? kHealFocus : kAttackFocus);
    target_ = reinterpret_cast<CChara*>(value);
    if (target_ != nullptr) return true;
    g_renderOriginX = originX;
    g_renderOriginY = originY;
    RestoreScreenFromBuffer(kBeforeBuffer);
    return false;
}

void CMagicCasting::Cast() {
    // 7: the effect begins.
    PlaySoundFile(magic_.castSound, false);
    PopupMagicName(caster_, magic_);
    g_trailBlendMode = magic_.trailBlend.value;
    // The single kinds and summon need a fresh map picture here, free of the list window. For an
    // area kind the buffer still holds the picture that ChooseTargets saved before it drew the
    // range.
    if (setup_.targeting != CastTargeting::kArea) {
        g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
        SaveScreenToBuffer(kBeforeBuffer);
    }
    // 8: the view moves there with the screen effect's ramp.
    int32_t fx = 0, fy = 0, sx = 0, sy = 0;
    caster_->GetFacingVectors(&fx, &fy, &sx, &sy);
    fx_ = float(fx);
    fy_ = float(fy);
    sx_ = float(sx);
    sy_ = float(sy);
    // The position and the facing must be stored before ViewCentre and SetUpTrails, since the area
    // kinds compute from these members.
    caster_->GetWorldPos(&px_, &py_, &pz_);
    // SetRenderCenterPoint changes the render origin, so the old one is read before it and the new
    // one after it. Both are kept for the way back. When ViewCentre answers false the two are
    // equal and the view doesn't travel.
    const int32_t fromX = g_renderOriginX, fromY = g_renderOriginY;
    float cx = 0, cy = 0, cz = 0;
    if (ViewCentre(&cx, &cy, &cz)) SetRenderCenterPoint(cx, cy, cz);
    const int32_t toX = g_renderOriginX, toY = g_renderOriginY;
    PlayMagicViewEffect(fromX, fromY, toX, toY, kMagicViewFrames, magic_.screenEffect.value);
    // 9, 10: the trails run out over the view's picture.
    SetUpTrails();
    PlaySoundFile(magic_.effectSound, false);
    // The body runs at least once, so a style that makes no trails still shows one frame. The
    // saved picture is put back first in every pass, or the particles and trails of earlier frames
    // would stay on the screen. The loop ends when UpdateTrails reports that nothing is left.
    for (bool more = true; more;) {
        PeekAllMessage();
        RestoreScreenFromBuffer(kViewBuffer);
        UpdateSpriteParticles(1);
        UpdateTextParticles(1);
        more = UpdateTrails();
        SyncFrame();
        FlipScreen();
    }
    // 11: the costs, unclamped (a caster left without life dies in its next map frame).
    PayForCasting(caster_, magic_, free_);
    // The effect follows the payment, so a caster who heals itself is healed from the life left
    // after the cost, and the clamp of the treatment comes last.
    Effect();
    // 12, 13.
    PlayMagicViewEffect(toX, toY, fromX, fromY, kMagicViewFrames,
                        ReverseScreenEffect(magic_.screenEffect.value));
    // Only a completed casting gets here; the early returns of Run leave no record.
    AddMagicUseRecord(caster_, &magic_);
}

// A free casting still empties the action gauge and skips only the two costs. Life 5 with a cost
// of 8 goes to -3.
void PayForCasting(CChara* caster, const CMagicData& magic, bool free) {
    caster->actionGauge = 0;
    if (free) return;
    caster->life -= float(magic.lifeCost.value);
    caster->magicGauge -= float(magic.magicCost.value);
}

// ---- What the frame offers the kinds ------------------------------------------------------

uint32_t CMagicCasting::TrailColour(uint32_t first, uint32_t second) const {
    return RandomInt(2) != 0 ? first : second;
}

void CMagicCasting::AreaViewCentre(float degrees, float* x, float* y, float* z) const {
    // Dividing by 360 instead of 180 gives half the spread in radians.
    const float half = degrees * kMagicPi / 360.0f;
    // Up to 180 degrees the cosine is not negative and the depth is the whole outer radius. Wider
    // sectors reach behind the caster, which pulls the centre back: with outer 10.5, 90 degrees
    // centre 5.25 ahead, 240 degrees 2.625 ahead, and 360 degrees on the caster.
    const float depth = outer_ + std::min(0.0f, outer_ * std::cos(half));
    *x = px_ + fx_ * depth / 2.0f;
    *y = py_ + fy_ * depth / 2.0f;
    *z = pz_;
}

bool CMagicCasting::HitRoll() const {
    // A free casting hits without drawing a random number.
    return free_ || RandomFloat(100.0f) < caster_->magicHitRate;
}

// This must run before the effect: a change left from before would be added to the new one, and
// would also keep MarkIfUnchanged from seeing a zero.
void CMagicCasting::BeginTreatment(CChara* target) {
    target->lifeChange = 0;
    target->magicChange = 0;
    target->needsRecalc = 0;
}

void CMagicCasting::RollDisorders(CChara* target) const {
    RollDisorderList(setup_.disorders, target);
}

void CMagicCasting::MarkIfUnchanged(CChara* target, float marker) const {
    // Runs after the effect and the disorders, so a change made by either counts. A 50 percent
    // heal with power 0 changes nothing and gets the marker, while a kind with percentage 0 stays
    // unmarked.
    if (target->lifeChange == 0 && setup_.percentage != 0) target->lifeChange = marker;
}

void CMagicCasting::FinishTreatment(CChara* target) {
    // Recalculation comes first because the clamps must use the maxima that hold after the
    // disorders. Clamping touches life and magicGauge but not the recorded changes.
    if (target->needsRecalc) target->RecalcStatus();
    target->life = ClampGauge(target->life, target->lifeMax);
    target->magicGauge = ClampGauge(target->magicGauge, target->magicGaugeMax);
    target->ShowGaugeChanges();
}
