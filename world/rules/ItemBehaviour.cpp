// What the item kinds do in the game world: the bonuses of worn equipment, their per-frame
// effects and what they ward off; each kind's description in the item detail window, with the
// special-effect lists; and the use command: a plain item's record, the medicine's target
// choice, checks, animation and recovery, the books' teaching and the charms' casting.
#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/Format.h"
#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "platform/Random.h"
#include "platform/ScreenBuffers.h"
#include "platform/Sound.h"
#include "scenario/Accessors.h"
#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/SkillData.h"
#include "world/WorldTexts.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Equipment.h"
#include "world/model/ItemContainer.h"
#include "world/model/MagicEntry.h"
#include "world/model/Map.h"
#include "world/model/Party.h"
#include "world/model/UseLog.h"
#include "world/rules/CharaRules.h"
#include "world/view/Particles.h"
#include "world/view/View.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

// The records' vtables live in the scenario library and name these bodies, but no world code
// names them: the world's link options ask for this symbol, which brings the file in.
extern "C" const int kestu_world_item_behaviour = 1;

namespace {

// Effect entry types of weapons and armour: the static bonuses, the per-second gains, what
// armour wards off, and armour's capacity and speed.
constexpr int32_t kLifeMax = 0;
constexpr int32_t kMagicGaugeMax = 1;
constexpr int32_t kLifePerSecond = 2;
constexpr int32_t kMagicGaugePerSecond = 3;
constexpr int32_t kResistance = 4;
constexpr int32_t kDisorderBlock = 5;
constexpr int32_t kReflect = 6;
constexpr int32_t kCapacity = 7;
constexpr int32_t kSpeed = 8;

// Per-second values are given per frame at 30 frames a second.
constexpr float kFramesPerSecond = 30.0f;

template <class Effect>
const Effect* NextEffect(const Effect* effect) {
    return static_cast<const Effect*>(effect->next);
}

// A double product as the float a status holds: beyond the float range it is infinite (the
// recalculation's clamps then bound it), never an undefined conversion.
float NarrowToFloat(double value) {
    if (value > FLT_MAX) return INFINITY;
    if (value < -FLT_MAX) return -INFINITY;
    return float(value);
}

// A capacity entry in whole units: rounded half away from zero, saturated.
int32_t RoundCapacity(float value) {
    return ToIntSaturated(double(value) + (value < 0 ? -0.5 : 0.5));
}

// The gauge maxima of types 0 and 1, shared by weapons and armour.
void ApplyGaugeEffect(CChara* wearer, const CItemEffect& effect) {
    if (effect.type.value == kLifeMax) wearer->lifeMax += effect.value.AsFloat();
    if (effect.type.value == kMagicGaugeMax) wearer->magicGaugeMax += effect.value.AsFloat();
}

template <class Effect>
void ApplyPerSecondEffects(CChara* wearer, const Effect* effects) {
    for (const Effect* e = effects; e != nullptr; e = NextEffect(e)) {
        if (e->type.value == kLifePerSecond) wearer->life += e->value.AsFloat() / kFramesPerSecond;
        if (e->type.value == kMagicGaugePerSecond)
            wearer->magicGauge += e->value.AsFloat() / kFramesPerSecond;
    }
}

// ---- Description helpers ----------------------------------------------------------------------

void PushText(CMessageWindow* window, const char* text) {
    window->PushString(text, GetTextColor(), 0);
}

uint32_t FitColor(bool met) {
    return met ? GetEnabledColor() : GetDisabledColor();
}

// "kind term: the kind's term" and the indent of the kind's lines.
void BeginKindLines(CMessageWindow* window, const char* kindTerm) {
    PushText(window, FormatString("%s: %s\n", GetTermItemKind(), kindTerm));
    window->SetIndent(2);
}

// The word of a per-second entry: the gauge falls for a negative value.
const char* GradualWord(float value) {
    return value < 0 ? kEffectDecrease : kEffectIncrease;
}

// Entry texts by list; an empty text for a type that has none.
std::string WeaponEffectText(const CItemEffect& e) {
    const double v = e.value.AsFloat();
    switch (e.type.value) {
        case 0:
            return FormatString(kEffectMaxFormat, GetTermHp(), v);
        case 1:
            return FormatString(kEffectMaxFormat, GetTermMp(), v);
        case 2:
            return FormatString(kEffectGradualFormat, GetTermHp(), GradualWord(float(v)), v);
        case 3:
            return FormatString(kEffectGradualFormat, GetTermMp(), GradualWord(float(v)), v);
        case 4:
            return FormatString(kEffectDamageFormat, GetTermMagic(), e.reference.GetName(), v);
        case 5:
            return FormatString(kEffectDisorderFormat, GetTermDisorder(), e.reference.GetName(), v);
        case 6:
            return FormatString(kEffectAbsorbFormat, GetTermHp(), v);
        case 7:
            return FormatString(kEffectAbsorbFormat, GetTermMp(), v);
        case 8:
            return FormatString(kEffectKnockBackFormat, v);
        default:
            return {};
    }
}

std::string ArmorEffectText(const CItemEffect& e) {
    const double v = e.value.AsFloat();
    switch (e.type.value) {
        case kResistance:
            return FormatString(kEffectResistanceFormat, GetTermMagic(), e.reference.GetName(), v);
        case kDisorderBlock:
            return FormatString(kEffectBlockFormat, GetTermDisorder(), e.reference.GetName(), v);
        case kReflect:
            return FormatString(kEffectReflectFormat, v);
        case kCapacity:
            return FormatString(kEffectCapacityFormat, GetTermItemCapacity(),
                                RoundCapacity(e.value.AsFloat()));
        case kSpeed:
            return FormatString(kEffectSpeedFormat, GetTermWalkSpeed(), v);
        default:
            return e.type.value >= 0 && e.type.value <= 3 ? WeaponEffectText(e) : std::string();
    }
}

std::string AmmoEffectText(const CItemEffect& e) {
    const double v = e.value.AsFloat();
    switch (e.type.value) {
        case 0:
            return FormatString(kEffectDamageFormat, GetTermMagic(), e.reference.GetName(), v);
        case 1:
            return FormatString(kEffectDisorderFormat, GetTermDisorder(), e.reference.GetName(), v);
        case 2:
            return FormatString(kEffectKnockBackFormat, v);
        default:
            return {};
    }
}

// The entries' texts, ", " between them; an entry without a text still takes its separator.
template <class Effect>
void ListEffects(const Effect* effects, CMessageWindow* window,
                 std::string (*text)(const CItemEffect&)) {
    if (effects == nullptr) {
        PushText(window, "-");
        return;
    }
    for (const Effect* e = effects; e != nullptr; e = NextEffect(e)) {
        if (e != effects) PushText(window, ", ");
        const std::string entry = text(*e);
        if (!entry.empty()) PushText(window, entry.c_str());
    }
}

// "special effect term: the list" and the line's end, when the item has any.
template <class Effect>
void DescribeEffects(const Effect* effects, CMessageWindow* window,
                     std::string (*text)(const CItemEffect&)) {
    if (effects == nullptr) return;
    PushText(window, FormatString("%s: ", GetTermSpecialEffect()));
    ListEffects(effects, window, text);
    PushText(window, "\n");
}

// ---- Use helpers ------------------------------------------------------------------------------

// Where the item's picture stands beside a 20-cell-wide window (and beside the 15-cell target
// window).
constexpr int kPictureBesideWide = 22;
constexpr int kPictureBesideTarget = 17;
constexpr int kRefusalWidth = 20;
constexpr int kRefusalHeight = 5;
// The medicine's target list: translucent, with scroll marks for a long party.
constexpr int kTargetWidth = 15;
constexpr int kTargetHeight = 10;
constexpr int kTargetFlags = 3;
// The learning windows: the news at the top, the learned entry's description below it.
constexpr int kLearnedNewsY = 1;
constexpr int kLearnedInfoY = 6;
constexpr int kLearnedNewsHeight = 3;
// The pause before a book's news, as the learning sound starts.
constexpr int kLearnPauseMs = 200;

// A refusal or a message to read: the text in a 20 x 5 window at (x, y) with the item's picture
// beside it, until a key; then both windows go.
void ShowNotice(CItemData* item, const char* text, int x, int y) {
    CMessageWindow window;
    window.Init(x, y, kRefusalWidth, kRefusalHeight, 1);
    window.Draw();
    PushText(&window, text);
    CMessageWindow picture;
    item->DrawPicture(picture, x + kPictureBesideWide, y);
    window.Message(true);
    picture.Hide();
    window.Hide();
}

// The news of a learning: shown at once in a window at the top, left standing while the
// learned entry's description waits for a key below it; then hidden.
template <class ShowInfo>
void ShowLearned(const char* news, int windowX, ShowInfo showInfo) {
    CMessageWindow window;
    window.Init(windowX, kLearnedNewsY, kRefusalWidth, kLearnedNewsHeight, 1);
    window.Draw();
    PushText(&window, news);
    window.Show();
    showInfo();
    window.Hide();
}

// ---- The medicine's animation -----------------------------------------------------------------

constexpr int kMedicineStillFrames = 6;
constexpr int kMedicineParticles = 40;
constexpr int kMedicineStyleCount = 4;
constexpr int kSwirlStyle = 3;

struct MedicineParticle {
    float x = 0, y = 0, z = 0;
    int size = 1;
    float radius = 0, angle = 0;  // the swirl's place around Q
};

// Frames and particle lifetime of each style.
int MedicineFrames(int style) {
    return style == kSwirlStyle ? 40 : 30;
}
int MedicineLifetime(int style) {
    return style == kSwirlStyle ? 20 : 10;
}

MedicineParticle NewMedicineParticle(int style, float qx, float qy, float qz) {
    MedicineParticle p;
    switch (style) {
        case 0:
        case 1:
            p.x = qx + RandomFloatRange(-1, 1);
            p.y = qy + RandomFloatRange(-1, 1);
            p.z = style == 0 ? qz + 4 : qz - 4;
            p.size = RandomIntRange(5, 15);
            break;
        case 2:
            p.x = qx + RandomFloatRange(-1, 1);
            p.y = qy + RandomFloatRange(-1, 1);
            p.z = qz + RandomFloatRange(-3, 3);
            break;
        default:
            p.radius = RandomFloatRange(1.0f, 1.5f);
            p.angle = RandomFloatRange(0, float(2 * std::numbers::pi));
            p.z = qz + RandomFloatRange(-3, 0);
            p.size = RandomIntRange(5, 15);
            break;
    }
    return p;
}

// One particle of age `age` drawn onto the screen with `alpha`, then moved.
void DrawMedicineParticle(MedicineParticle& p, int style, int age, uint32_t colour, int alpha,
                          float qx, float qy) {
    const int n = std::clamp(style == 2 ? 2 * age + 1 : p.size, 1, kShadeSpriteCount);
    const float x = style == kSwirlStyle ? qx + std::cos(p.angle) * p.radius : p.x;
    const float y = style == kSwirlStyle ? qy + std::sin(p.angle) * p.radius : p.y;
    if (g_currentMap != nullptr && g_screen != nullptr) {
        int32_t sx = 0, sy = 0;
        g_currentMap->ProjectPoint(&sx, &sy, x, y, p.z, g_renderOriginX, g_renderOriginY,
                                   g_renderDir);
        const int half = n / 2;
        g_shadeSprites[n - 1].AlphaColorStamp(*g_screen, ClampToInt(int64_t{sx} - half),
                                              ClampToInt(int64_t{sy} - half), 0, 0, n, n, colour,
                                              alpha);
    }
    switch (style) {
        case 0:
            p.z -= float(age + 1) * 0.15f;
            break;
        case 1:
            p.z += float(age + 1) * 0.15f;
            break;
        case kSwirlStyle:
            p.angle -= 0.3f;
            p.z += float(age) * 0.03f;
            break;
        default:
            break;
    }
}

// A frame of the medicine's presentation: the saved map back (unless told to draw over the last
// frame), the map's particles animated; the frame's own drawing goes between the two halves.
void MedicineFrameStart(bool restore) {
    PeekAllMessage();
    if (restore) RestoreScreenFromBuffer(0);
    UpdateSpriteParticles(1);
    UpdateTextParticles(1);
}
void MedicineFrameEnd() {
    SyncFrame();
    FlipScreen();
}

// The particles of the style around Q, drawn straight onto the screen; a style the data gives
// outside 0-3 has none.
void PlayMedicineAnimation(int style, uint32_t colour1, uint32_t colour2, float qx, float qy,
                           float qz) {
    if (style < 0 || style >= kMedicineStyleCount) return;
    std::array<MedicineParticle, kMedicineParticles> particles;
    int count = 0;
    const int lifetime = MedicineLifetime(style);
    const bool keepsFirstPicture = style == 2 || style == kSwirlStyle;
    for (int f = 0; f < MedicineFrames(style); ++f) {
        MedicineFrameStart(!(f == 0 && keepsFirstPicture));
        for (int k = 0; k < 2 && count < kMedicineParticles; ++k)
            particles[size_t(count++)] = NewMedicineParticle(style, qx, qy, qz);
        for (int k = 0; k < count; ++k) {
            const int age = f - k / 2;
            const int alpha = (lifetime - age) * 256 / lifetime;
            if (alpha <= 0) continue;
            DrawMedicineParticle(particles[size_t(k)], style, age, k % 2 != 0 ? colour2 : colour1,
                                 alpha, qx, qy);
        }
        MedicineFrameEnd();
    }
}

// A recovery of `amount`, a percentage of `maximum` with the flag: added to the gauge, and its
// negative to the change the popups show.
void Recover(float& gauge, float& change, int32_t amount, float maximum, bool percent) {
    if (amount == 0) return;
    const float delta =
        percent ? NarrowToFloat(double(amount) * double(maximum) / 100.0) : float(amount);
    change = -delta;
    gauge += delta;
}

}  // namespace

