// The item menus: the item and action windows of a container, the exchange window, the money
// transfer and the shop's sell menu.
#include "world/menus/ItemMenus.h"

#include <algorithm>
#include <climits>

#include "platform/Format.h"
#include "scenario/Accessors.h"
#include "scenario/ItemData.h"
#include "world/WorldTexts.h"
#include "world/menus/Hotkeys.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/ItemContainer.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

int32_t g_itemActionCursor = 0;
int32_t g_itemListCursor = 0;
int32_t g_sellActionCursor = 0;

namespace {

constexpr int32_t kTranslucent = 1;
constexpr int32_t kListFlags = 3;  // translucent, scroll marks
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignCentre = 1;
constexpr int32_t kAlignRight = 2;
constexpr int32_t kLoadGaugeStyle = 4;
// The item window: the load and list windows of a container, the other's beside them.
constexpr int32_t kListWidth = 15;
constexpr int32_t kLoadHeight = 2;
constexpr int32_t kListHeight = 20;
constexpr int32_t kListBelow = 4;
constexpr int32_t kOtherBeside = 17;
// The action window and the item's picture beside it.
constexpr int32_t kActionWidth = 15;
constexpr int32_t kActionHeight = 8;
constexpr int32_t kActionPictureBeside = 17;
// The question windows of a discard, a move or a sale, and their pictures.
constexpr int32_t kQuestionWidth = 20;
constexpr int32_t kQuestionHeight = 5;
constexpr int32_t kSellQuestionHeight = 6;
constexpr int32_t kPictureBeside = 22;
// The detail window.
constexpr int32_t kDetailCells = 20;
// The exchange window.
constexpr int32_t kExchangeWidth = 15;
constexpr int32_t kExchangeHeight = 11;
constexpr int32_t kExchangeBoxHeight = 13;
constexpr int32_t kExchangeBarWidth = 14;
constexpr int32_t kItemWindowRow = 1;
// The sell menu's load window.
constexpr int32_t kSellLoadHeight = 3;
constexpr int32_t kSellListBelow = 5;
constexpr int32_t kSellActionCancel = 2;
// CheckRequirements' bit of a missing prerequisite.
constexpr int32_t kSkillMissing = 2;

// The action window's choices.
enum ItemAction : intptr_t {
    kActionUse,
    kActionDetail,
    kActionRegister,
    kActionDiscard,
    kActionMove,
    kActionCancel,
};

// The yes / no question's options: "いいえ" preselected and the cancel.
constexpr int kNoIndex = 1;

void PushText(CMessageWindow* window, const char* text) {
    window->PushString(text, GetTextColor(), 0);
}

void PushOptionText(CMessageWindow* window, intptr_t value, const char* text) {
    window->PushOption(value);
    PushText(window, text);
}

// The stack at `index` of the list, null beyond it.
CItemStack* StackAt(CItemStack* stacks, intptr_t index) {
    CItemStack* stack = stacks;
    for (intptr_t i = 0; i < index && stack != nullptr; ++i) stack = stack->Next();
    return index < 0 ? nullptr : stack;
}

bool PassesMode(const CItemData* item, int32_t mode) {
    if (item == nullptr) return false;
    if (mode == kItemRowsEquipment) return item->IsEquipment();
    if (mode == kItemRowsAmmunition) return item->IsAmmunition();
    return true;
}

// The load line of the item window and its bar: a box by its name; an inventory by `label`,
// with the equipment's part of the capacity when there is one.
void PushLoadLine(CMessageWindow* window, const CItemContainer& container, const char* label) {
    const char* text = nullptr;
    if (container.itemBox != 0) {
        text = FormatString("%s: %d/%d\n", container.name.text, container.load, container.capacity);
    } else if (container.capacity == container.baseCapacity) {
        text = FormatString("%s: %d/%d\n", label, container.load, container.capacity);
    } else {
        const long long bonus = static_cast<long long>(container.capacity) - container.baseCapacity;
        text = FormatString("%s: %d/%d (%d%+lld)\n", label, container.load, container.capacity,
                            container.baseCapacity, bonus);
    }
    PushText(window, text);
    window->PushGraph(kListWidth, kAlignLeft, kLoadGaugeStyle, container.load, container.capacity);
}

// The yes / no question of a single piece: 1 for yes; no and cancel are 0.
int AskYesNo(CMessageWindow* window) {
    PushOptionText(window, 1, kItemYes);
    PushOptionText(window, 0, kItemNo);
    intptr_t answer = 0;
    const int chosen = window->Select(kNoIndex, kNoIndex, &answer, 0);
    return chosen == kNoIndex ? 0 : int(answer);
}

// How many pieces of `count` a question asks for: one piece by yes / no, more by a number,
// cut to the count. Below 1: none.
int AskPieces(CMessageWindow* window, int32_t count, int initial) {
    const int answer = count >= 2 ? window->InputNumber(initial, 0) : AskYesNo(window);
    return std::min(answer, count);
}

// A requirement the character does not meet, said at (x, y): true when refused.
bool RefuseRequirements(CChara* character, CItemData* item, int32_t x, int32_t y) {
    const int32_t unmet =
        character->CheckRequirements(item->requiredLevel.value, item->prerequisites);
    if (unmet == 0) return false;
    const char* text = unmet == kSkillMissing
                           ? FormatString(kItemSkillFormat, item->name.text, GetTermSkill())
                           : FormatString(kItemLevelFormat, item->name.text, GetTermLevel());
    ShowMenuNotice(text, x, y, item);
    return true;
}

// The refusal of an equip, said at (x, y).
void ShowEquipRefusal(int32_t result, CItemData* item, int32_t x, int32_t y) {
    const char* name = item->name.text;
    const char* text = nullptr;
    switch (result) {
        case 1:
        case 3:
            text = FormatString(kItemLevelFormat, name, GetTermLevel());
            break;
        case 2:
            text = FormatString(kItemSkillFormat, name, GetTermSkill());
            break;
        case 4:
            text = FormatString(kItemNotEquippableFormat, name, GetTermItem(), GetTermEquip());
            break;
        case 5:
            text = FormatString(kItemPlaceRefusedFormat, name, GetTermEquip());
            break;
        case 6:
            text = FormatString(kItemCapacityShortFormat, name, GetTermItemCapacity());
            break;
        default:
            return;
    }
    ShowMenuNotice(text, x, y, item);
}

// What the item window does after an action.
enum class AfterAction { kList, kEnd, kEndAllMenus };

// Equip, load or use (step by the item's kind) by the character.
AfterAction UseByCharacter(CItemContainer* container, CItemData* item, CChara* character, int32_t x,
                           int32_t y, int32_t mode) {
    const bool fromSlotMenu = mode == kItemRowsEquipment || mode == kItemRowsAmmunition;
    if (item->IsEquipment()) {
        // What the change takes off may fill the room the piece leaves. Equip puts what comes
        // off into the container, so the load afterwards is what the stacks weigh.
        container->load = ClampToInt(int64_t{container->load} - item->size.value);
        const int32_t result = character->Equip(item, container);
        container->load = container->StacksWeight();
        if (result != 0) {
            ShowEquipRefusal(result, item, x + 2, y + 6);
            return AfterAction::kList;
        }
        container->TakeItem(item, 1);
        return fromSlotMenu ? AfterAction::kEnd : AfterAction::kList;
    }
    if (RefuseRequirements(character, item, x + 2, y + 6)) return AfterAction::kList;
    if (item->IsAmmunition()) {
        const int32_t result = character->SetAmmunition(item);
        if (result == 4)
            ShowMenuNotice(
                FormatString(kItemNoWeaponFormat, item->name.text, GetTermWeapon(), GetTermEquip()),
                x + 2, y + 6, item);
        else if (result == 5)
            ShowMenuNotice(FormatString(kItemAmmoRefusedFormat, item->name.text, GetTermWeapon(),
                                        GetTermLoadAmmo()),
                           x + 2, y + 6, item);
        else if (result != 0)
            ShowEquipRefusal(result, item, x + 2, y + 6);
        if (result != 0) return AfterAction::kList;
        return fromSlotMenu ? AfterAction::kEnd : AfterAction::kList;
    }
    const int used = item->Use(x + 2, y + 6, character);
    if ((used & kUseConsumed) != 0) container->TakeItem(item, 1);
    return (used & kUseTookPlace) != 0 ? AfterAction::kEndAllMenus : AfterAction::kList;
}

void Register(CItemData* item, int32_t x, int32_t y) {
    CHotkeySlot* slot = RunHotkeyMenu(x + 2, y + 6, false);
    if (slot == nullptr) return;
    slot->SetItem(item);
    ShowMenuNotice(FormatString(kRegisteredFormat, item->name.text, GetTermHotkey()), x + 2, y + 6,
                   item);
}

void Discard(CItemContainer* container, CItemData* item, int32_t count, int32_t x, int32_t y) {
    if (item->noDiscard != 0) {
        ShowMenuNotice(FormatString(kItemNoDiscardFormat, item->name.text, GetTermItem()), x + 2,
                       y + 6, item);
        return;
    }
    CMessageWindow window;
    window.Init(x + 2, y + 6, kQuestionWidth, kQuestionHeight, kTranslucent);
    window.Draw();
    if (count >= 2)
        PushText(&window, FormatString(kItemDiscardCountFormat, item->name.text, GetTermQuantity(),
                                       count, GetTermQuantity()));
    else
        PushText(&window, FormatString(kItemDiscardOneFormat, item->name.text, GetTermItem()));
    const int pieces = AskPieces(&window, count, 0);
    if (pieces >= 1) {
        ShowMenuNotice(FormatString(kItemDiscardedFormat, item->name.text), x + 3, y + 7, item);
        container->TakeItem(item, pieces);
    }
    window.Hide();
}

void Move(CItemContainer* container, CItemContainer* other, CItemData* item, int32_t count,
          int32_t x, int32_t y) {
    if (item->noTransfer != 0) {
        ShowMenuNotice(FormatString(kItemNoTransferFormat, item->name.text,
                                    container->itemBox != 0 ? kItemTakeOutStem : kItemLetGoStem),
                       x + 2, y + 6, item);
        return;
    }
    int pieces = 1;
    if (count >= 2) {
        CMessageWindow window;
        window.Init(x + 2, y + 6, kQuestionWidth, kQuestionHeight, kTranslucent);
        window.Draw();
        PushText(&window, FormatString(kItemMoveCountFormat, item->name.text, GetTermQuantity(),
                                       count, GetTermQuantity()));
        pieces = std::min(window.InputNumber(count, 0), count);
        window.Hide();
    }
    if (pieces < 1) return;
    if (other->AddItem(item, pieces) != 0) {
        ShowMenuNotice(FormatString(kItemMoveShortFormat, GetTermItemCapacity()), x + 3, y + 7,
                       item);
        return;
    }
    container->TakeItem(item, pieces);
}

// The option of moving to the other container.
const char* MoveLabel(const CItemContainer& container, const CItemContainer& other) {
    if (container.itemBox != 0) return kItemTakeOut;
    return FormatString(kItemGiveToFormat, other.name.text,
                        other.itemBox != 0 ? kItemPutIn : kItemHandOver);
}

// The action window of the chosen stack (steps 3 to 11).
AfterAction RunItemAction(CItemContainer* container, CItemStack* stack, CItemContainer* other,
                          CChara* character, int32_t x, int32_t y, int32_t mode) {
    CItemData* item = stack->Item();
    const int32_t count = stack->count;
    CMessageWindow window;
    window.Init(x + 1, y + 5, kActionWidth, kActionHeight, kTranslucent);
    window.Draw();
    PushText(&window, FormatString("%s\n%s: %d", item->name.text, GetTermQuantity(), stack->count));
    int options = 0;
    if (character != nullptr) {
        const char* term = item->IsEquipment()    ? GetTermEquip()
                           : item->IsAmmunition() ? GetTermLoadAmmo()
                                                  : GetTermUse();
        PushOptionText(&window, kActionUse, term);
        ++options;
    }
    PushOptionText(&window, kActionDetail, GetTermDetail());
    PushOptionText(&window, kActionRegister, FormatString(kRegisterFormat, GetTermHotkey()));
    PushOptionText(&window, kActionDiscard, kItemDiscard);
    options += 3;
    if (other != nullptr) {
        PushOptionText(&window, kActionMove, MoveLabel(*container, *other));
        ++options;
    }
    PushOptionText(&window, kActionCancel, GetTermCancel());
    CMessageWindow picture;
    const bool shown = item->DrawPicture(picture, x + 1 + kActionPictureBeside, y + 5);
    intptr_t action = kActionCancel;
    const int chosen = window.Select(g_itemActionCursor, options, &action, 0);
    AfterAction after = AfterAction::kList;
    if (chosen >= 0 && chosen < options) {
        g_itemActionCursor = chosen;
        switch (action) {
            case kActionUse:
                after = UseByCharacter(container, item, character, x, y, mode);
                break;
            case kActionDetail:
                ShowItemDetail(item, x + 2, y + 6, g_currentChara);
                break;
            case kActionRegister:
                Register(item, x, y);
                break;
            case kActionDiscard:
                Discard(container, item, count, x, y);
                break;
            case kActionMove:
                Move(container, other, item, count, x, y);
                break;
            default:
                break;
        }
    }
    if (shown) picture.Hide();
    window.Hide();
    return after;
}

// The price of one piece at `percent` %: "売却不可" for an item that cannot be sold.
void PushUnitPrice(CMessageWindow* window, const CItemData& item, int32_t percent) {
    if (item.noSale != 0) {
        window->PushString(kSellNotForSale, GetDisabledColor(), 0);
        return;
    }
    const int64_t unit = SellPrice(item.price.value, 1, percent);
    const char* text =
        unit < 10
            ? FormatString("%.1f%s", double(item.price.value) * percent * 0.01, GetTermCurrency())
            : FormatString("%lld%s", static_cast<long long>(unit), GetTermCurrency());
    window->PushString(text, GetEnabledColor(), 0);
}

// A sale of the chosen stack (step 5 of the sell menu); true when pieces were sold.
bool Sell(CItemContainer* container, CItemStack* stack, int32_t x, int32_t y, int32_t percent) {
    CItemData* item = stack->Item();
    const int32_t count = stack->count;
    if (item->noSale != 0) {
        ShowMenuNotice(FormatString(kSellRefusedFormat, item->name.text, GetTermItem()), x + 2,
                       y + 7, item);
        return false;
    }
    CMessageWindow window;
    window.Init(x + 2, y + 7, kQuestionWidth, kSellQuestionHeight, kTranslucent);
    window.Draw();
    stack->ShowSellRow(&window, percent);
    PushText(&window, "\n");
    window.SetAlign(kAlignLeft);
    if (count >= 2)
        PushText(&window,
                 FormatString(kSellCountFormat, GetTermQuantity(), count, GetTermQuantity()));
    else
        PushText(&window, FormatString(kSellOneFormat, GetTermItem()));
    const int pieces = AskPieces(&window, count, 0);
    if (pieces >= 1) {
        const int64_t price = SellPrice(item->price.value, pieces, percent);
        ShowMenuNotice(
            FormatString(kSoldFormat, item->name.text, ClampToInt(price), GetTermCurrency()), x + 3,
            y + 8, item);
        container->AddMoney(price);
        container->TakeItem(item, pieces);
    }
    window.Hide();
    return pieces >= 1;
}

}  // namespace

