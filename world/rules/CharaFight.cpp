// Fighting: the targets in an area, the attack of a full action gauge and the one damage routine
// that attacks and magic share, with its experience, money, drops and kills.
#include "world/rules/CharaFight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Random.h"
#include "platform/Sound.h"
#include "scenario/Accessors.h"
#include "scenario/AttributeData.h"
#include "scenario/CharaData.h"
#include "scenario/DisorderData.h"
#include "scenario/ItemData.h"
#include "scenario/ScenarioData.h"
#include "world/WorldTexts.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Equipment.h"
#include "world/model/ItemContainer.h"
#include "world/model/TargetOrigin.h"
#include "world/rules/CharaRules.h"
#include "world/view/Particles.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

namespace {

// The facing percentages of the scenario's settings: attacker and target face each other, the
// attacker strikes a flank, the attacker stands behind.
constexpr int kFrontSetting = 2;
constexpr int kSideSetting = 3;
constexpr int kBackSetting = 4;

// The cone of a ranged weapon, in degrees.
constexpr float kRangedCone = 90.0f;
// The target shown when a weapon hit takes nothing: a change that floats up as "0".
constexpr float kZeroHitMarker = 0.1f;
// The floor of a life max the damage shares divide by (that of the recalculation).
constexpr float kLifeMaxFloor = 0.1f;
// The hit spray's size, from the damage's share of the life max in percent.
constexpr int32_t kSprayMin = 5, kSprayMax = 100;

// The drop message: its window and the picture's, in cells.
constexpr int32_t kDropWindowX = 4, kDropWindowY = 1, kDropWindowW = 20, kDropWindowH = 5;
constexpr int32_t kDropPictureX = 26, kDropPictureY = 1;
constexpr int32_t kTranslucent = 1;

// Item effect kinds that add to a sum.
constexpr int32_t kLifeAbsorb = 6;
constexpr int32_t kMagicAbsorb = 7;
constexpr int32_t kKnockBack = 8;
constexpr int32_t kAmmoKnockBack = 2;

// A roll of p percent.
bool Roll(float percent) {
    return RandomFloat(100) < percent;
}

// The victim's curve at its level, or 0 without a definition.
double RewardCurve(const CChara& victim, int curve) {
    if (victim.data == nullptr) return 0;
    return victim.data->growth[curve].ValueAt(victim.level, victim.MaxLevel());
}

// The percent of the attack attribute against one of the victim's attributes; false when the
// relation list has no entry for it.
bool FindRelation(const CAttributeData* attack, const CNamedRecord* target, int32_t* percent) {
    for (const CRecord* r = attack->relations; r != nullptr; r = r->next) {
        const auto* relation = static_cast<const CAttributeRelation*>(r);
        if (relation->ref.record == target) {
            *percent = relation->percent.value;
            return true;
        }
    }
    return false;
}

// The attacker was given `count` of the victim's `item`: the player is told, with its picture.
void ShowDrop(const CChara& attacker, CItemData* item, int32_t count) {
    char text[512];
    if (count == 1)
        std::snprintf(text, sizeof text, kDropOneFormat, attacker.messageName.text,
                      item->name.text);
    else
        std::snprintf(text, sizeof text, kDropCountFormat, attacker.messageName.text,
                      item->name.text, count);
    CMessageWindow window;
    window.Init(kDropWindowX, kDropWindowY, kDropWindowW, kDropWindowH, kTranslucent);
    window.Draw();
    window.PushString(text, GetTextColor(), 0);
    CMessageWindow picture;
    const bool shown = item->DrawPicture(picture, kDropPictureX, kDropPictureY);
    window.Message(true);
    if (shown) picture.Hide();
    window.Hide();
}

// The attacker's money and the drops of a kill; the player's side is told of each drop.
void GiveKillRewards(CChara& attacker, CChara& victim) {
    const bool side = attacker.IsPlayerSide();
    // Without an inventory there is nothing to put money or items in.
    if (attacker.inventory == nullptr) return;
    attacker.GainMoney(ToIntSaturated(RewardCurve(victim, CCharaData::kMoneyReward)));
    if (victim.data == nullptr) return;
    for (CRecord* r = victim.data->items; r != nullptr; r = r->next) {
        auto* entry = static_cast<CItemCount*>(r);
        auto* item = static_cast<CItemData*>(entry->ref.record);
        if (item == nullptr) continue;
        if (!Roll(entry->reserved.AsFloat())) continue;
        int64_t count = entry->quantity.value;
        const int32_t weight = item->size.value;
        if (weight > 0) {
            const int64_t free =
                int64_t{attacker.inventory->capacity} - int64_t{attacker.inventory->load};
            count = std::min(count, free / weight);
        }
        // A load past the capacity leaves a count below 0: nothing fits.
        if (count <= 0) continue;
        const int32_t given = ClampToInt(count);
        if (attacker.inventory->AddItem(item, given) != 0) continue;
        if (victim.inventory != nullptr) victim.inventory->TakeItem(item, given);
        if (side) ShowDrop(attacker, item, given);
    }
}

// The sums of an attack's item effects.
struct EffectSums {
    float lifeAbsorb = 0;
    float magicAbsorb = 0;
    float knockBack = 0;
};

// One effect that hits with an attribute or rolls a disorder; the absorb and knock-back kinds
// go into the sums.
void ApplyHitEffect(const CItemEffect& e, int32_t attributeKind, int32_t disorderKind,
                    int32_t knockBackKind, CChara& target, CChara& attacker, EffectSums& sums) {
    const int32_t kind = e.type.value;
    const float amount = e.value.AsFloat();
    if (kind == attributeKind) {
        if (e.reference.record != nullptr && amount > 0)
            target.TakeDamage(amount, static_cast<CAttributeData*>(e.reference.record), &attacker,
                              true);
    } else if (kind == disorderKind) {
        if (e.reference.record != nullptr)
            RollDisorder(static_cast<CDisorderData*>(e.reference.record), &target, amount);
    } else if (kind == knockBackKind) {
        sums.knockBack += amount;
    } else if (attributeKind == CWeaponEffect::kAttribute) {
        if (kind == kLifeAbsorb) sums.lifeAbsorb += amount;
        if (kind == kMagicAbsorb) sums.magicAbsorb += amount;
    }
}

// After an attack: the recalculation a disorder asked for, the clamps, the floating numbers.
void SettleGauges(CChara& chara) {
    if (chara.needsRecalc) chara.RecalcStatus();
    chara.life = ClampGauge(chara.life, chara.lifeMax);
    chara.magicGauge = ClampGauge(chara.magicGauge, chara.magicGaugeMax);
    chara.ShowGaugeChanges();
}

}  // namespace

