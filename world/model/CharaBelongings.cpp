// What a character is given: at construction its inventory, the skills and magic of its level,
// its equipment slots and its initial items; later the skills and magic it learns, when it meets
// their requirements, and its money.
#include <algorithm>
#include <limits>

#include "platform/Format.h"
#include "scenario/Accessors.h"
#include "scenario/CharaData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/SkillData.h"
#include "world/model/Chara.h"
#include "world/model/CharaNodes.h"
#include "world/model/Equipment.h"
#include "world/model/ItemContainer.h"
#include "world/model/MagicEntry.h"
#include "world/model/ParticleRecords.h"
#include "world/window/WorldMath.h"

namespace {

// How far each floating text stands above the one raised before it this frame.
constexpr float kPopupRise = 1.6f;

// Of `pieces` given one at a time, the number the container takes before the first refusal:
// the room runs out (weight above 0), never does (0 and below, while the load is within the
// capacity), or the stack reaches the int range.
int32_t PiecesThatFit(const CItemContainer& container, const CItemData& item, int32_t pieces) {
    const int64_t weight = item.size.value;
    const int64_t room = int64_t{container.capacity} - container.load;
    int64_t fit = pieces;
    if (weight > 0) fit = room < 0 ? 0 : std::min<int64_t>(fit, room / weight);
    if (weight <= 0 && weight > room) fit = 0;
    const int64_t stackRoom =
        std::numeric_limits<int32_t>::max() - int64_t{container.CountItem(&item)};
    return int32_t(std::clamp<int64_t>(std::min(fit, stackRoom), 0, pieces));
}

CLearnedSkillNode* FindSkill(CLearnedSkillNode* head, const CSkillData* skill) {
    for (CLearnedSkillNode* node = head; node != nullptr; node = node->Next())
        if (node->Skill() == skill) return node;
    return nullptr;
}

}  // namespace

void CChara::TakeBelongings() {
    inventory = new CItemContainer(messageName.text, data->itemCapacity.value, false);

    for (const CRecord* r = data->skills; r != nullptr; r = r->next) {
        const auto* entry = static_cast<const CSkillLevelNode*>(r);
        auto* skill = static_cast<CSkillData*>(entry->ref.record);
        if (skill != nullptr && entry->learnLevel.value <= level)
            GainSkill(skill, entry->skillLevel.value, true);
    }
    for (const CRecord* r = data->magic; r != nullptr; r = r->next) {
        const auto* entry = static_cast<const CMagicLevel*>(r);
        auto* spell = static_cast<CMagicData*>(entry->ref.record);
        if (spell != nullptr && entry->learnLevel.value <= level) GainMagic(spell);
    }

    CEquipSlot* last = nullptr;
    int32_t index = 0;
    int64_t slotCount = 0;
    for (const CRecord* r = data->places; r != nullptr; r = r->next) {
        auto* place = static_cast<CEquipPlaceData*>(static_cast<const CRecordRef*>(r)->ref.record);
        if (place == nullptr) continue;
        auto* slot = new CEquipSlot(place, index++);
        ++slotCount;
        if (last != nullptr)
            last->next = slot;
        else
            equipSlots = slot;
        last = slot;
    }

    for (const CRecord* r = data->items; r != nullptr; r = r->next) {
        const auto* entry = static_cast<const CItemCount*>(r);
        auto* item = static_cast<CItemData*>(entry->ref.record);
        const int32_t pieces = entry->quantity.value;
        if (item == nullptr || pieces < 1) continue;
        if (!item->IsEquipment()) {
            // One piece at a time would pass the same test each time: the pieces that fit go
            // in at once, so a count of billions costs one call.
            const int32_t fit = PiecesThatFit(*inventory, *item, pieces);
            if (fit > 0) inventory->AddItem(item, fit);
            if (item->IsAmmunition()) SetAmmunition(item);
            continue;
        }
        // Once every slot that can take the item has had a piece, a further piece only swaps
        // for a like one, which goes into the inventory: those go in at once, as above, so a
        // weightless piece of equipment given billions of times costs no more than the rest.
        const int32_t rounds = std::min(pieces, ClampToInt(int64_t{slotCount} + 1));
        int32_t n = 0;
        for (; n < rounds; ++n) {
            const bool taken = Equip(item, inventory) == 0 || inventory->AddItem(item, 1) == 0;
            // Nothing a later piece meets differs from what refused this one.
            if (!taken) break;
        }
        if (n == rounds && n < pieces) {
            const int32_t fit = PiecesThatFit(*inventory, *item, pieces - n);
            if (fit > 0) inventory->AddItem(item, fit);
        }
    }
}

int32_t CChara::CheckRequirements(int32_t requiredLevel, const CSkillRefNode* prerequisites) const {
    const int32_t result = requiredLevel > level ? 1 : 0;
    for (const CRecord* p = prerequisites; p != nullptr; p = p->next) {
        const auto* entry = static_cast<const CSkillRefNode*>(p);
        const auto* skill = static_cast<const CSkillData*>(entry->ref.record);
        if (skill == nullptr) continue;
        const CLearnedSkillNode* learned = FindSkill(skills, skill);
        if (learned == nullptr || learned->level < entry->requiredSkillLevel.value)
            return result + 2;
    }
    return result;
}

int32_t CChara::GainSkill(CSkillData* skill, int32_t skillLevel, bool forced) {
    if (skill == nullptr) return 4;  // nothing to learn
    const int32_t met = CheckRequirements(skill->requiredLevel.value, skill->prerequisites);
    if (met != 0) return met;
    // The lower bound wins over a max level below 1.
    const int32_t n = std::max(1, std::min(skillLevel, skill->highestLevel.value));
    if (CLearnedSkillNode* learned = FindSkill(skills, skill)) {
        if (learned->level >= n) return 4;
        if (int64_t{learned->level} < int64_t{n} - 1 && !forced) return 5;
        learned->level = n;
        return 0;
    }
    if (n > 1 && !forced) return 5;
    auto* node = new CLearnedSkillNode(skill);
    node->level = n;
    CRecord* head = CRecord::Append(skills, node);
    CRecord::Sort(&head);
    skills = static_cast<CLearnedSkillNode*>(head);
    return 0;
}

int32_t CChara::GainMagic(CMagicData* newMagic) {
    if (newMagic == nullptr) return 4;  // nothing to learn
    const int32_t met = CheckRequirements(newMagic->requiredLevel.value, newMagic->prerequisites);
    if (met != 0) return met;
    if (FindListNodeByValue(magic, newMagic) != nullptr) return 4;
    CRecord* head = CRecord::Append(magic, new CMagicEntry(newMagic));
    CRecord::Sort(&head);
    magic = static_cast<CMagicEntry*>(head);
    return 0;
}

void CChara::GainMoney(int32_t amount) {
    if (amount < 0 || inventory == nullptr) return;
    inventory->AddMoney(amount);
    if (registered == 0) return;
    popupCount = ClampToInt(int64_t{popupCount} + 1);
    auto* text = new CTextParticle(FormatString("%d", amount), GetMoneyColor());
    text->x = float(x);
    text->y = float(y);
    text->z = float(double{float(z)} + double{float(height)} + popupCount * double{kPopupRise});
    text->vz = 0.1f;
    text->life = 2.0f;
    text->decay = 0.1f;
}
