// Equipment: the slots, the fit test, the equip and unequip rule with its capacity test and the
// look it gives, ammunition, the queries over what is worn and the walks that apply it.
#include "world/model/Equipment.h"

#include <limits>

#include "platform/DataFile.h"
#include "scenario/Accessors.h"
#include "scenario/CharaData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "scenario/ScenarioData.h"
#include "world/model/Chara.h"
#include "world/model/ItemContainer.h"
#include "world/window/MessageWindow.h"

namespace {

// The place an entry of a place list names; null when it names none.
CEquipPlaceData* PlaceOf(const CRecord* entry) {
    return static_cast<CEquipPlaceData*>(static_cast<const CRecordRef*>(entry)->ref.record);
}

CEquipItemData* AsEquipment(CItemData* item) {
    return item != nullptr && item->IsEquipment() ? static_cast<CEquipItemData*>(item) : nullptr;
}

// The carrying capacity the item gives while worn.
int32_t CorrectionOf(CItemData* item) {
    CEquipItemData* equipment = AsEquipment(item);
    return equipment != nullptr ? equipment->GetCorrection() : 0;
}

void ClearMarks(CEquipSlot* slots) {
    for (CEquipSlot* slot = slots; slot != nullptr; slot = slot->Next()) slot->marks = 0;
}

CEquipSlot* FirstSlotOf(CEquipSlot* slots, const CEquipPlaceData* place) {
    for (CEquipSlot* slot = slots; slot != nullptr; slot = slot->Next())
        if (slot->Place() == place) return slot;
    return nullptr;
}

// The first slot of the place that is to receive nothing yet: with `freeOnly`, one that holds
// no item and links to none.
CEquipSlot* FindTarget(CEquipSlot* slots, const CEquipPlaceData* place, bool freeOnly) {
    for (CEquipSlot* slot = slots; slot != nullptr; slot = slot->Next()) {
        if (slot->Place() != place || (slot->marks & CEquipSlot::kReceive) != 0) continue;
        if (freeOnly && (slot->item != nullptr || slot->link != nullptr)) continue;
        return slot;
    }
    return nullptr;
}

// Whether the container has room in its stacks for every item the marked slots give back:
// a stack never passes the int range, so a piece it cannot count would be lost.
bool StacksTakeBack(CEquipSlot* slots, const CItemContainer& container) {
    for (CEquipSlot* slot = slots; slot != nullptr; slot = slot->Next()) {
        if ((slot->marks & CEquipSlot::kEmpty) == 0 || slot->link != nullptr ||
            slot->item == nullptr)
            continue;
        int64_t pieces = 0;
        for (CEquipSlot* other = slots; other != nullptr; other = other->Next())
            if ((other->marks & CEquipSlot::kEmpty) != 0 && other->link == nullptr &&
                other->item == slot->item)
                ++pieces;
        if (container.CountItem(slot->item) + pieces > std::numeric_limits<int32_t>::max())
            return false;
    }
    return true;
}

bool AnythingComesOff(CEquipSlot* slots) {
    for (CEquipSlot* slot = slots; slot != nullptr; slot = slot->Next())
        if ((slot->marks & CEquipSlot::kEmpty) != 0 && slot->link == nullptr &&
            slot->item != nullptr)
            return true;
    return false;
}

}  // namespace

// ---- CEquipSlot -------------------------------------------------------------------------------

CEquipSlot::CEquipSlot(CEquipPlaceData* place, int32_t slotIndex)
    : CIntNode(place), index(slotIndex) {}

CEquipPlaceData* CEquipSlot::Place() const {
    return static_cast<CEquipPlaceData*>(value);
}

CItemData* CEquipSlot::ShownItem() const {
    return link != nullptr ? link->item : item;
}

bool CEquipSlot::Load(CDataFile& file) {
    item = nullptr;
    ammunition = nullptr;
    link = nullptr;
    storedLink = -1;
    int32_t itemId = 0;
    int32_t ammunitionId = 0;
    if (!CIntNode::Load(file)) return false;
    if (!file.Read32(index) || !file.Read32(itemId) || !file.Read32(ammunitionId) ||
        !file.Read32(storedLink)) {
        follows = false;  // a node cut short ends the list
        storedLink = -1;
        return false;
    }
    if (g_scenarioData == nullptr) return true;
    // A slot of a place the scenario lost stays, so that the indices behind it still link.
    value = CRecord::FindById(g_scenarioData->equipPlaceList, storedId_);
    item = static_cast<CItemData*>(CRecord::FindById(g_scenarioData->itemList, itemId));
    ammunition = static_cast<CItemData*>(CRecord::FindById(g_scenarioData->itemList, ammunitionId));
    return true;
}

