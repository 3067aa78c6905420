// Inventories and item boxes: stacks in name order, the weight rule, money, the stored form and
// the registry of boxes.
#include "world/model/ItemContainer.h"

#include <algorithm>
#include <limits>

#include "platform/DataFile.h"
#include "platform/Format.h"
#include "scenario/Accessors.h"
#include "scenario/ItemData.h"
#include "scenario/ScenarioData.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

namespace {

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
// The row of "_Graph.bmp" that the load gauge is drawn in.
constexpr int32_t kLoadGaugeStyle = 4;

// The load that `count` pieces of the item weigh; weights and counts are 32-bit, so the
// product always fits in 64.
int64_t WeightOf(const CItemData* item, int64_t count) {
    return int64_t{item->size.value} * count;
}

}  // namespace

// ---- CItemStack -------------------------------------------------------------------------------

CItemStack::CItemStack(CItemData* item, int32_t pieces) : CIntNode(item), count(pieces) {}

CItemData* CItemStack::Item() const {
    return static_cast<CItemData*>(value);
}

int32_t CItemStack::Compare(const CRecord* other) const {
    return CompareValueNames(other);
}

bool CItemStack::Load(CDataFile& file) {
    value = nullptr;
    count = 0;
    if (!CIntNode::Load(file)) return false;
    if (!file.Read32(count)) {
        follows = false;  // a stack cut short ends the list
        return false;
    }
    if (g_scenarioData != nullptr) value = CRecord::FindById(g_scenarioData->itemList, storedId_);
    return true;
}

bool CItemStack::Save(CDataFile& file) {
    return CIntNode::Save(file) && file.Write32(uint32_t(count));
}

// ---- CItemContainer ---------------------------------------------------------------------------

CItemContainer::CItemContainer(const char* containerName, int32_t limit, bool isItemBox)
    : name(containerName),
      itemBox(isItemBox ? 1 : 0),
      capacity(limit),
      baseCapacity(isItemBox ? -1 : limit) {}

CItemContainer::~CItemContainer() {
    delete stacks;  // the whole chain, in the record list's loop
}

CItemStack* CItemContainer::FindStack(const CItemData* item) const {
    for (CItemStack* stack = stacks; stack != nullptr; stack = stack->Next())
        if (stack->Item() == item) return stack;
    return nullptr;
}

int32_t CItemContainer::AddItem(CItemData* item, int32_t count) {
    // A count below 1 would make an empty or negative stack and lower the load.
    if (item == nullptr || count < 1) return 1;
    if (WeightOf(item, count) > int64_t{capacity} - load) return 1;
    return Put(item, count);
}

int32_t CItemContainer::ReturnItem(CItemData* item) {
    if (item == nullptr) return 1;
    return Put(item, 1);
}

int32_t CItemContainer::Put(CItemData* item, int32_t count) {
    CItemStack* stack = FindStack(item);
    if (stack != nullptr) {
        // A weightless item given again and again must not wrap its stack.
        if (int64_t{stack->count} + count > kIntMax) return 1;
        stack->count += count;
    } else {
        CRecord* head = CRecord::Append(stacks, new CItemStack(item, count));
        CRecord::Sort(&head);
        stacks = static_cast<CItemStack*>(head);
    }
    load = ClampToInt(load + WeightOf(item, count));
    return 0;
}

int32_t CItemContainer::TakeItem(CItemData* item, int32_t count) {
    CItemStack* stack = item != nullptr ? FindStack(item) : nullptr;
    if (stack == nullptr) return 1;
    const int32_t n = std::clamp(count, 1, std::max(stack->count, 1));
    load = ClampToInt(load - WeightOf(item, n));
    if (stack->count > n) {
        stack->count -= n;
        return 0;
    }
    CRecord* head = stacks;
    CRecord** link = &head;
    while (*link != stack) link = &(*link)->next;
    *link = stack->next;
    stack->next = nullptr;
    delete stack;
    stacks = static_cast<CItemStack*>(head);
    return 0;
}

int32_t CItemContainer::CountItem(const CItemData* item) const {
    const CItemStack* stack = item != nullptr ? FindStack(item) : nullptr;
    return stack != nullptr ? stack->count : 0;
}

void CItemContainer::AddMoney(int64_t amount) {
    // Any change of 2^32 or more crosses the whole int range; so bounded, the sum cannot wrap.
    constexpr int64_t kWholeRange = int64_t{1} << 32;
    const int64_t bounded = std::clamp<int64_t>(amount, -kWholeRange, kWholeRange);
    money = ClampToInt(money + bounded);
}

