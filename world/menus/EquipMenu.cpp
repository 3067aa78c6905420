// The equipment window: a row per slot, the linked slots of a multi-slot item right under the
// slot that holds it; and the slot menu that sets, changes, removes, inspects and loads.
#include "world/menus/EquipMenu.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Format.h"
#include "scenario/Accessors.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "world/WorldTexts.h"
#include "world/menus/Hotkeys.h"
#include "world/menus/ItemMenus.h"
#include "world/model/Chara.h"
#include "world/model/Equipment.h"
#include "world/window/MessageWindow.h"

int32_t g_slotMenuCursor = 0;

namespace {

constexpr int32_t kTranslucent = 1;
constexpr int32_t kListFlags = 3;  // translucent, scroll marks
constexpr int32_t kMenuWidth = 15;
constexpr int32_t kEquipHeight = 10;
constexpr int32_t kSlotHeight = 6;
constexpr int32_t kPictureBeside = 17;
// The item windows of the slot menu open at the top row of the screen.
constexpr int32_t kItemWindowY = 1;
constexpr int32_t kRemoveRefused = 6;

// The slot menu's actions, as its options' values.
enum SlotAction : int { kActionSet, kActionRemove, kActionDetail, kActionAmmo };

const char* PlaceName(const CEquipSlot* slot) {
    const CEquipPlaceData* place = slot->Place();
    return place != nullptr ? place->name.text : "-";
}

const char* ItemName(const CItemData* item) {
    return item != nullptr ? item->name.text : "-";
}

// One row of the equipment window, valued by the slot itself: a loaded slot's index is what
// the save said, and two slots may claim one.
void PushSlotRow(CMessageWindow* window, CEquipSlot* slot) {
    window->PushOption(reinterpret_cast<intptr_t>(slot));
    if (slot->link != nullptr) {
        window->PushString(FormatString(kEquipLinkedSlotFormat, PlaceName(slot)), GetTextColor(),
                           0);
        window->PushString(ItemName(slot->ShownItem()), GetLinkedSlotColor(), 0);
    } else {
        window->PushString(
            FormatString(kEquipSlotFormat, PlaceName(slot), ItemName(slot->ShownItem())),
            GetTextColor(), 0);
    }
}

void PushOptionText(CMessageWindow* window, intptr_t value, const char* text) {
    window->PushOption(value);
    window->PushString(text, GetTextColor(), 0);
}

bool IsRangedWeapon(const CItemData* item) {
    const auto* weapon = dynamic_cast<const CWeaponData*>(item);
    return weapon != nullptr && weapon->ranged.value != 0;
}

}  // namespace

void CChara::EquipMenu(int32_t x, int32_t y, CItemContainer* container) {
    CMessageWindow window;
    window.Init(x, y, kMenuWidth, kEquipHeight, kListFlags);
    for (;;) {
        window.Draw();
        window.Clear();
        window.PushString(GetTermEquip(), GetTextColor(), 0);
        // The linked slots of each slot that holds an item, in list order; each is marked as
        // listed under that slot. One pass, whatever the number of slots.
        std::unordered_map<const CEquipSlot*, std::vector<CEquipSlot*>> linkedUnder;
        std::unordered_set<const CEquipSlot*> holders;
        for (CEquipSlot* slot = equipSlots; slot != nullptr; slot = slot->Next()) {
            slot->marks = 0;
            if (slot->link == nullptr && slot->item != nullptr) holders.insert(slot);
            if (slot->link != nullptr && holders.count(slot->link) != 0) {
                linkedUnder[slot->link].push_back(slot);
                slot->marks |= CEquipSlot::kEmpty;
            }
        }
        int rows = 0;
        int preselected = -1;  // the first row of the remembered slot, else the first row
        const auto pushRow = [&](CEquipSlot* slot) {
            if (preselected < 0 && slot->index == equipCursor) preselected = rows;
            PushSlotRow(&window, slot);
            ++rows;
        };
        for (CEquipSlot* slot = equipSlots; slot != nullptr; slot = slot->Next()) {
            if ((slot->marks & CEquipSlot::kEmpty) != 0) continue;
            pushRow(slot);
            if (auto under = linkedUnder.find(slot); under != linkedUnder.end())
                for (CEquipSlot* linked : under->second) pushRow(linked);
        }
        PushOptionText(&window, 0, GetTermCancel());
        intptr_t value = 0;
        const int chosen = window.Select(preselected < 0 ? 0 : preselected, rows, &value, 0);
        if (chosen < 0 || chosen >= rows) {
            window.Hide();
            return;
        }
        CEquipSlot* slot = reinterpret_cast<CEquipSlot*>(value);
        if (slot == nullptr) continue;
        equipCursor = slot->index;
        chosenSlot = slot;
        slot->SlotMenu(x + 1, y + 1, this, container);
    }
}

void CEquipSlot::SlotMenu(int32_t x, int32_t y, CChara* chara, CItemContainer* container) {
    CMessageWindow window;
    window.Init(x, y, kMenuWidth, kSlotHeight, kTranslucent);
    for (;;) {
        CItemData* const shown = ShownItem();
        window.Draw();
        window.Clear();
        window.PushString(FormatString(kEquipSlotFormat, PlaceName(this), ItemName(shown)),
                          GetTextColor(), 0);
        int actions = 0;
        if (shown == nullptr) {
            PushOptionText(&window, kActionSet, FormatString(kEquipSetFormat, GetTermEquip()));
            actions = 1;
        } else {
            PushOptionText(&window, kActionSet, FormatString(kEquipChangeFormat, GetTermEquip()));
            PushOptionText(&window, kActionRemove,
                           FormatString(kEquipRemoveFormat, GetTermEquip()));
            PushOptionText(&window, kActionDetail, GetTermDetail());
            actions = 3;
            if (IsRangedWeapon(shown)) {
                // The ammunition is the weapon's, kept in the slot that holds it.
                const CEquipSlot* holder = link != nullptr ? link : this;
                PushOptionText(&window, kActionAmmo, FormatString(kEquipAmmoFormat, GetTermAmmo()));
                window.PushString(ItemName(holder->ammunition), GetTextColor(), 0);
                ++actions;
            }
        }
        PushOptionText(&window, -1, GetTermCancel());
        CMessageWindow picture;
        const bool pictured =
            shown != nullptr && shown->DrawPicture(picture, x + kPictureBeside, y);
        intptr_t value = -1;
        const int chosen = window.Select(g_slotMenuCursor, actions, &value, 0);
        if (pictured) picture.Hide();
        if (chosen < 0 || chosen >= actions) {
            window.Hide();
            return;
        }
        g_slotMenuCursor = chosen;
        bool removed = false;
        switch (value) {
            case kActionSet:
                ItemActionMenu(container, x + 1, kItemWindowY, nullptr, chara, kItemRowsEquipment);
                break;
            case kActionRemove: {
                const int32_t result = chara->Equip(nullptr, container);
                if (result == kRemoveRefused)
                    ShowMenuNotice(FormatString(kShortageFormat, GetTermItemCapacity()), x + 1,
                                   y + 1, shown);
                removed = result == 0;
                break;
            }
            case kActionDetail:
                ShowItemDetail(shown, x + 1, y + 1, chara);
                break;
            case kActionAmmo:
                ItemActionMenu(container, x + 1, kItemWindowY, nullptr, chara, kItemRowsAmmunition);
                break;
            default:
                break;
        }
        if (removed || ShownItem() != shown) {
            window.Hide();
            return;
        }
    }
}