// ---- Every kind -------------------------------------------------------------------------------

void CItemData::Describe(CMessageWindow* window, CChara* chara) {
    const int32_t r =
        chara != nullptr ? chara->CheckRequirements(requiredLevel.value, prerequisites) : 0;
    PushText(window, FormatString("%s: %d", GetTermItemCapacity(), size.value));
    PushText(window, FormatString("\n%s: ", GetTermItemClass()));
    ListRecordNames(classes, window, ", ");
    window->PushString(FormatString(kRequiredLevelFormat, GetTermLevel(), requiredLevel.value),
                       FitColor((r & 1) == 0), 0);
    window->PushString(FormatString(kRequiredSkillsFormat, GetTermSkill()), FitColor((r & 2) == 0),
                       0);
    ListPrerequisites(prerequisites, window, chara);
    if (description.length > 0) {
        PushText(window, "\n\n");
        PushText(window, description.text);
    }
}

int CItemData::Use(int, int, CChara* user) {
    AddItemUseRecord(user, this);
    return kUseTookPlace;
}
void CItemData::ApplyEquipStatus(CChara*) {}
void CItemData::EquipPerFrame(CChara*) {}

// ---- Weapons and armour -----------------------------------------------------------------------

int CEquipItemData::Use(int, int, CChara*) {
    return 0;  // weapons and armour are worn, not used
}