int32_t CItemContainer::StacksWeight() const {
    // Each product lies within 2^62; a sum held within 2^62 takes the next without wrapping.
    constexpr int64_t kBound = int64_t{1} << 62;
    int64_t sum = 0;
    for (const CItemStack* stack = stacks; stack != nullptr; stack = stack->Next())
        if (const CItemData* item = stack->Item())
            sum = std::clamp(sum + WeightOf(item, stack->count), -kBound, kBound);
    return ClampToInt(sum);
}

void CItemContainer::DescribeLoad(CMessageWindow* window) const {
    const uint32_t colour = GetTextColor();
    if (capacity == baseCapacity) {
        window->PushString(FormatString("%s: %d/%d\n", name.text, load, capacity), colour, 0);
    } else {
        const long long bonus = static_cast<long long>(capacity) - baseCapacity;
        window->PushString(
            FormatString("%s: %d/%d (%d%+lld)\n", name.text, load, capacity, baseCapacity, bonus),
            colour, 0);
    }
    window->PushGraph(window->w, 0, kLoadGaugeStyle, load, capacity);
    window->PushString(FormatString("\n%s: %d%s", GetTermMoney(), money, GetTermCurrency()), colour,
                       0);
}

bool CItemContainer::Save(CDataFile& file) {
    const uint32_t word = stacks != nullptr ? CRecord::kLinkWord : 0;
    return name.Save(file) && file.Write(&itemBox, 1) && file.Write32(uint32_t(money)) &&
           file.Write32(uint32_t(load)) && file.Write32(uint32_t(capacity)) &&
           file.Write32(uint32_t(baseCapacity)) && file.Write32(word) &&
           CRecord::SaveList(stacks, file);
}

bool CItemContainer::Load(CDataFile& file) {
    delete stacks;
    stacks = nullptr;
    uint32_t word = 0;
    if (!name.Load(file) || !file.Read(&itemBox, 1) || !file.Read32(money) || !file.Read32(load) ||
        !file.Read32(capacity) || !file.Read32(baseCapacity) || !file.Read32(word))
        return false;
    if (word == 0) {
        load = 0;
        return true;
    }
    auto* first = new CItemStack;
    const bool read = CRecord::LoadList(first, file);
    // Every user of a stack reads its item, and TakeItem's clamp needs a count of 1 or more:
    // a stack of neither is dropped.
    CRecord* head = first;
    CRecord** link = &head;
    while (CRecord* record = *link) {
        auto* stack = static_cast<CItemStack*>(record);
        if (stack->Item() != nullptr && stack->count >= 1) {
            link = &stack->next;
            continue;
        }
        *link = stack->next;
        stack->next = nullptr;
        delete stack;
    }
    stacks = static_cast<CItemStack*>(head);
    load = StacksWeight();
    return read;
}

// ---- Item boxes -------------------------------------------------------------------------------

CItemBoxList* g_itemBoxes = nullptr;

CItemContainer* CItemBoxList::Box() const {
    return static_cast<CItemContainer*>(object);
}

CSerializable* CItemBoxList::CreateElement() {
    return new CItemContainer("", 0, true);
}

CItemContainer* FindItemBox(int32_t id) {
    auto* node = static_cast<CItemBoxList*>(CObjectRefNode::FindByKey(g_itemBoxes, id));
    return node != nullptr ? node->Box() : nullptr;
}

bool InitItemBox(int32_t id, const char* boxName, int32_t capacity) {
    if (id < 1 || FindItemBox(id) != nullptr) return false;
    auto* node = new CItemBoxList;
    node->key = id;
    node->object = new CItemContainer(boxName != nullptr ? boxName : "", capacity, true);
    if (CObjectRefNode::InsertSorted(&g_itemBoxes, node)) return true;
    delete node->object;
    delete node;
    return false;
}

void ClearItemBoxes() {
    DeleteRefObjects(g_itemBoxes);
    delete g_itemBoxes;  // the nodes, in the record list's loop
    g_itemBoxes = nullptr;
}

bool SaveItemBoxes(CDataFile& file) {
    return SaveKeyedList(file, g_itemBoxes);
}

bool LoadItemBoxes(CDataFile& file) {
    CItemBoxList* loaded = nullptr;
    if (!LoadKeyedList(file, &loaded)) {
        DeleteRefObjects(loaded);
        delete loaded;
        return false;
    }
    ClearItemBoxes();
    g_itemBoxes = loaded;
    return true;
}
