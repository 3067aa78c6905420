// CItemContainer: a character's inventory or an item box, with its money, its weight load and
// capacity and its stacks of items; and the item boxes that scripts create by id.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Serializable.h"

class CChara;
class CItemData;
class CMessageWindow;

// A number of pieces of one item. Stored as the presence word, the item's id and the count.
class CItemStack : public CIntNode {
public:
    int32_t count = 0;

    CItemStack() = default;
    CItemStack(CItemData* item, int32_t count);

    CItemData* Item() const;
    CItemStack* Next() const { return static_cast<CItemStack*>(next); }

    // By the item names, byte by byte as unsigned bytes; a name that begins the other first.
    int32_t Compare(const CRecord* other) const override;
    // The id is resolved in the scenario's item list; an unknown id leaves the item null.
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CItemStack; }

    // The item's picture window (CItemData::DrawPicture); false without item or picture.
    bool DrawPicture(CMessageWindow& window, int32_t x, int32_t y) const;

    // Given by the item menus: the detail window at (x, y) for `character`, until a key; and
    // the stack's row of the sell list at `percent` %.
    void ShowDetail(int32_t x, int32_t y, CChara* character) const;
    void ShowSellRow(CMessageWindow* window, int32_t percent) const;
};

class CItemContainer : public CSerializable {
public:
    CString name;         // the label of the load line: the owner's message name, a box's name
    uint8_t itemBox = 0;  // 1 for an item box, 0 for a character's inventory
    int32_t money = 0;
    int32_t load = 0;      // the sum of weight x count over the stacks, kept as items come and go
    int32_t capacity = 0;  // the weight limit in force
    // The capacity before equipment bonuses; -1 for an item box.
    int32_t baseCapacity = 0;
    int32_t listCursor = 0;        // remembered row of the item list windows; never stored
    CItemStack* stacks = nullptr;  // owned, ordered by item name

    CItemContainer(const char* name, int32_t capacity, bool isItemBox);
    ~CItemContainer() override;
    CItemContainer(const CItemContainer&) = delete;
    CItemContainer& operator=(const CItemContainer&) = delete;

    // 0 added; 1 refused with nothing changed: no item, a count below 1, weight x count more
    // than the room left (a weight of 0 fits while the load does not pass the capacity), or a
    // stack that would pass the int range.
    int32_t AddItem(CItemData* item, int32_t count);
    // One piece that equipment gives back, without the room test (the equip rule has made its
    // own with the capacity the change leaves); 1 only when its stack is full.
    int32_t ReturnItem(CItemData* item);
    // 0 taken; 1 not held. The count is clamped to 1 .. the stack's count; a stack that is
    // used up goes.
    int32_t TakeItem(CItemData* item, int32_t count);
    int32_t CountItem(const CItemData* item) const;
    // Money changes by `amount` (either sign), saturated to the int range.
    void AddMoney(int64_t amount);
    // The load as the stacks weigh: weight x count summed over them, saturated to the int range.
    int32_t StacksWeight() const;

    // The load line ("name: load/capacity", with the equipment's part when capacity and base
    // capacity differ), a gauge of load against capacity and the money line.
    void DescribeLoad(CMessageWindow* window) const;

    // Given by the item menus: the exchange window at (x, y) between this container (a box or
    // a member's inventory) and the character's inventory; the money transfer window at (x, y)
    // from this container to `target`.
    void ItemListMenu(int32_t x, int32_t y, CChara* character);
    void MoveMoney(int32_t x, int32_t y, CItemContainer* target);

    // Name, item-box flag, money, load, capacity, base capacity, the stack-list word, the
    // stacks. Load replaces what the container held; it drops stacks of no known item or of a
    // count below 1, and takes the load from the stacks it keeps: a stored load that disagrees
    // with them would let the container take items past its capacity.
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;

private:
    CItemStack* FindStack(const CItemData* item) const;
    // `count` more pieces in the item's stack (a new one in name order); 1 when the stack would
    // pass the int range.
    int32_t Put(CItemData* item, int32_t count);
};

// ---- Item boxes ------------------------------------------------------------------------------

// A node of the item-box registry: key = the script's box id, object = the box.
class CItemBoxList : public CObjectRefNode {
public:
    CItemContainer* Box() const;
    CItemBoxList* Next() const { return static_cast<CItemBoxList*>(next); }

    CSerializable* CreateElement() override;  // an empty box: no name, capacity 0
    CObjectRefNode* CreateNode() override { return new CItemBoxList; }
};

// The item boxes, ascending by id; the list owns them (through ClearItemBoxes).
extern CItemBoxList* g_itemBoxes;

CItemContainer* FindItemBox(int32_t id);
// A new empty box under `id`: only for an id of 1 or more that no box has yet. False when
// none was made.
bool InitItemBox(int32_t id, const char* name, int32_t capacity);
// Every box goes, then every node (a new game, a load, the shutdown).
void ClearItemBoxes();
// The head word, then per box its node and its container record.
bool SaveItemBoxes(CDataFile& file);
// Replaces the boxes by those the file holds; on a damaged section false, and the boxes stay
// as they were.
bool LoadItemBoxes(CDataFile& file);