void CEquipItemData::DescribePlaces(CMessageWindow* window, CChara* chara) {
    const bool fits = chara != nullptr && chara->CanFitPlaces(onePlace != 0, places) == 0;
    window->PushString(FormatString("%s: ", GetTermEquipPlace()), FitColor(fits), 0);
    ListEquipPlaces(places, window, onePlace == 0 ? "+" : ", ",
                    chara != nullptr ? chara->equipSlots : nullptr);
    PushText(window, "\n");
}
// A weapon wards off nothing: its entries of these types mean other things at attack time.
float CEquipItemData::GetResistance(CAttributeData*) {
    return 0;
}
float CEquipItemData::GetDisorderBlock(CDisorderData*) {
    return 0;
}
float CEquipItemData::GetReflectRate() {
    return 0;
}
int32_t CEquipItemData::GetCorrection() {
    return 0;
}

void CWeaponData::Describe(CMessageWindow* window, CChara* chara) {
    BeginKindLines(window, GetTermWeapon());
    DescribePlaces(window, chara);
    PushText(window, FormatString("%s: %+d\n", GetTermAttack(), attack.value));
    PushText(window, FormatString("%s: %+d\n", GetTermMagicAttack(), magicAttack.value));
    PushText(window, FormatString("%s: %+d\n", GetTermApCapacity(), apCapacity.value));
    PushText(window, FormatString("%s: %d%%\n", GetTermAttackHitRate(), hitRate.value));
    PushText(window, FormatString("%s: %d%%\n", GetTermCritical(), criticalRate.value));
    if (ranged.value != 0) {
        PushText(window, FormatString("%s\n", GetTermRangedWeapon()));
        window->SetIndent(4);
        PushText(window, FormatString("%s: %d\n", GetTermMinRange(), minRange.value));
        PushText(window, FormatString("%s: %d\n", GetTermMaxRange(), maxRange.value));
        PushText(window, FormatString("%s: %s\n", GetTermAmmoClass(), ammoClass.GetName()));
    }
    if (effects != nullptr) {
        window->SetIndent(2);
        DescribeEffects(effects, window, WeaponEffectText);
    }
    window->SetIndent(0);
    CItemData::Describe(window, chara);
}

