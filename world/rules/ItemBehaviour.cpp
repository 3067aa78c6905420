// What the item kinds do in the game world: the bonuses of worn equipment, their per-frame
// effects and what they ward off. Describing and using items show and change nothing yet.
#include <cfloat>
#include <cmath>

#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/ItemData.h"
#include "world/map/WorldMath.h"
#include "world/rules/Chara.h"
#include "world/rules/ItemContainer.h"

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

}  // namespace

// ---- Every kind -------------------------------------------------------------------------------

void CItemData::Describe(CMessageWindow*, CChara*) {}
int CItemData::Use(int, int, CChara*) {
    return 0;
}
void CItemData::ApplyEquipStatus(CChara*) {}
void CItemData::EquipPerFrame(CChara*) {}

// ---- Weapons and armour -----------------------------------------------------------------------

int CEquipItemData::Use(int, int, CChara*) {
    return 0;  // weapons and armour are worn, not used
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

int CAmmoData::Use(int, int, CChara*) {
    return 0;  // ammunition is loaded, not used
}

// Nothing applies it while loaded; the item description shows the values.
void CAmmoData::ApplyEquipStatus(CChara* wearer) {
    wearer->attack += float(attack.value);
    wearer->maxRange = ClampToInt(int64_t{wearer->maxRange} + range.value);
}

// ---- The kinds that are used ------------------------------------------------------------------

void CMedicineData::Describe(CMessageWindow*, CChara*) {}
int CMedicineData::Use(int, int, CChara*) {
    return 0;
}
void CMagicBookData::Describe(CMessageWindow*, CChara*) {}
int CMagicBookData::Use(int, int, CChara*) {
    return 0;
}
void CSkillBookData::Describe(CMessageWindow*, CChara*) {}
int CSkillBookData::Use(int, int, CChara*) {
    return 0;
}
void CCharmData::Describe(CMessageWindow*, CChara*) {}
int CCharmData::Use(int, int, CChara*) {
    return 0;
}
