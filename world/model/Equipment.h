// CEquipSlot: the slots a character wears its equipment in, one per equipment place of its
// definition; the walks over the items worn, and the list of an item's places for descriptions.
#pragma once

#include <cstdint>

#include "world/model/CharaNodes.h"

class CChara;
class CCharaEquipPlaceList;
class CEquipPlaceData;
class CItemContainer;
class CItemData;
class CMessageWindow;

class CEquipSlot : public CIntNode {
public:
    // Working bits of the equip rule and of the lists; never stored.
    static constexpr int32_t kEmpty = 1;    // to be emptied; in lists: already listed
    static constexpr int32_t kReceive = 2;  // to receive the new item
    static constexpr int32_t kCounted = 4;  // its place already counted

    int32_t index = 0;  // its position in the character's slot list, 0 first
    int32_t marks = 0;
    // The item worn; null when empty and in the second and later slots of a multi-slot item.
    CItemData* item = nullptr;
    CItemData* ammunition = nullptr;  // loaded for the weapon in this slot; null: none
    // In the second and later slots of a multi-slot item: the slot that holds the item.
    CEquipSlot* link = nullptr;
    // The linked slot's index as read, until the character's reader re-links it; -1: none.
    int32_t storedLink = -1;

    CEquipSlot() = default;  // for the save reader
    CEquipSlot(CEquipPlaceData* place, int32_t index);

    CEquipPlaceData* Place() const;
    CEquipSlot* Next() const { return static_cast<CEquipSlot*>(next); }
    // The item shown for the slot: its own, or that of the slot it links to.
    CItemData* ShownItem() const;

    // The slot's menu at (x, y): set, change, remove, detail and ammunition for `chara`, through
    // `container`; shown again while the slot shows the same item and was not emptied.
    void SlotMenu(int32_t x, int32_t y, CChara* chara, CItemContainer* container);

    CRecord* CreateNext(CDataFile&) override { return new CEquipSlot; }
    // Presence, place id, slot index, item id, ammunition id (0 none), the linked slot's index
    // (-1 none). The ids resolve in the place and item lists; the link waits in storedLink.
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
};

// Calls visit(item) for each slot of the list that holds an item of its own, in slot order:
// a multi-slot item once, through its first slot.
template <class Visit>
void ForEachWornItem(CEquipSlot* slots, Visit visit) {
    for (CEquipSlot* slot = slots; slot != nullptr; slot = slot->Next())
        if (slot->link == nullptr && slot->item != nullptr) visit(slot->item);
}

// The names of an item's places, `separator` between them: each enabled when the first slot of
// that place exists and was not counted for an earlier place of the list (it is then counted),
// else disabled; "-" (disabled) for a list without places.
void ListEquipPlaces(const CCharaEquipPlaceList* places, CMessageWindow* window,
                     const char* separator, CEquipSlot* slots);
