// Fuzz target: any bytes read as one section of the game state (a container record, the item
// boxes, the groups or the parties, picked by the first byte) over a small scenario; what was
// read is then used as the game uses it and cleared as a reset clears it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "StateSectionsWorld.h"
#include "platform/DataFile.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"
#include "world/window/MessageWindow.h"

namespace {

// Every stack is counted, a piece of each taken and given back, then everything taken; the
// load line is built.
void UseContainer(CItemContainer& container) {
    std::vector<CItemData*> items;
    for (CItemStack* s = container.stacks; s != nullptr; s = s->Next()) items.push_back(s->Item());
    for (CItemData* item : items) {
        const int32_t held = container.CountItem(item);
        if (container.TakeItem(item, 1) == 0) container.AddItem(item, 1);
        container.TakeItem(item, held);
    }
    container.AddMoney(container.money);
    CMessageWindow window;
    window.Init(0, 0, 20, 6, 0);
    container.DescribeLoad(&window);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StateSectionsScenario();
    if (size == 0) return 0;
    CDataFile file;
    file.OpenMemory(std::vector<uint8_t>(data + 1, data + size));
    switch (data[0] % kStateSectionCount) {
        case kContainerSection: {
            CItemContainer container("", 0, false);
            if (container.Load(file)) UseContainer(container);
            break;
        }
        case kItemBoxSection:
            if (LoadItemBoxes(file))
                for (CItemBoxList* n = g_itemBoxes; n != nullptr; n = n->Next())
                    UseContainer(*n->Box());
            ClearItemBoxes();
            break;
        case kGroupSection:
            if (LoadGroups(file)) {
                for (CGroupList* a = g_groups; a != nullptr; a = a->Next())
                    for (CGroupList* b = g_groups; b != nullptr; b = b->Next())
                        a->Group()->SetRelation(b->Group(), a->Group()->RelationTo(b->Group()));
            }
            ClearGroups();
            break;
        case kPartySection:
            RegisterStateSectionCharas();
            if (LoadParties(file)) {
                for (CPartyList* p = g_parties; p != nullptr; p = p->Next())
                    for (CCharaList* m = p->Party()->members; m != nullptr; m = m->Next())
                        if (m->Chara()->party != p->Party()) __builtin_trap();
            }
            // In the reset's order: the characters leave their parties first.
            ClearRegisteredCharas();
            ClearParties();
            break;
    }
    return 0;
}
