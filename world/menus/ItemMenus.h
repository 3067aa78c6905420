// The item menus: a container's item window with its action window (use, equip, load, detail,
// register, discard, move), the exchange window between a character and a box or a member, the
// money transfer and the shop's sell menu; and the rows and windows they share.
#pragma once

#include <cstdint>

class CChara;
class CItemData;
class CItemContainer;
class CItemStack;
class CMessageWindow;

// Remembered rows for the whole game (not saved).
extern int32_t g_itemActionCursor;
extern int32_t g_itemListCursor;
extern int32_t g_sellActionCursor;

// The filters of ListItemRows and ItemActionMenu.
enum ItemRowMode : int32_t {
    kItemRowsAll = 0,
    kItemRowsEquipment = 1,
    kItemRowsAmmunition = 2,
};

// One option per stack that passes the mode, valued by the stack's index in the list, reading
// "name×count" (the name alone for one piece); answers the number of rows.
int ListItemRows(const CItemStack* stacks, CMessageWindow* window, int32_t mode);

// The detail window of an item at (x, y), 20 x 20: its name, its kind's description for
// `character`, its picture beside; until a key. CItemStack::ShowDetail shows its stack's item.
void ShowItemDetail(CItemData* item, int32_t x, int32_t y, CChara* character);

// The item window of `container` at (x, y), beside `other` when given; `character` uses and
// equips (none: only detail, register, discard and move). Mode 1 or 2 (the equipment slot
// menu: equipment or ammunition rows) ends after a successful equip or load. 1 when an item
// use ended the menus, else 0.
int ItemActionMenu(CItemContainer* container, int32_t x, int32_t y, CItemContainer* other,
                   CChara* character, int32_t mode);

// The shop's sell menu over `container` at (x, y), paying `percent` % of the price; 0.
int ShopSellMenu(CItemContainer* container, int32_t x, int32_t y, int32_t percent);

// One option per stack with its sell row (ShowSellRow), valued by the stack's index; answers
// the number of rows.
int ListSellRows(const CItemStack* stacks, CMessageWindow* window, int32_t percent);

// What n pieces of an item of price p bring at q %: p x n x q / 100, toward zero, in 64 bits.
int64_t SellPrice(int32_t price, int32_t count, int32_t percent);