int ListItemRows(const CItemStack* stacks, CMessageWindow* window, int32_t mode) {
    int rows = 0;
    intptr_t index = 0;
    for (const CItemStack* stack = stacks; stack != nullptr; stack = stack->Next(), ++index) {
        const CItemData* item = stack->Item();
        if (!PassesMode(item, mode)) continue;
        window->PushOption(index);
        PushText(window, stack->count >= 2
                             ? FormatString(kItemCountFormat, item->name.text, stack->count)
                             : item->name.text);
        ++rows;
    }
    return rows;
}

void ShowItemDetail(CItemData* item, int32_t x, int32_t y, CChara* character) {
    if (item == nullptr) return;
    CMessageWindow window;
    window.Init(x, y, kDetailCells, kDetailCells, kListFlags);
    window.Draw();
    window.SetAlign(kAlignCentre);
    PushText(&window, FormatString("%s\n", item->name.text));
    window.SetAlign(kAlignLeft);
    item->Describe(&window, character);
    CMessageWindow picture;
    const bool shown = item->DrawPicture(picture, x + kPictureBeside, y);
    window.Message(false);
    if (shown) picture.Hide();
    window.Hide();
}

void CItemStack::ShowDetail(int32_t x, int32_t y, CChara* character) const {
    ShowItemDetail(Item(), x, y, character);
}