void CWeaponData::ApplyEquipStatus(CChara* wearer) {
    wearer->attack += float(attack.value);
    wearer->magicAttack += float(magicAttack.value);
    wearer->actionGaugeMax += float(apCapacity.value);
    // Multiplied, so two weapons give the product of their rates.
    wearer->hitRate = NarrowToFloat(double(wearer->hitRate) * hitRate.value * 0.01);
    if (ranged.value != 0) {
        wearer->minRange = minRange.value;
        wearer->maxRange = maxRange.value;
    }
    for (const CWeaponEffect* e = effects; e != nullptr; e = NextEffect(e))
        ApplyGaugeEffect(wearer, *e);
}

void CWeaponData::EquipPerFrame(CChara* wearer) {
    ApplyPerSecondEffects(wearer, effects);
}

void CArmorData::Describe(CMessageWindow* window, CChara* chara) {
    BeginKindLines(window, GetTermArmor());
    DescribePlaces(window, chara);
    PushText(window, FormatString("%s: %+d\n", GetTermDefense(), defense.value));
    PushText(window, FormatString("%s: %+d\n", GetTermMagicDefense(), magicDefense.value));
    PushText(window, FormatString("%s: %+d\n", GetTermApCapacity(), apCapacity.value));
    DescribeEffects(effects, window, ArmorEffectText);
    window->SetIndent(0);
    CItemData::Describe(window, chara);
}