bool CEquipSlot::Save(CDataFile& file) {
    return CIntNode::Save(file) && file.Write32(uint32_t(index)) &&
           file.Write32(uint32_t(item != nullptr ? item->id : 0)) &&
           file.Write32(uint32_t(ammunition != nullptr ? ammunition->id : 0)) &&
           file.Write32(uint32_t(link != nullptr ? link->index : -1));
}

void ListEquipPlaces(const CCharaEquipPlaceList* places, CMessageWindow* window,
                     const char* separator, CEquipSlot* slots) {
    ClearMarks(slots);
    bool any = false;
    for (const CRecord* entry = places; entry != nullptr; entry = entry->next) {
        const CEquipPlaceData* place = PlaceOf(entry);
        if (place == nullptr) continue;
        if (any) window->PushString(separator, GetTextColor(), 0);
        any = true;
        CEquipSlot* slot = FirstSlotOf(slots, place);
        const bool free = slot != nullptr && (slot->marks & CEquipSlot::kCounted) == 0;
        if (free) slot->marks |= CEquipSlot::kCounted;
        window->PushString(place->name.text, free ? GetEnabledColor() : GetDisabledColor(), 0);
    }
    if (!any) window->PushString("-", GetDisabledColor(), 0);
}

// ---- The equip rule ---------------------------------------------------------------------------

int32_t CChara::CanFitPlaces(bool onePlace, const CCharaEquipPlaceList* places) {
    ClearMarks(equipSlots);
    bool anyPlace = false;
    for (const CRecord* entry = places; entry != nullptr; entry = entry->next) {
        const CEquipPlaceData* place = PlaceOf(entry);
        if (place == nullptr) continue;
        anyPlace = true;
        CEquipSlot* slot = FirstSlotOf(equipSlots, place);
        if (onePlace) {
            if (slot != nullptr) return 0;
            continue;
        }
        // Each place takes the first slot of its own: a place listed twice never fits.
        if (slot == nullptr || (slot->marks & CEquipSlot::kCounted) != 0) return 4;
        slot->marks |= CEquipSlot::kCounted;
    }
    return anyPlace && !onePlace ? 0 : 4;
}

void CChara::MarkForRemoval(CEquipSlot* slot, int64_t& load, int64_t& capacity) {
    CEquipSlot* holder = slot->link != nullptr ? slot->link : slot;
    if (holder->item == nullptr) return;
    // Counted once per slot that asks for it, so an item that leaves two taken slots weighs
    // twice here, although it goes back once.
    load += holder->item->size.value;
    capacity -= CorrectionOf(holder->item);
    for (CEquipSlot* s = equipSlots; s != nullptr; s = s->Next())
        if (s == holder || s->link == holder) s->marks |= CEquipSlot::kEmpty;
}