void CItemStack::ShowSellRow(CMessageWindow* window, int32_t percent) const {
    const CItemData* item = Item();
    if (item == nullptr) return;
    window->SetAlign(kAlignLeft);
    PushText(window, count >= 2 ? FormatString(kItemCountLineFormat, item->name.text, count)
                                : FormatString("%s\n", item->name.text));
    window->SetAlign(kAlignRight);
    PushUnitPrice(window, *item, percent);
}

int ItemActionMenu(CItemContainer* container, int32_t x, int32_t y, CItemContainer* other,
                   CChara* character, int32_t mode) {
    if (container == nullptr) return 0;
    CMessageWindow load;
    CMessageWindow list;
    CMessageWindow otherLoad;
    CMessageWindow otherList;
    load.Init(x, y, kListWidth, kLoadHeight, kListFlags);
    list.Init(x, y + kListBelow, kListWidth, kListHeight, kListFlags);
    if (other != nullptr) {
        otherLoad.Init(x + kOtherBeside, y, kListWidth, kLoadHeight, kListFlags);
        otherList.Init(x + kOtherBeside, y + kListBelow, kListWidth, kListHeight, kListFlags);
    }
    const char* label = other != nullptr ? container->name.text : GetTermBelongings();
    const auto hideAll = [&] {
        list.Hide();
        load.Hide();
        if (other == nullptr) return;
        otherList.Hide();
        otherLoad.Hide();
    };
    for (;;) {
        load.Draw();
        load.Clear();
        PushLoadLine(&load, *container, label);
        load.Show();
        if (other != nullptr) {
            otherLoad.Draw();
            otherLoad.Clear();
            PushLoadLine(&otherLoad, *other, other->name.text);
            otherLoad.Show();
            otherList.Draw();
            otherList.Clear();
            ListItemRows(other->stacks, &otherList, kItemRowsAll);
            otherList.Show();
        }
        list.Draw();
        list.Clear();
        const int rows = ListItemRows(container->stacks, &list, mode);
        PushOptionText(&list, -1, GetTermCancel());
        intptr_t index = -1;
        const int chosen = list.Select(container->listCursor, rows, &index, 0);
        if (chosen < 0 || chosen >= rows) {
            hideAll();
            return 0;
        }
        container->listCursor = chosen;
        CItemStack* stack = StackAt(container->stacks, index);
        if (stack == nullptr || stack->Item() == nullptr) continue;
        const AfterAction after = RunItemAction(container, stack, other, character, x, y, mode);
        if (after == AfterAction::kList) continue;
        hideAll();
        return after == AfterAction::kEndAllMenus ? 1 : 0;
    }
}