void CArmorData::ApplyEquipStatus(CChara* wearer) {
    wearer->defense += float(defense.value);
    wearer->magicDefense += float(magicDefense.value);
    wearer->actionGaugeMax += float(apCapacity.value);
    for (const CArmorEffect* e = effects; e != nullptr; e = NextEffect(e)) {
        ApplyGaugeEffect(wearer, *e);
        if (e->type.value == kCapacity && wearer->inventory != nullptr) {
            CItemContainer& inventory = *wearer->inventory;
            inventory.capacity =
                ClampToInt(int64_t{inventory.capacity} + RoundCapacity(e->value.AsFloat()));
        }
        if (e->type.value == kSpeed) wearer->speed += e->value.AsFloat();
    }
}

void CArmorData::EquipPerFrame(CChara* wearer) {
    ApplyPerSecondEffects(wearer, effects);
}

float CArmorData::GetResistance(CAttributeData* attribute) {
    float sum = 0;
    for (const CArmorEffect* e = effects; e != nullptr; e = NextEffect(e))
        if (e->type.value == kResistance && e->reference.record == attribute)
            sum += e->value.AsFloat();
    return sum;
}

float CArmorData::GetDisorderBlock(CDisorderData* disorder) {
    float sum = 0;
    for (const CArmorEffect* e = effects; e != nullptr; e = NextEffect(e))
        if (e->type.value == kDisorderBlock && e->reference.record == disorder)
            sum += e->value.AsFloat();
    return sum;
}