// ---- The area query -----------------------------------------------------------------------------

void CollectTargets(CChara* actor, int32_t relationMode, float min, float max, float degrees,
                    int32_t mark) {
    ClearTargetCharas();
    if (actor == nullptr) return;
    float ax = 0, ay = 0, az = 0;
    actor->GetWorldPos(&ax, &ay, &az);
    const double half = degrees * 3.1415927 * 0.0027777778;
    const int facing = DirIndex(actor->dir);
    // Appended in map-list order under rising keys, as a sorted insert of each would leave them.
    CRecord** tail = reinterpret_cast<CRecord**>(&g_targetCharas);
    int32_t key = 0;
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        CChara* c = node->Chara();
        if (c == nullptr) continue;
        float cx = 0, cy = 0, cz = 0;
        c->GetWorldPos(&cx, &cy, &cz);
        float forward = 0, side = 0;
        switch (facing) {
            case 0:
                forward = ax - cx, side = ay - cy;
                break;
            case 1:
                forward = ay - cy, side = cx - ax;
                break;
            case 2:
                forward = cx - ax, side = cy - ay;
                break;
            default:
                forward = cy - ay, side = ax - cx;
                break;
        }
        const float dist = std::sqrt(forward * forward + side * side);
        const double angle = dist == 0 ? 0.0 : std::acos(double{forward} / dist);
        if (!(min <= dist && dist <= max && angle <= half)) {
            c->marks = 0;
            continue;
        }
        c->marks = mark;
        const CharaRelation relation = actor->Relation(c);
        const bool taken = relationMode <= kCollectFriends ? relation == RELATION_FRIEND
                           : relationMode == kCollectAll   ? true
                                                           : relation == RELATION_HOSTILE;
        if (!taken || !(c->life > 0)) continue;
        auto* entry = new CCharaList(c);
        entry->key = key;
        key = ClampToInt(int64_t{key} + 1);
        *tail = entry;
        tail = &entry->next;
    }
}

// ---- The attack -----------------------------------------------------------------------------

