// The item menus: the item and action windows of a container, the exchange window, the money
// transfer and the shop's sell menu.
#include "world/ui/ItemMenus.h"

#include "world/rules/ItemContainer.h"

int32_t g_itemActionCursor = 0;
int32_t g_itemListCursor = 0;
int32_t g_sellActionCursor = 0;

int ListItemRows(const CItemStack*, CMessageWindow*, int32_t) {
    return 0;
}

void ShowItemDetail(CItemData*, int32_t, int32_t, CChara*) {}

void CItemStack::ShowDetail(int32_t, int32_t, CChara*) const {}

void CItemStack::ShowSellRow(CMessageWindow*, int32_t) const {}

int ItemActionMenu(CItemContainer*, int32_t, int32_t, CItemContainer*, CChara*, int32_t) {
    return 0;
}

void CItemContainer::ItemListMenu(int32_t, int32_t, CChara*) {}

void CItemContainer::MoveMoney(int32_t, int32_t, CItemContainer*) {}

int ShopSellMenu(CItemContainer*, int32_t, int32_t, int32_t) {
    return 0;
}

int ListSellRows(const CItemStack*, CMessageWindow*, int32_t) {
    return 0;
}

int64_t SellPrice(int32_t price, int32_t count, int32_t percent) {
    return int64_t{price} * count * percent / 100;
}
