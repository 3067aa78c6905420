// CGroup, the group registry and its stored form.
#include "world/model/Group.h"

#include <unordered_set>

#include "platform/DataFile.h"
#include "scenario/GroupData.h"
#include "scenario/ScenarioData.h"

// Keeps the live groups in one keyed list and answers how one group stands to another. A group
// built from a scenario record copies that record's relations into entries of its own, so later
// changes through SetGroupRelation leave the scenario data as it was. InitGroups adds groups from
// the scenario, LoadGroups replaces the list from a save, and ClearGroups deletes groups and nodes
// together. Entries name the other side by its scenario record, not by its group object, so
// g_scenarioData has to be in place before groups are built or loaded.
CGroupList* g_groups = nullptr;

namespace {

// Every object of the list, then its nodes.
void DeleteGroups(CGroupList*& head) {
    // The objects go first because they are reached through the nodes.
    DeleteRefObjects(head);
    delete head;  // the nodes, in the record list's loop
    head = nullptr;
}

CGroupRelationNode* NextEntry(const CRecord* entry) {
    return static_cast<CGroupRelationNode*>(entry->next);
}

// The entry whose other group is `other`; null for a null record.
CGroupRelationNode* FindEntry(CGroupRelationNode* head, const CGroupData* other) {
    // Without this test a null would match the first entry whose own record is unresolved.
    if (other == nullptr) return nullptr;
    for (CGroupRelationNode* e = head; e != nullptr; e = NextEntry(e))
        if (e->ref.record == other) return e;
    return nullptr;
}

CGroupRelationNode* MakeEntry(CGroupData* other, int32_t value) {
    auto* entry = new CGroupRelationNode;
    entry->ref.value = other->id;
    entry->ref.record = other;
    entry->relation.value = value;
    return entry;
}

// Unlinks and deletes every entry without a group record; answers the new head.
CGroupRelationNode* DropUnresolved(CGroupRelationNode* head) {
    CRecord* first = head;
    // link addresses the pointer that leads to the current entry, so dropping the head needs no
    // special case: from X, A, Y with X and Y unresolved, first ends at A and A's next at null.
    CRecord** link = &first;
    while (CRecord* entry = *link) {
        if (static_cast<CGroupRelationNode*>(entry)->ref.record != nullptr) {
            link = &entry->next;
            continue;
        }
        *link = entry->next;
        // Deleting a node takes the nodes behind it along, so the entry is cut off first.
        entry->next = nullptr;
        delete entry;
    }
    return static_cast<CGroupRelationNode*>(first);
}

}  // namespace

// ---- CGroup ---------------------------------------------------------------------------------

CGroup::CGroup(CGroupData* source) : record(source) {
    if (source == nullptr) return;
    CGroupRelationNode* last = nullptr;
    std::unordered_set<const CGroupData*> seen;  // a long record list stays a linear walk
    for (CGroupRelationNode* e = source->relations; e != nullptr; e = NextEntry(e)) {
        auto* other = static_cast<CGroupData*>(e->ref.record);
        // The first entry for a group wins and later duplicates are skipped, in line with
        // FindEntry, which stops at the first match.
        if (other == nullptr || !seen.insert(other).second) continue;
        CGroupRelationNode* entry = MakeEntry(other, e->relation.value);
        if (last != nullptr)
            last->next = entry;
        else
            relations = entry;
        last = entry;
    }
}

CGroup::~CGroup() {
    delete relations;  // the entries, in the record list's loop
}

// One-way: only this group's own entry counts, and the other group may hold a different value. No
// entry, or another group without a record, reads as neutral.
int32_t CGroup::RelationTo(const CGroup* other) const {
    if (other == this) return CGroupRelationNode::kFriendly;
    if (other == nullptr) return CGroupRelationNode::kNeutral;
    const CGroupRelationNode* entry = FindEntry(relations, other->record);
    return entry != nullptr ? entry->relation.value : CGroupRelationNode::kNeutral;
}

SideSet CGroup::FoeSides() const {
    SideSet sides = 0;
    for (const CGroupRelationNode* e = relations; e != nullptr; e = NextEntry(e)) {
        const auto* other = static_cast<const CGroupData*>(e->ref.record);
        if (other != nullptr && e->relation.value == CGroupRelationNode::kHostile)
            sides |= SideBit(RecordSide(other));
    }
    return sides;
}