int32_t CChara::Equip(CItemData* item, CItemContainer* container) {
    CEquipItemData* equipment = AsEquipment(item);
    if (item != nullptr) {
        if (equipment == nullptr || CanFitPlaces(equipment->onePlace != 0, equipment->places) != 0)
            return 4;
        const int32_t unmet = CheckRequirements(item->requiredLevel.value, item->prerequisites);
        if (unmet != 0) return unmet;
    }

    ClearMarks(equipSlots);
    int64_t load = container != nullptr ? container->load : 0;
    int64_t capacity = container != nullptr ? container->capacity : 0;
    if (equipment == nullptr) {
        if (chosenSlot != nullptr) MarkForRemoval(chosenSlot, load, capacity);
    } else {
        const bool onePlace = equipment->onePlace != 0;
        bool found = false;
        const CRecord* chosenEntry = nullptr;
        if (chosenSlot != nullptr) {
            for (const CRecord* entry = equipment->places; entry != nullptr; entry = entry->next) {
                if (PlaceOf(entry) != nullptr && PlaceOf(entry) == chosenSlot->Place()) {
                    chosenEntry = entry;
                    break;
                }
            }
            if (chosenEntry == nullptr) return 5;
            chosenSlot->marks |= CEquipSlot::kReceive;
            found = true;
            MarkForRemoval(chosenSlot, load, capacity);
        }
        for (const CRecord* entry = equipment->places; entry != nullptr; entry = entry->next) {
            if (onePlace && found) break;
            const CEquipPlaceData* place = PlaceOf(entry);
            if (entry == chosenEntry || place == nullptr) continue;
            CEquipSlot* target = FindTarget(equipSlots, place, true);
            if (target == nullptr) {
                // Any one place: a free slot of a later place is better than replacing here.
                if (onePlace && entry->next != nullptr && PlaceOf(entry->next) != nullptr) continue;
                target = FindTarget(equipSlots, place, false);
                if (target == nullptr) continue;
            }
            target->marks |= CEquipSlot::kReceive;
            found = true;
            MarkForRemoval(target, load, capacity);
        }
        // Answering 0 with no slot taken would let the caller take the item out of its
        // container with nowhere to wear it.
        if (!found) return 4;
    }

    if (load > capacity) return 6;
    // What comes off must have somewhere to go.
    if (AnythingComesOff(equipSlots) &&
        (container == nullptr || !StacksTakeBack(equipSlots, *container)))
        return 6;

    for (CEquipSlot* slot = equipSlots; slot != nullptr; slot = slot->Next()) {
        if ((slot->marks & CEquipSlot::kEmpty) == 0) continue;
        if (slot->link != nullptr) {
            slot->link = nullptr;
        } else if (slot->item != nullptr) {
            // The capacity test above has decided with the capacity the removal leaves; the
            // container's own test would still count a removed item's capacity bonus.
            container->ReturnItem(slot->item);
            slot->item = nullptr;
        }
    }
    if (equipment != nullptr) {
        CEquipSlot* first = nullptr;
        for (CEquipSlot* slot = equipSlots; slot != nullptr; slot = slot->Next()) {
            if ((slot->marks & CEquipSlot::kReceive) == 0) continue;
            if (first == nullptr) {
                first = slot;
                slot->item = item;
                slot->ammunition = nullptr;
            } else {
                slot->link = first;
            }
        }
    }

    RecalcStatus();
    graphicSet = 0;
    if (data != nullptr) {
        graphicSet = data->ChooseGraphicSet([this](const CItemClassData* itemClass) {
            bool worn = false;
            ForEachWornItem(equipSlots, [&](CItemData* wornItem) {
                if (FindRefNodeByTarget(wornItem->classes, itemClass) != nullptr) worn = true;
            });
            return worn;
        });
    }
    return 0;
}

int32_t CChara::SetAmmunition(CItemData* item) {
    if (item == nullptr) return 5;
    const int32_t unmet = CheckRequirements(item->requiredLevel.value, item->prerequisites);
    if (unmet != 0) return unmet;
    CEquipSlot* slot = nullptr;
    const CWeaponData* weapon = EquippedWeapon(&slot);
    if (weapon == nullptr) return 4;
    const CNamedRecord* ammoClass = weapon->ammoClass.record;
    if (weapon->ranged.value == 0 || ammoClass == nullptr ||
        FindRefNodeByTarget(item->classes, ammoClass) == nullptr)
        return 5;
    slot->ammunition = item;
    return 0;
}

int32_t CChara::CountEquipped(const CItemData* item) const {
    if (item == nullptr || !item->IsEquipment()) return 0;
    int32_t count = 0;
    for (const CEquipSlot* slot = equipSlots; slot != nullptr; slot = slot->Next())
        if (slot->link == nullptr && slot->item == item) ++count;
    return count;
}

CWeaponData* CChara::EquippedWeapon(CEquipSlot** slot) const {
    for (CEquipSlot* s = equipSlots; s != nullptr; s = s->Next()) {
        if (s->link != nullptr) continue;
        if (auto* weapon = dynamic_cast<CWeaponData*>(s->item)) {
            if (slot != nullptr) *slot = s;
            return weapon;
        }
    }
    if (slot != nullptr) *slot = nullptr;
    return nullptr;
}

// ---- The walks over what is worn --------------------------------------------------------------

void CChara::ApplyEquipBonuses() {
    ForEachWornItem(equipSlots, [this](CItemData* item) { item->ApplyEquipStatus(this); });
}

void CChara::ApplyEquipPerFrame() {
    ForEachWornItem(equipSlots, [this](CItemData* item) { item->EquipPerFrame(this); });
}

float CChara::EquipResistance(CAttributeData* attribute) const {
    float sum = 0;
    ForEachWornItem(equipSlots, [&](CItemData* item) {
        if (CEquipItemData* equipment = AsEquipment(item))
            sum += equipment->GetResistance(attribute);
    });
    return sum;
}

float CChara::EquipDisorderBlock(CDisorderData* disorder) const {
    float sum = 0;
    ForEachWornItem(equipSlots, [&](CItemData* item) {
        if (CEquipItemData* equipment = AsEquipment(item))
            sum += equipment->GetDisorderBlock(disorder);
    });
    return sum;
}

float CChara::EquipReflectRate() const {
    float sum = 0;
    ForEachWornItem(equipSlots, [&](CItemData* item) {
        if (CEquipItemData* equipment = AsEquipment(item)) sum += equipment->GetReflectRate();
    });
    return sum;
}
