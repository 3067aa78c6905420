// The shop and the inn built-ins: the stock a script fills, and the two dialogues that run
// with the operated character's inventory, buying and selling, staying and saving.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "app/AppTexts.h"
#include "app/SystemMenus.h"
#include "app/builtins/BuiltinCall.h"
#include "app/builtins/ItemBuiltins.h"
#include "platform/Bitmap.h"
#include "platform/CString.h"
#include "platform/Format.h"
#include "platform/MainWindow.h"
#include "platform/Music.h"
#include "platform/ScreenBuffers.h"
#include "platform/Sound.h"
#include "scenario/Accessors.h"
#include "scenario/ItemData.h"
#include "scenario/ScenarioData.h"
#include "world/WorldTexts.h"
#include "world/menus/ItemMenus.h"
#include "world/model/Chara.h"
#include "world/model/ItemContainer.h"
#include "world/model/Map.h"
#include "world/model/Party.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

CShopItemNode* g_shopItems = nullptr;
int32_t g_shopMenuCursor = 0;
int32_t g_innMenuCursor = 0;

namespace {

// The last node of g_shopItems, so that a long stock grows at its end in constant time.
CShopItemNode* g_shopItemsTail = nullptr;

constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignRight = 2;
constexpr int32_t kTranslucent = 1;
constexpr int32_t kTranslucentScrolling = 3;

// The windows both dialogues open with: the face below, the greeting at the top, the menu
// under it.
constexpr int32_t kFaceX = 0;
constexpr int32_t kFaceY = 22;
constexpr int32_t kMenuValueCancel = 0;
constexpr int32_t kMenuValueBuy = 1;
constexpr int32_t kMenuValueSell = 2;
constexpr int32_t kMenuValueStay = 1;
constexpr int32_t kMenuValueSave = 2;

// The purchase's action window: buy (0), detail, cancel.
constexpr int kActionDetail = 1;
constexpr int kActionCancel = 2;

// The inn's stay: frames of each fade, and the screen buffer of the old picture.
constexpr int kStayFadeKind = 2;
constexpr int kStayFadeFrames = 15;
constexpr int kOldPictureBuffer = 2;

void PushText(CMessageWindow& window, const char* text) {
    window.PushString(text, GetTextColor(), 0);
}

void PushOptionText(CMessageWindow& window, intptr_t value, const char* text) {
    window.PushOption(value);
    PushText(window, text);
}

// An option of `value` whose text stands on the left, whatever the line before it.
void PushLeftOption(CMessageWindow& window, intptr_t value, const char* text) {
    window.PushOption(value);
    window.SetAlign(kAlignLeft);
    PushText(window, text);
}

// The windows a dialogue opens with. The face window shows only with a face to show.
struct Dialogue {
    CMessageWindow face;
    CMessageWindow greeting;
    CMessageWindow menu;
    bool faceShown = false;

    Dialogue(const CString& text, int32_t faceIndex) {
        faceShown = ShowFaceWindow(face, kFaceX, kFaceY, faceIndex);
        greeting.Init(0, 0, 20, 5, kTranslucent);
        greeting.Draw();
        PushText(greeting, text.text);
        greeting.Show();
        menu.Init(0, 7, 10, 5, kTranslucent);
        menu.Draw();
    }
    // Leaving by cancel: the screen under the windows comes back.
    void Hide() {
        menu.Hide();
        greeting.Hide();
        if (faceShown) face.Hide();
    }
};

// The menu's cancel option and choice: the option's value, kMenuValueCancel for the cancel
// option and action; the chosen index goes to `cursor` when it is not the cancel.
intptr_t ChooseFromMenu(CMessageWindow& menu, int32_t& cursor) {
    const int cancelIndex = menu.optionCount;
    PushOptionText(menu, kMenuValueCancel, GetTermCancel());
    intptr_t value = kMenuValueCancel;
    const int chosen = menu.Select(cursor, cancelIndex, &value, 0);
    if (chosen < 0 || chosen >= cancelIndex || value == kMenuValueCancel) return kMenuValueCancel;
    cursor = chosen;
    return value;
}

// ---- The purchase -----------------------------------------------------------------------

// The load window's lines afresh over the picture it was drawn on: the load and the money held
// now. Nothing of the purchase's other windows covers it.
void ShowLoad(CMessageWindow& load, const CItemContainer& inventory) {
    load.Clear();
    inventory.DescribeLoad(&load);
    load.Show();
}

// The purchase of one stock entry: the action window's loop, until the cancel or a purchase.
class Purchase {
public:
    Purchase(CItemContainer& inventory, CShopItemNode& node, int& actionCursor,
             CMessageWindow& load)
        : inv_(inventory),
          node_(node),
          item_(*node.item),
          actionCursor_(actionCursor),
          load_(load) {}