void CGroup::SetRelation(const CGroup* other, int32_t value) {
    if (other == nullptr || other->record == nullptr) return;
    if (CGroupRelationNode* entry = FindEntry(relations, other->record)) {
        entry->relation.value = value;
        return;
    }
    relations = static_cast<CGroupRelationNode*>(
        CRecord::Append(relations, MakeEntry(other->record, value)));
}

bool CGroup::Load(CDataFile& file) {
    record = nullptr;
    // The old entries go before any reading, so a failed load leaves the group without relations.
    delete relations;
    relations = nullptr;
    int32_t id = 0;
    uint32_t flag = 0;
    if (!file.Read32(id) || !file.Read32(flag)) return false;
    if (g_scenarioData != nullptr)
        record = static_cast<CGroupData*>(CRecord::FindById(g_scenarioData->groupList, id));
    if (flag == 0) return true;
    auto* head = new CGroupRelationNode;
    if (!CRecord::LoadList(head, file)) {
        delete head;
        return false;
    }
    // This must precede DropUnresolved, which judges entries by their record pointers.
    head->Resolve();
    // An entry whose group is gone would match every group whose record is gone.
    relations = DropUnresolved(head);
    return true;
}

bool CGroup::Save(CDataFile& file) {
    const uint32_t id = record != nullptr ? uint32_t(record->id) : 0;
    return file.Write32(id) && file.Write32(relations != nullptr ? CRecord::kLinkWord : 0) &&
           CRecord::SaveList(relations, file);
}

// ---- The registry ---------------------------------------------------------------------------

CGroupList::CGroupList(int32_t nodeKey, CGroup* group) {
    key = nodeKey;
    object = group;
}

bool AddGroup(int32_t key, CGroup* group) {
    auto* node = new CGroupList(key, group);
    if (CObjectRefNode::InsertSorted(&g_groups, node)) return true;
    // On a refused insert the group stays with the caller, so the node lets go of it before being
    // deleted.
    node->object = nullptr;
    delete node;
    return false;
}

CGroup* FindGroup(int32_t key) {
    auto* node = static_cast<CGroupList*>(CObjectRefNode::FindByKey(g_groups, key));
    return node != nullptr ? node->Group() : nullptr;
}

int32_t GetGroupKey(const CGroup* group) {
    if (group == nullptr) return 0;
    for (CGroupList* node = g_groups; node != nullptr; node = node->Next())
        if (node->Group() == group) return node->key;
    return 0;
}

void ClearGroups() {
    DeleteGroups(g_groups);
}

void InitGroups() {
    if (g_scenarioData == nullptr) return;
    for (CGroupData* data = g_scenarioData->groupList; data != nullptr;
         data = static_cast<CGroupData*>(data->next)) {
        // Id 0 is kept out because GetGroupKey answers 0 for no group.
        if (data->id == 0) continue;
        auto* group = new CGroup(data);
        if (!AddGroup(data->id, group)) delete group;
    }
}

// Answers 1 when set, 0 when refused, with every test made before the first write so that a
// two-way change is never half done. With a = 3, b = 5 and both = 0, only group 3's view of group
// 5 changes.
int32_t SetGroupRelation(int32_t a, int32_t b, int32_t value, int32_t both) {
    if (a < 1 || b < 1 || value < CGroupRelationNode::kFriendly ||
        value > CGroupRelationNode::kHostile)
        return 0;
    CGroup* first = FindGroup(a);
    CGroup* second = FindGroup(b);
    if (first == nullptr || second == nullptr) return 0;
    // An entry names the other group by its record: a group without one cannot be named.
    if (second->record == nullptr || (both != 0 && first->record == nullptr)) return 0;
    first->SetRelation(second, value);
    if (both != 0) second->SetRelation(first, value);
    return 1;
}

bool SaveGroups(CDataFile& file) {
    return SaveKeyedList(file, g_groups);
}

bool LoadGroups(CDataFile& file) {
    CGroupList* loaded = nullptr;
    // Reading goes into a separate list, so a damaged file leaves the current groups in place.
    if (!LoadKeyedList(file, &loaded)) {
        DeleteGroups(loaded);  // what was read before the damage
        return false;
    }
    ClearGroups();
    g_groups = loaded;
    return true;
}
