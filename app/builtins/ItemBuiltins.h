// Handlers of the item, money, learning and status built-ins: the item boxes, what a character
// carries and pays, the magics and skills it knows, the uses of items and magics the scripts
// ask about, its status, its own values, experience, names and disorders; and of the shop and
// the inn.
#pragma once

#include <cstdint>

#include "platform/Record.h"

class CItemData;
class CMessageWindow;

void InitItemBoxHandler();
void OpenItemBoxHandler();
void AddBoxItemHandler();
void AddBoxMoneyHandler();
void GiveCharaItemHandler();
void GiveCharaMoneyHandler();
void GetCharaItemHandler();
void GetCharaMoneyHandler();
void TakeCharaItemHandler();
void TakeCharaMoneyHandler();
void CheckCharaEquipHandler();
void CheckCharaMagicHandler();
void CheckCharaSkillHandler();
void GainCharaMagicHandler();
void GainCharaSkillHandler();
void DetectItemUseHandler();
void DetectMagicUseHandler();
void GetCharaStatusHandler();
void FixCharaStatusHandler();
void GetUniqueParamHandler();
void SetUniqueParamHandler();
void GetUniqueParamFHandler();
void SetUniqueParamFHandler();
void GetCharaLevelHandler();
void GetCharaStatusExHandler();
void GainCharaExpHandler();
void GetCharaNameHandler();
void AddCharaDisorderHandler();
void RemoveCharaDisorderHandler();

// The shop and the inn.

// One entry of the shop's stock: one purchase of it gives `count` pieces of the item for
// `price`. The stock is unlimited: a purchase never lowers it.
class CShopItemNode : public CRecord {
public:
    CItemData* item = nullptr;  // a record of the scenario's item list
    int32_t price = 0;          // 0 to 2147483647
    int32_t count = 1;          // at least 1

    CShopItemNode(CItemData* item, int32_t price, int32_t count);

    CShopItemNode* Next() const { return static_cast<CShopItemNode*>(next); }
    CRecord* Clone() const override { return new CShopItemNode(item, price, count); }
    CRecord* CreateNext(CDataFile&) override { return nullptr; }  // never read from a file

    // The entry's text in `window`: the name (with the count above 1) on the left, then the
    // price on the right, in the disabled colour when it is above `money`.
    void AppendLine(CMessageWindow& window, int32_t money) const;
};

// The stock in the order added; it lives until InitShop (new games and map loads keep it).
extern CShopItemNode* g_shopItems;
// The entries last chosen in the shop's and the inn's menu, where they open next time.
extern int32_t g_shopMenuCursor;
extern int32_t g_innMenuCursor;

// One option per stock entry, valued by its node, with its line; answers the entry count.
int ListShopItems(CMessageWindow& window, int32_t money);

void InitShopHandler();
void AddShopItemHandler();
void ExecuteShopHandler();
void ExecuteInnHandler();