float CArmorData::GetReflectRate() {
    float sum = 0;
    for (const CArmorEffect* e = effects; e != nullptr; e = NextEffect(e))
        if (e->type.value == kReflect) sum += e->value.AsFloat();
    return sum;
}

int32_t CArmorData::GetCorrection() {
    int64_t sum = 0;
    for (const CArmorEffect* e = effects; e != nullptr; e = NextEffect(e))
        if (e->type.value == kCapacity) sum = ClampToInt(sum + RoundCapacity(e->value.AsFloat()));
    return int32_t(sum);
}

// ---- Ammunition -------------------------------------------------------------------------------

void CAmmoData::Describe(CMessageWindow* window, CChara* chara) {
    BeginKindLines(window, GetTermAmmo());
    PushText(window, FormatString(kItemCorrectionFormat, GetTermAttack(), attack.value));
    PushText(window, FormatString(kItemCorrectionFormat, GetTermMaxRange(), range.value));
    DescribeEffects(effects, window, AmmoEffectText);
    window->SetIndent(0);
    CItemData::Describe(window, chara);
}

int CAmmoData::Use(int, int, CChara*) {
    return 0;  // ammunition is loaded, not used
}

// Nothing applies it while loaded; the item description shows the values.
void CAmmoData::ApplyEquipStatus(CChara* wearer) {
    wearer->attack += float(attack.value);
    wearer->maxRange = ClampToInt(int64_t{wearer->maxRange} + range.value);
}

// ---- Medicine ---------------------------------------------------------------------------------

void CMedicineData::Describe(CMessageWindow* window, CChara* chara) {
    BeginKindLines(window, GetTermMedicine());
    if (lifeAmount.value != 0)
        PushText(window, FormatString(kItemRecoveryFormat, GetTermHp(), lifeAmount.value));
    if (magicAmount.value != 0)
        PushText(window, FormatString(kItemRecoveryFormat, GetTermMp(), magicAmount.value));
    if (revive.value != 0)
        PushText(window, FormatString(kItemReviveFormat, GetTermIncapacitated()));
    if (disorders != nullptr) {
        PushText(window, FormatString(kItemDisorderLinksFormat, GetTermDisorder()));
        ListDisorderLinks(disorders, window);
        PushText(window, "\n");
    }
    window->SetIndent(0);
    CItemData::Describe(window, chara);
}