    void Run() {
        CMessageWindow action;
        action.Init(2, 7, 15, 8, kTranslucent);
        action.Draw();
        for (;;) {
            action.Clear();
            node_.AppendLine(action, inv_.money);
            PushLeftOption(action, 0, kShopBuy);
            PushLeftOption(action, 0, GetTermDetail());
            PushLeftOption(action, 0, GetTermCancel());
            CMessageWindow picture;
            const bool shown = item_.DrawPicture(picture, 19, 7);
            const int chosen = action.Select(actionCursor_, kActionCancel, nullptr, 0);
            if (shown) picture.Hide();
            if (chosen < 0 || chosen >= kActionCancel) break;
            actionCursor_ = chosen;
            if (chosen == kActionDetail) {
                ShowDetail();
                continue;
            }
            if (Buy()) break;
        }
        action.Hide();
    }

private:
    CItemContainer& inv_;
    CShopItemNode& node_;
    CItemData& item_;
    int& actionCursor_;
    CMessageWindow& load_;

    void ShowDetail() {
        CMessageWindow detail;
        detail.Init(3, 8, 20, 20, kTranslucentScrolling);
        detail.Draw();
        item_.Describe(&detail, g_currentChara);
        CMessageWindow picture;
        const bool shown = item_.DrawPicture(picture, 25, 8);
        detail.Message(true);
        if (shown) picture.Hide();
        detail.Hide();
    }

    const char* MoneyShortage() const {
        return FormatString(kShopShortage, item_.name.text, GetTermMoney());
    }