void CItemContainer::ItemListMenu(int32_t x, int32_t y, CChara* character) {
    if (character == nullptr || character->inventory == nullptr) return;
    CItemContainer* inventory = character->inventory;
    const bool box = itemBox != 0;
    CMessageWindow window;
    window.Init(x, y, kExchangeWidth, box ? kExchangeBoxHeight : kExchangeHeight, kTranslucent);
    CChara* user = box ? character : nullptr;
    for (;;) {
        window.Draw();
        window.Clear();
        PushText(&window, name.text);
        PushOptionText(&window, 0,
                       FormatString("%s: %d/%d\n", box ? GetTermStock() : GetTermBelongings(), load,
                                    capacity));
        window.PushGraph(kExchangeBarWidth, kAlignLeft, kLoadGaugeStyle, load, capacity);
        PushOptionText(&window, 0,
                       FormatString("%s: %d%s\n\n", box ? GetTermDeposit() : GetTermMoney(), money,
                                    GetTermCurrency()));
        PushText(&window, inventory->name.text);
        PushOptionText(
            &window, 0,
            FormatString("%s: %d/%d\n", GetTermBelongings(), inventory->load, inventory->capacity));
        window.PushGraph(kExchangeBarWidth, kAlignLeft, kLoadGaugeStyle, inventory->load,
                         inventory->capacity);
        PushOptionText(
            &window, 0,
            FormatString("%s: %d%s", GetTermMoney(), inventory->money, GetTermCurrency()));
        int cancel = 4;
        if (box) {
            PushOptionText(&window, 0, GetTermEquip());
            PushOptionText(&window, 0, FormatString("%s\n", GetTermStatus()));
            cancel = 6;
        } else {
            PushText(&window, "\n");
        }
        PushOptionText(&window, 0, GetTermCancel());
        const int row = window.Select(g_itemListCursor, cancel, nullptr, 0);
        if (row < 0 || row >= cancel) {
            window.Hide();
            return;
        }
        g_itemListCursor = row;
        // The item windows equip into any slot.
        if (row == 0 || row == 2) character->chosenSlot = nullptr;
        const bool blocked = box && character->noItems != 0;
        switch (row) {
            case 0:
                if (!blocked &&
                    ItemActionMenu(this, x + 1, kItemWindowRow, inventory, user, 0) != 0) {
                    window.Hide();
                    return;
                }
                break;
            case 1:
                MoveMoney(x + 1, y + 1, inventory);
                break;
            case 2:
                if (!blocked &&
                    ItemActionMenu(inventory, x + 1, kItemWindowRow, this, user, 0) != 0) {
                    window.Hide();
                    return;
                }
                break;
            case 3:
                inventory->MoveMoney(x + 1, y + 1, this);
                break;
            case 4:
                if (!blocked) character->EquipMenu(x + 1, y + 1, this);
                break;
            case 5:
                character->StatusSheet(x + 1, y + 1);
                break;
            default:
                break;
        }
    }
}