int CMedicineData::Use(int windowX, int windowY, CChara* user) {
    if (user == nullptr) return 0;
    const bool reviving = revive.value != 0;
    // 1. The target: a party chooses among its members; alone, the user takes it.
    CMessageWindow targetWindow;
    CChara* target = user;
    if (user->party != nullptr) {
        targetWindow.Init(windowX, windowY, kTargetWidth, kTargetHeight, kTargetFlags);
        targetWindow.Draw();
        PushText(&targetWindow, kMedicineTargetTitle);
        CMessageWindow picture;
        DrawPicture(picture, windowX + kPictureBesideTarget, windowY);
        target = user->party->SelectMember(&targetWindow, user, nullptr);
        picture.Hide();
        if (target == nullptr) {
            targetWindow.Hide();
            return 0;
        }
    } else if (reviving) {
        ShowNotice(this, FormatString(kMedicineNoPartyFormat, GetTermParty()), windowX, windowY);
        return 0;
    }

    // 2. The checks on the chosen target.
    const char* refusal = nullptr;
    if (reviving) {
        if (target->life > 0)
            refusal = FormatString(kMedicineNotDownFormat, target->messageName.text,
                                   GetTermIncapacitated());
        else if (target->cell != nullptr || target->leftCell != nullptr)
            refusal = FormatString(kMedicineWaitFormat, name.text);  // its death fade runs
    } else if (target != user) {
        const int32_t range = GetPartyItemRange();
        const double reach = range > 0 ? range + 0.5 : 0;
        if (!(target->life > 0))
            refusal =
                FormatString(kMedicineDownFormat, target->messageName.text, GetTermIncapacitated());
        else if (user->GetDistance(target) > reach)
            refusal = kMedicineTooFar;
    }
    if (refusal != nullptr) {
        ShowNotice(this, refusal, windowX + 1, windowY + 1);
        targetWindow.Hide();
        return 0;
    }

    // 3. The use: a revive brings the body back into the user's cell first.
    targetWindow.Hide();
    user->actionGauge = 0;
    if (reviving) {
        // Only the node goes: the character itself lives on, registered or not.
        UnlistMapChara(target);
        target->LinkToCell(user->cell);
        target->life = 1.0f;
        target->fade = 1.0f;
        target->x = user->x;
        target->y = user->y;
        target->z = user->z;
        AddMapChara(target);
    }

    // 4. The presentation, over the map as it stands around the user.
    float qx = 0, qy = 0, qz = 0;
    target->GetWorldPos(&qx, &qy, &qz);
    qz = float(double(qz) + target->height * 0.5);
    user->CenterView();
    SetRenderCenterCell(user->x, user->y, user->z);
    if (g_currentMap != nullptr)
        g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
    SaveScreenToBuffer(0);
    PlaySoundFile(useSound, false);
    for (int f = 0; f < kMedicineStillFrames; ++f) {
        MedicineFrameStart(true);
        MedicineFrameEnd();
    }
    PlayMedicineAnimation(effectPattern.value, effectColor1, effectColor2, qx, qy, qz);

    // 5. and 6. The recovery, the disorders, the clamps, the numbers; a harmful medicine can
    // kill, a revive leaves at least 1 life.
    const bool percentage = percent.value != 0;
    target->lifeChange = 0;
    target->magicChange = 0;
    target->needsRecalc = 0;
    Recover(target->life, target->lifeChange, lifeAmount.value, target->lifeMax, percentage);
    Recover(target->magicGauge, target->magicChange, magicAmount.value, target->magicGaugeMax,
            percentage);
    RollDisorderList(disorders, target);
    if (reviving || target->needsRecalc != 0) target->RecalcStatus();
    const float low = reviving ? 1.0f : 0.0f;
    target->life = std::clamp(target->life, low, std::max(low, target->lifeMax));
    target->magicGauge =
        std::clamp(target->magicGauge, 0.0f, std::max(0.0f, target->magicGaugeMax));
    target->ShowGaugeChanges();
    if (!(target->life > 0)) target->Kill();

    // 7. The record.
    AddItemUseRecord(user, this);
    return consumed.value != 0 ? kUseTookPlace | kUseConsumed : kUseTookPlace;
}

// ---- Books ------------------------------------------------------------------------------------

void CMagicBookData::Describe(CMessageWindow* window, CChara* chara) {
    BeginKindLines(window, GetTermMagicBook());
    PushText(window, FormatString("%s: %s\n", GetTermMagic(), magic.GetName()));
    window->SetIndent(0);
    CItemData::Describe(window, chara);
    if (auto* taught = static_cast<CMagicData*>(magic.record)) {
        PushText(window, "\n\n");
        taught->Describe(window, chara, chara != nullptr ? chara->level : 0,
                         chara != nullptr ? chara->magicAttack : 0);
    }
}