    // Asks the quantity and buys; a refusal shows its message. True when bought; false after
    // a refusal or a quantity below 1.
    bool Buy() {
        CMessageWindow quantity;
        CMessageWindow quantityPicture;
        bool entered = false;
        bool quantityPictureShown = false;
        int64_t cost = 0;
        CString failure;
        if (int64_t{inv_.money} < node_.price) {
            failure = CString(MoneyShortage());
        } else {
            quantity.Init(3, 8, 20, 5, kTranslucent);
            quantity.Draw();
            node_.AppendLine(quantity, inv_.money);
            PushText(quantity, "\n");
            quantity.SetAlign(kAlignLeft);
            PushText(quantity, FormatString(kShopQuantityPrompt, GetTermQuantity()));
            quantityPictureShown = item_.DrawPicture(quantityPicture, 25, 8);
            const int32_t q = quantity.InputNumber(0, 0);
            if (q < 1) {
                if (quantityPictureShown) quantityPicture.Hide();
                quantity.Hide();
                return false;
            }
            entered = true;
            // Both products in 64 bits: neither may wrap into a small cost or a small count.
            cost = int64_t{node_.price} * q;
            const int64_t pieces = int64_t{node_.count} * q;
            if (int64_t{inv_.money} < cost)
                failure = CString(MoneyShortage());
            else if (pieces > INT32_MAX || inv_.AddItem(&item_, int32_t(pieces)) != 0)
                failure =
                    CString(FormatString(kShopShortage, item_.name.text, GetTermItemCapacity()));
        }
        const bool bought = failure.text[0] == '\0';
        const int32_t x = entered ? 4 : 3;
        const int32_t y = x + 5;
        CMessageWindow answer;
        answer.Init(x, y, 20, 5, kTranslucent);
        answer.Draw();
        if (bought) {
            PushText(answer,
                     FormatString(kShopBought, item_.name.text, int(cost), GetTermCurrency()));
            inv_.AddMoney(-cost);
            // The money window shows what is left as the answer says what was paid.
            ShowLoad(load_, inv_);
        } else {
            PushText(answer, failure.text);
        }
        CMessageWindow picture;
        const bool shown = item_.DrawPicture(picture, x + 22, x + 5);
        answer.Message(true);
        if (shown) picture.Hide();
        answer.Hide();
        if (quantityPictureShown) quantityPicture.Hide();
        if (entered) quantity.Hide();
        return bought;
    }
};

// The stock window's loop beside the load window; returns on cancel.
void RunPurchase(CItemContainer& inv, int& stockCursor, int& actionCursor) {
    CMessageWindow load;
    load.Init(1, 1, 15, 3, kTranslucent);
    load.wrap = 0;
    load.Draw();
    ShowLoad(load, inv);
    CMessageWindow stock;
    stock.Init(1, 6, 15, 20, kTranslucentScrolling);
    stock.Draw();
    for (;;) {
        stock.Clear();
        PushText(stock, kShopStockTitle);
        const int count = ListShopItems(stock, inv.money);
        PushLeftOption(stock, 0, GetTermCancel());
        intptr_t value = 0;
        const int chosen = stock.Select(stockCursor, count, &value, 0);
        if (chosen < 0 || chosen >= count || value == 0) break;
        stockCursor = chosen;
        Purchase(inv, *reinterpret_cast<CShopItemNode*>(value), actionCursor, load).Run();
    }
    stock.Hide();
    load.Hide();
}

// ---- The inn's stay ---------------------------------------------------------------------

// The rest, then the fade to black with the inn's sound and the fade back to the map drawn
// afresh, the music kept aside meanwhile.
void Stay(CChara& chara, const CString& sound) {
    if (chara.party != nullptr)
        chara.party->RecoverAll();
    else
        chara.RecoverFully();
    SaveScreenToBuffer(kOldPictureBuffer);
    g_screen->FillRect(0, 0, g_screen->width, g_screen->height, 0);
    PushMusic();
    PlayTransition(kStayFadeKind, kStayFadeFrames);
    PlaySoundFile(sound, true);
    SaveScreenToBuffer(kOldPictureBuffer);
    chara.CenterView();
    SetRenderCenterCell(g_renderCenterX, g_renderCenterY, g_renderCenterZ);
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
    PlayTransition(kStayFadeKind, kStayFadeFrames);
    PopMusic();
}

}  // namespace

// ---- The stock ----------------------------------------------------------------------------

CShopItemNode::CShopItemNode(CItemData* stockItem, int32_t stockPrice, int32_t stockCount)
    : item(stockItem), price(stockPrice), count(stockCount) {}

void CShopItemNode::AppendLine(CMessageWindow& window, int32_t money) const {
    window.SetAlign(kAlignLeft);
    PushText(window, count > 1 ? FormatString(kShopCountedName, item->name.text, int(count))
                               : FormatString(kShopName, item->name.text));
    window.SetAlign(kAlignRight);
    window.PushString(FormatString(kShopPrice, int(price), GetTermCurrency()),
                      price > money ? GetDisabledColor() : GetEnabledColor(), 0);
}

int ListShopItems(CMessageWindow& window, int32_t money) {
    int count = 0;
    for (CShopItemNode* node = g_shopItems; node != nullptr; node = node->Next(), ++count) {
        window.PushOption(reinterpret_cast<intptr_t>(node));
        node->AppendLine(window, money);
    }
    return count;
}

// ---- The handlers -------------------------------------------------------------------------

void InitShopHandler() {
    delete g_shopItems;
    g_shopItems = nullptr;
    g_shopItemsTail = nullptr;
}