bool CChara::Attack() {
    // 1. Only a character standing idle with a full gauge attacks.
    if (stepFrame != 0 || actionFrame >= 0 || actionGauge < actionGaugeMax || noAttack != 0)
        return false;
    // 2. The weapon; bare hands need an attack value.
    CEquipSlot* slot = nullptr;
    CWeaponData* weapon = EquippedWeapon(&slot);
    if (weapon == nullptr && !(attack > 0)) return false;
    const bool ranged = weapon != nullptr && weapon->ranged.value != 0;
    CAmmoData* ammo = nullptr;
    CChara* target = nullptr;
    if (ranged) {
        // 3a. Loaded ammunition that the inventory holds.
        CItemData* loaded = slot->ammunition;
        if (loaded == nullptr || inventory == nullptr || inventory->CountItem(loaded) < 1)
            return false;
        if (loaded->IsAmmunition()) ammo = static_cast<CAmmoData*>(loaded);
        // 3b-c. The nearest foe of the band in the cone ahead.
        const float hi = maxRange > 0 ? float(maxRange) + 0.5f : 0.0f;
        const float lo = (minRange > 0 ? float(minRange) + 0.5f : 0.0f) - 1.0f;
        CollectTargets(this, kCollectFoes, lo, hi, kRangedCone, 0);
        if (g_targetCharas == nullptr) return false;
        // 3d.
        if (ammo != nullptr && ammo->consumed.value != 0) inventory->TakeItem(loaded, 1);
        // 3e.
        g_targetOrigin = this;
        CRecord* sorted = g_targetCharas;
        CRecord::Sort(&sorted);
        g_targetCharas = static_cast<CCharaList*>(sorted);
        target = g_targetCharas->Chara();
        // 3f. The shot flashes from figure middle to figure middle.
        auto* line = new CLineParticle(0);
        GetWorldPos(&line->fromX, &line->fromY, &line->fromZ);
        line->fromZ += float(height) * 0.5f;
        target->GetWorldPos(&line->toX, &line->toY, &line->toZ);
        line->toZ += float(target->height) * 0.5f;
        PlaySoundFile(weapon->useSound, false);
    } else {
        // 4. Melee: a living foe standing in the front cell.
        int32_t fx = 0, fy = 0;
        GetFrontCell(&fx, &fy);
        target = g_currentMap != nullptr ? g_currentMap->FindStandingChara(fx, fy, z) : nullptr;
        if (target == nullptr || !(target->life > 0) || Relation(target) != RELATION_HOSTILE)
            return false;
    }

    // 5. The hit roll.
    if (!Roll(hitRate)) {
        PlayMissSound();
    } else {
        // 6.
        if (!ranged) {
            if (weapon != nullptr)
                PlaySoundFile(weapon->useSound, false);
            else if (data != nullptr)
                PlaySoundFile(data->attackSound, false);
        }
        for (CChara* c : {target, static_cast<CChara*>(this)}) {
            c->lifeChange = 0;
            c->magicChange = 0;
            c->needsRecalc = 0;
        }
        // 7. Damage, critical, facing.
        float d = RandomFloatRange(attack * 0.5f, attack * 1.5f);
        const int32_t critical =
            weapon != nullptr ? weapon->criticalRate.value : GetUnarmedCriticalRate();
        if (float(critical) > RandomFloat(100))
            d += float(int64_t{GetCriticalDamageRate()} - 100) * attack * 0.01f;
        const int k = (DirIndex(dir) - DirIndex(target->dir)) & 3;
        const int setting = k == 0 ? kBackSetting : k == 2 ? kFrontSetting : kSideSetting;
        d = d * float(g_scenarioData->settings[setting].value) * 0.01f;
        // 8.
        target->TakeDamage(d, nullptr, this, true);
        if (weapon != nullptr) {
            // 9. The weapon's effects, then its knock-back roll.
            EffectSums sums;
            for (CRecord* r = weapon->effects; r != nullptr; r = r->next)
                ApplyHitEffect(*static_cast<CItemEffect*>(r), CWeaponEffect::kAttribute,
                               CWeaponEffect::kDisorder, kKnockBack, *target, *this, sums);
            if (Roll(sums.knockBack)) target->KnockBack(dir);
            // 10. Absorption; a weapon hit that took nothing still shows its "0". A hit reflected
            // back may have killed the attacker: the dead absorb nothing, or it would stand
            // again half faded.
            if (target->lifeChange > 0) {
                if (life > 0) {
                    const float lifeGain = sums.lifeAbsorb * target->lifeChange * 0.01f;
                    const float magicGain = sums.magicAbsorb * target->lifeChange * 0.01f;
                    life += lifeGain;
                    lifeChange -= lifeGain;
                    magicGauge += magicGain;
                    magicChange -= magicGain;
                }
            } else if (target->lifeChange == 0) {
                target->lifeChange = kZeroHitMarker;
            }
            // 11. The ammunition's effects, with a knock-back of their own.
            if (ranged) {
                EffectSums ammoSums;
                for (CRecord* r = ammo != nullptr ? ammo->effects : nullptr; r != nullptr;
                     r = r->next)
                    ApplyHitEffect(*static_cast<CItemEffect*>(r), CAmmoEffect::kAttribute,
                                   CAmmoEffect::kDisorder, kAmmoKnockBack, *target, *this,
                                   ammoSums);
                if (Roll(ammoSums.knockBack)) target->KnockBack(dir);
            }
        }
        SettleGauges(*target);
        SettleGauges(*this);
    }
    // 12. The gauge empties and the action motion starts.
    actionGauge = 0;
    idleFrame = 0;
    idleTimer = 0;
    actionFrame = 0;
    actionTimer = 0;
    return true;
}