int CMagicBookData::Use(int windowX, int windowY, CChara* user) {
    auto* taught = static_cast<CMagicData*>(magic.record);
    if (taught == nullptr || user == nullptr) return 0;
    const int32_t r = user->GainMagic(taught);
    if (r != 0) {
        const char* text =
            r == 4   ? FormatString(kMagicBookKnownFormat, taught->name.text)
            : r == 2 ? FormatString(kMagicBookSkillFormat, taught->name.text, GetTermSkill())
                     : FormatString(kMagicBookLevelFormat, taught->name.text, GetTermLevel());
        ShowNotice(this, text, windowX, windowY);
        return 0;
    }
    WaitFromLastFrame(kLearnPauseMs);
    PlaySoundFile(useSound, false);
    const char* news = FormatString(kMagicLearnedFormat, user->messageName.text, GetTermMagic(),
                                    taught->name.text);
    ShowLearned(news, windowX, [&] {
        if (auto* entry = static_cast<CMagicEntry*>(FindListNodeByValue(user->magic, taught)))
            entry->ShowInfo(windowX, kLearnedInfoY, user);
    });
    AddItemUseRecord(user, this);
    return consumed.value != 0 ? kUseConsumed : 0;
}

void CSkillBookData::Describe(CMessageWindow* window, CChara* chara) {
    BeginKindLines(window, GetTermSkillBook());
    PushText(window,
             FormatString("%s: %s(%d)\n", GetTermSkill(), skill.GetName(), skillLevel.value));
    window->SetIndent(0);
    CItemData::Describe(window, chara);
    if (auto* taught = static_cast<CSkillData*>(skill.record)) {
        PushText(window, "\n\n");
        taught->Describe(window, skillLevel.value, chara);
    }
}

int CSkillBookData::Use(int windowX, int windowY, CChara* user) {
    auto* taught = static_cast<CSkillData*>(skill.record);
    if (taught == nullptr || user == nullptr) return 0;
    const int32_t level = skillLevel.value;
    const int32_t r = user->GainSkill(taught, level, skipLower.value != 0);
    if (r != 0) {
        const char* text =
            r == 5
                ? FormatString(kSkillBookLowerFormat, taught->name.text, level, GetTermSkillLevel())
            : r == 4 ? FormatString(kSkillBookKnownFormat, taught->name.text, level)
            : r == 2
                ? FormatString(kSkillBookSkillFormat, taught->name.text, level, GetTermSkill())
                : FormatString(kSkillBookLevelFormat, taught->name.text, level, GetTermLevel());
        ShowNotice(this, text, windowX, windowY);
        return 0;
    }
    WaitFromLastFrame(kLearnPauseMs);
    PlaySoundFile(useSound, false);
    const char* news = FormatString(kSkillLearnedFormat, user->messageName.text, GetTermSkill(),
                                    taught->name.text, level);
    ShowLearned(news, windowX, [&] {
        if (auto* node = static_cast<CLearnedSkillNode*>(FindListNodeByValue(user->skills, taught)))
            node->ShowInfo(windowX, kLearnedInfoY, user);
    });
    AddItemUseRecord(user, this);
    return consumed.value != 0 ? kUseConsumed : 0;
}

// ---- Charms -----------------------------------------------------------------------------------

void CCharmData::Describe(CMessageWindow* window, CChara* chara) {
    BeginKindLines(window, GetTermCharm());
    PushText(window, FormatString("%s: %s\n", GetTermMagic(), magic.GetName()));
    window->SetIndent(0);
    CItemData::Describe(window, chara);
    if (auto* cast = static_cast<CMagicData*>(magic.record)) {
        PushText(window, "\n\n");
        cast->Describe(window, nullptr, magicLevel.value, float(power.value));
    }
}

int CCharmData::Use(int, int, CChara* user) {
    auto* cast = static_cast<CMagicData*>(magic.record);
    if (cast == nullptr || user == nullptr) return 0;
    // Free: no costs, no hit rolls, the windows at the top left.
    if (cast->Execute(0, 0, user, magicLevel.value, float(power.value), true) == 0) return 0;
    AddItemUseRecord(user, this);
    return consumed.value != 0 ? kUseTookPlace | kUseConsumed : kUseTookPlace;
}