void AddShopItemHandler() {
    const int32_t itemId = ArgInt(0);
    int32_t price = ArgInt(1);
    const int32_t count = ArgInt(2);
    CItemData* item =
        itemId >= 1 && g_scenarioData != nullptr
            ? static_cast<CItemData*>(CRecord::FindById(g_scenarioData->itemList, itemId))
            : nullptr;
    if (item == nullptr || count < 1) {
        SetResultInt(0);
        return;
    }
    // The item's own price for `count` pieces, in 64 bits and kept to 0 .. 2147483647: a
    // damaged scenario's negative price sells for nothing rather than paying the buyer.
    if (price < 0) price = ClampToInt(std::max<int64_t>(0, int64_t{count} * item->price.value));
    auto* node = new CShopItemNode(item, price, count);
    if (g_shopItemsTail == nullptr)
        g_shopItems = node;
    else
        g_shopItemsTail->next = node;
    g_shopItemsTail = node;
    SetResultInt(1);
}

void ExecuteShopHandler() {
    CChara* chara = g_currentChara;
    if (chara == nullptr || chara->inventory == nullptr) {
        SetResultInt(0);
        return;
    }
    const CString greeting = ArgString(0);
    const int32_t sellRate = ArgInt(1);
    const int32_t face = ArgInt(2);
    SetResultInt(1);
    CItemContainer& inv = *chara->inventory;
    Dialogue dialogue(greeting, face);
    int stockCursor = 0;
    int actionCursor = 0;
    for (;;) {
        CMessageWindow& menu = dialogue.menu;
        menu.Clear();
        PushText(menu, kShopQuestion);
        if (g_shopItems != nullptr) PushOptionText(menu, kMenuValueBuy, kShopBuy);
        if (sellRate > 0) PushOptionText(menu, kMenuValueSell, kShopSell);
        const intptr_t value = ChooseFromMenu(menu, g_shopMenuCursor);
        if (value == kMenuValueCancel) break;
        if (value == kMenuValueSell)
            ShopSellMenu(&inv, 1, 1, sellRate);
        else
            RunPurchase(inv, stockCursor, actionCursor);
    }
    dialogue.Hide();
}

void ExecuteInnHandler() {
    CChara* chara = g_currentChara;
    if (chara == nullptr || chara->inventory == nullptr) {
        SetResultInt(0);
        return;
    }
    const CString greeting = ArgString(0);
    const CString sound = ArgString(1);
    const int32_t price = ArgInt(2);
    const int32_t allowSave = ArgInt(3);
    const int32_t face = ArgInt(4);
    SetResultInt(1);
    CItemContainer& inv = *chara->inventory;
    Dialogue dialogue(greeting, face);
    for (;;) {
        CMessageWindow& menu = dialogue.menu;
        menu.Clear();
        PushText(menu, kShopQuestion);
        // Every member pays, the dead too; in 64 bits, so that a dear inn never looks cheap.
        const int64_t members = chara->party != nullptr ? chara->party->MemberCount() : 1;
        const int64_t cost = int64_t{price} * members;
        if (price >= 0) {
            PushOptionText(menu, kMenuValueStay, kInnStay);
            menu.SetAlign(kAlignRight);
            menu.PushString(FormatString(kInnCost, static_cast<long long>(cost), GetTermCurrency()),
                            inv.money < cost ? GetDisabledColor() : GetEnabledColor(), 0);
        }
        if (allowSave != 0) PushLeftOption(menu, kMenuValueSave, kInnSave);
        const intptr_t value = ChooseFromMenu(menu, g_innMenuCursor);
        if (value == kMenuValueCancel) break;
        if (value == kMenuValueSave) {
            RunSaveMenu(1, 1);
            continue;
        }
        if (inv.money < cost) {
            CMessageWindow notice;
            notice.Init(1, 8, 20, 5, kTranslucent);
            notice.Draw();
            PushText(notice, FormatString(kShortageFormat, GetTermMoney()));
            notice.Message(true);
            notice.Hide();
            continue;
        }
        inv.AddMoney(-cost);
        // The map is drawn afresh: the windows go without giving back the screen under them.
        Stay(*chara, sound);
        return;
    }
    dialogue.Hide();
}
