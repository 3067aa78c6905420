// CMagicEntry: the learned magic, its order and stored form, its menu lines and description,
// and the target rows of the single-target magic.
#include "world/model/MagicEntry.h"

#include "platform/DataFile.h"
#include "platform/Format.h"
#include "scenario/Accessors.h"
#include "scenario/CharaData.h"
#include "scenario/GroupData.h"
#include "scenario/MagicData.h"
#include "scenario/ScenarioData.h"
#include "world/WorldTexts.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Group.h"
#include "world/window/MessageWindow.h"

// Keeps a character's learned magic as a linked list whose nodes hold a pointer while the game
// runs and an id in a save. LoadEntries reads the chain through Load, which may leave an entry
// without magic, and then keeps just the entries whose id was found. It does not sort: the entries
// stay in the order of the file. The two row functions push options and text into the caller's
// window and answer a row count, without waiting for a choice.
CMagicEntry::CMagicEntry(CMagicData* magic) : CIntNode(magic) {}

CMagicData* CMagicEntry::Magic() const {
    return static_cast<CMagicData*>(value);
}

int32_t CMagicEntry::Compare(const CRecord* other) const {
    return CompareValueNames(other);
}

// An id that is not found still answers true, so that the entries behind it are read too;
// LoadEntries removes the empty one afterwards.
bool CMagicEntry::Load(CDataFile& file) {
    value = nullptr;
    if (!CIntNode::Load(file)) return false;
    if (g_scenarioData != nullptr) value = CRecord::FindById(g_scenarioData->magicList, storedId_);
    return true;
}

bool CMagicEntry::Save(CDataFile& file) {
    // The link flag goes out through CRecord and the id is written here, since the pointer in
    // value means nothing in a save.
    if (!CRecord::Save(file)) return false;
    if (Magic() != nullptr) return Magic()->SaveId(file);
    return file.Write32(0);  // never in a loaded or learned list
}

bool CMagicEntry::LoadEntries(CDataFile& file, CMagicEntry** head) {
    // The list reader fills a head that already exists, so one is made even if nothing can be
    // read; it then holds no magic and the loop drops it.
    auto* first = new CMagicEntry;
    const bool read = CRecord::LoadList(first, file);
    // What cannot be used as a magic goes: an id the scenario lost, or a last entry cut short.
    CRecord* kept = nullptr;
    // The link to fill next: of the entries A, lost, C the loop writes A to `kept` and C to A's
    // next.
    CRecord** tail = &kept;
    for (CRecord* p = first; p != nullptr;) {
        CRecord* after = p->next;
        // Cut loose first, because deleting a record also deletes the records linked after it.
        p->next = nullptr;
        if (static_cast<CMagicEntry*>(p)->Magic() != nullptr) {
            *tail = p;
            tail = &p->next;
        } else {
            delete p;
        }
        p = after;
    }
    *head = static_cast<CMagicEntry*>(kept);
    return read;
}

bool CMagicEntry::SaveEntries(CDataFile& file, CMagicEntry* head) {
    return CRecord::SaveList(head, file);
}

void CMagicEntry::ShowInfo(int32_t x, int32_t y, CChara* chara) const {
    CMessageWindow window;
    window.Init(x, y, 20, 20, 1);
    window.Draw();
    if (Magic() != nullptr && chara != nullptr)
        Magic()->Describe(&window, chara, chara->level, chara->magicAttack);
    window.Message(false);
    window.Hide();
}

int ListMagicRows(CMagicEntry* first, CMessageWindow* window, const CChara* chara) {
    int rows = 0;
    for (CMagicEntry* entry = first; entry != nullptr; entry = entry->Next(), ++rows) {
        const CMagicData* magic = entry->Magic();
        // The rows all have the value 0, and an entry without magic still takes one, so row n
        // stays entry n.
        window->PushOption(0);
        window->PushString(magic != nullptr ? magic->name.text : "-", GetTextColor(), 0);
        if (magic == nullptr) continue;
        const int32_t lifeCost = magic->lifeCost.value;
        const int32_t magicCost = magic->magicCost.value;
        if (lifeCost == 0 && magicCost == 0) continue;
        // Paying down to exactly 0 is allowed: life 10 against a cost of 10 shows as payable.
        const bool payable = chara != nullptr && chara->life - float(lifeCost) >= 0.0f &&
                             chara->magicGauge - float(magicCost) >= 0.0f;
        const char* costs = nullptr;
        if (lifeCost != 0 && magicCost != 0)
            costs = FormatString(" (%d%s, %d%s)", lifeCost, GetTermHp(), magicCost, GetTermMp());
        else if (lifeCost != 0)
            costs = FormatString(" (%d%s)", lifeCost, GetTermHp());
        else
            costs = FormatString(" (%d%s)", magicCost, GetTermMp());
        window->PushString(costs, payable ? GetEnabledColor() : GetDisabledColor(), 0);
    }
    return rows;
}

int ListTargetRows(CCharaList* list, CMessageWindow* window, const CChara* caster) {
    int rows = 0;
    for (CCharaList* node = list; node != nullptr; node = node->Next(), ++rows) {
        CChara* c = node->Chara();
        // A node without character still gets its option, with the value 0, so the count matches
        // the list.
        window->PushOption(reinterpret_cast<intptr_t>(c));
        if (c == nullptr) continue;
        window->PushString(FormatString("%s (", c->messageName.text), GetTextColor(), 0);
        ListAttributeNames(c->data != nullptr ? c->data->attributes : nullptr, window);
        window->PushString(")\n", GetTextColor(), 0);
        window->SetIndent(4);
        const char* groupName =
            c->group != nullptr && c->group->record != nullptr ? c->group->record->name.text : "-";
        const char* relation = kRelationSelf;
        if (c != caster) {
            // Without a caster there is nobody to ask, and the row reads as neutral.
            switch (caster != nullptr ? caster->Relation(c) : RELATION_NEUTRAL) {
                case RELATION_FRIEND:
                    relation = kRelationFriend;
                    break;
                case RELATION_HOSTILE:
                    relation = kRelationHostile;
                    break;
                default:
                    relation = kRelationNeutral;
                    break;
            }
        }
        window->PushString(FormatString("%s (%s)", groupName, relation), GetTextColor(), 0);
    }
    return rows;
}