// ---- Damage -----------------------------------------------------------------------------------

float CChara::TakeDamage(float amount, CAttributeData* attribute, CChara* attacker,
                         bool reflectable) {
    // 1.
    if (!(life > 0)) return 0;
    // 2. Its AI chooses again. A NaN from the data is no damage.
    SetAITarget(nullptr);
    if (std::isnan(amount)) amount = 0;
    float d = amount;
    // 3. The attribute against each of the victim's: a healing relation decides alone.
    bool heals = false;
    if (attribute != nullptr && data != nullptr) {
        for (const CRecord* a = data->attributes; a != nullptr; a = a->next) {
            const CNamedRecord* own = static_cast<const CRecordRef*>(a)->ref.record;
            int32_t percent = 0;
            if (own == nullptr || !FindRelation(attribute, own, &percent)) continue;
            if (percent < 0) {
                const float x = float(percent) * amount * 0.01f;
                d = heals ? std::min(d, x) : x;
                heals = true;
            } else if (!heals) {
                d = d * float(percent) * 0.01f;
            }
        }
    }
    const float lifeMaxFloor = std::max(lifeMax, kLifeMaxFloor);
    if (!heals) {
        // 4. Nothing to lessen or spray.
        if (d != 0) {
            // 5-6. Defence and resistance lessen a real hit only (e^(-def/d) of a negative d
            // runs away): a plain negative amount (negative facing or attack percents) passes
            // unchanged and heals; an attributed one ends below 0 and does nothing.
            const float def = attribute != nullptr ? magicDefense : defense;
            if (d > 0) d = d * std::exp(-def / d);
            if (attribute != nullptr) {
                if (d > 0) d -= EquipResistance(attribute);
                if (!(d > 0)) d = 0;
            }
            // 7. The spray, from the attacker (from the victim itself without one).
            const int32_t intensity =
                std::clamp(ToIntSaturated(double{d} * 100 / lifeMaxFloor), kSprayMin, kSprayMax);
            if (attacker != nullptr) {
                SprayHitParticles(float(attacker->x), float(attacker->y), float(attacker->z),
                                  intensity);
            } else {
                float wx = 0, wy = 0, wz = 0;
                GetWorldPos(&wx, &wy, &wz);
                SprayHitParticles(wx, wy, wz, intensity);
            }
            if (disorders != nullptr)
                disorders = CDisorderNode::OnDamage(disorders, this, d, attribute);
        }
        // 8. Reflection, from the amount, never reflected again.
        if (reflectable && attacker != nullptr) {
            const float r = EquipReflectRate();
            if (r > 0) attacker->TakeDamage(r * amount * 0.01f, attribute, this, false);
        }
    }
    // 9.
    life -= d;
    lifeChange += d;
    // 10. Experience for the share of the life dealt to a foe, to the root summoner.
    const CharaRelation relation =
        attacker != nullptr ? attacker->Relation(this) : RELATION_NEUTRAL;
    if (d > 0 && relation == RELATION_HOSTILE) {
        const double share = std::min(d, lifeMaxFloor) / lifeMaxFloor;
        attacker->RootSummoner()->GainExp(
            float(RewardCurve(*this, CCharaData::kExperienceReward) * share));
    }
    // 11. A kill: money, drops and the kill to the attacker itself.
    if (!(life > 0)) {
        if (attacker != nullptr) {
            if (relation != RELATION_FRIEND) GiveKillRewards(*attacker, *this);
            attacker->kills = ClampToInt(int64_t{attacker->kills} + 1);
        }
        Kill();
    }
    // 12.
    return d;
}