void CItemContainer::MoveMoney(int32_t x, int32_t y, CItemContainer* target) {
    if (target == nullptr) return;
    CMessageWindow window;
    window.Init(x, y, kQuestionWidth, kQuestionHeight, kListFlags);
    window.Draw();
    if (money <= 0) {
        PushText(&window,
                 FormatString(kMoneyNoneFormat, itemBox != 0 ? GetTermDeposit() : GetTermMoney(),
                              money, GetTermCurrency()));
        window.Message(true);
        window.Hide();
        return;
    }
    PushText(&window, FormatString(kMoneyMoveFormat, name.text, money, GetTermCurrency(),
                                   target->name.text, target->money, GetTermCurrency()));
    const int answer = window.InputNumber(money, 0);
    window.Hide();
    if (answer < 1) return;
    // Never more than is held, nor more than the target can still hold.
    const int64_t room = int64_t{INT32_MAX} - std::max(target->money, 0);
    const int64_t amount = std::min({int64_t{answer}, int64_t{money}, room});
    if (amount < 1) return;
    AddMoney(-amount);
    target->AddMoney(amount);
}

int ShopSellMenu(CItemContainer* container, int32_t x, int32_t y, int32_t percent) {
    if (container == nullptr) return 0;
    CMessageWindow load;
    CMessageWindow list;
    load.Init(x, y, kListWidth, kSellLoadHeight, kListFlags);
    list.Init(x, y + kSellListBelow, kListWidth, kListHeight, kListFlags);
    for (;;) {
        load.Draw();
        load.Clear();
        container->DescribeLoad(&load);
        load.Show();
        list.Draw();
        list.Clear();
        const int rows = ListSellRows(container->stacks, &list, percent);
        list.PushOption(-1);
        list.SetAlign(kAlignLeft);
        PushText(&list, GetTermCancel());
        intptr_t index = -1;
        const int chosen = list.Select(container->listCursor, rows, &index, 0);
        if (chosen < 0 || chosen >= rows) {
            list.Hide();
            load.Hide();
            return 0;
        }
        container->listCursor = chosen;
        CItemStack* stack = StackAt(container->stacks, index);
        if (stack == nullptr || stack->Item() == nullptr) continue;
        for (;;) {
            CItemData* item = stack->Item();
            CMessageWindow window;
            window.Init(x + 1, y + 6, kActionWidth, kActionHeight, kTranslucent);
            window.Draw();
            stack->ShowSellRow(&window, percent);
            PushText(&window, "\n");
            window.SetAlign(kAlignLeft);
            PushText(&window, FormatString("%s: %d", GetTermQuantity(), stack->count));
            PushOptionText(&window, 0, kSell);
            PushOptionText(&window, 0, GetTermDetail());
            PushOptionText(&window, 0, GetTermCancel());
            CMessageWindow picture;
            const bool shown = item->DrawPicture(picture, x + 1 + kActionPictureBeside, y + 6);
            const int action = window.Select(g_sellActionCursor, kSellActionCancel, nullptr, 0);
            bool sold = false;
            if (action == 0) {
                g_sellActionCursor = action;
                sold = Sell(container, stack, x, y, percent);
            } else if (action == 1) {
                g_sellActionCursor = action;
                stack->ShowDetail(x + 2, y + 7, g_currentChara);
            }
            if (shown) picture.Hide();
            window.Hide();
            // A sale or the cancel: the list again, with what is left.
            if (sold || action < 0 || action >= kSellActionCancel) break;
        }
    }
}

int ListSellRows(const CItemStack* stacks, CMessageWindow* window, int32_t percent) {
    int rows = 0;
    intptr_t index = 0;
    for (const CItemStack* stack = stacks; stack != nullptr; stack = stack->Next(), ++index) {
        if (stack->Item() == nullptr) continue;
        window->PushOption(index);
        stack->ShowSellRow(window, percent);
        ++rows;
    }
    return rows;
}

int64_t SellPrice(int32_t price, int32_t count, int32_t percent) {
    int64_t product = 0;
    if (__builtin_mul_overflow(int64_t{price} * count, int64_t{percent}, &product))
        return ((price < 0) != (count < 0)) != (percent < 0) ? INT64_MIN : INT64_MAX;
    return product / 100;
}
