// Id lookups for the resolve pass: the stop-record index and the active set of indexes.
#include "scenario/ListIndex.h"

#include <algorithm>

namespace {

// Turns the ids stored in references into record pointers. A lookup asks the newest live
// CResolveIndexes, then the ones it was created inside, and walks the list when none of them
// covers it. This pointer chains the sets, so they must be destroyed in reverse order of creation.
CResolveIndexes* g_activeIndexes = nullptr;

}  // namespace

CListIndex::CListIndex(CRecord* head) : head_(head) {
    bool first = true;
    int32_t highest = 0;
    for (CRecord* r = head; r; r = r->next) {
        auto* record = static_cast<CNamedRecord*>(r);
        // For ids 3, 1, 7, 5 the stops are 3 and 7. Seeking 5 lands on 7 and finds nothing, just
        // as the walk would.
        if (first || record->id > highest) {
            stops_.push_back(record);
            highest = record->id;
            first = false;
        }
    }
}

CNamedRecord* CListIndex::Find(int32_t id) const {
    const auto stop = std::lower_bound(stops_.begin(), stops_.end(), id,
                                       [](const CNamedRecord* r, int32_t v) { return r->id < v; });
    if (stop == stops_.end()) return nullptr;
    // Id 0 finds nothing, even if a record carries it.
    return (*stop)->id == id && id != 0 ? *stop : nullptr;
}

CResolveIndexes::CResolveIndexes(std::initializer_list<CRecord*> lists)
    : previous_(g_activeIndexes) {
    indexes_.reserve(lists.size());
    for (CRecord* head : lists)
        if (head) indexes_.emplace_back(head);
    g_activeIndexes = this;
}

CResolveIndexes::~CResolveIndexes() {
    g_activeIndexes = previous_;
}

const CListIndex* CResolveIndexes::For(const CRecord* head) const {
    for (const CListIndex& index : indexes_)
        if (index.Head() == head) return &index;
    return previous_ ? previous_->For(head) : nullptr;
}

CNamedRecord* FindRecord(CRecord* list, int32_t id) {
    if (g_activeIndexes && list)
        if (const CListIndex* index = g_activeIndexes->For(list)) return index->Find(id);
    return CRecord::FindById(list, id);
}

CNamedRecord* ResolveRef(CDataRef& ref, CRecord* list) {
    // Overwrites any earlier result, so resolving again is possible.
    ref.record = ref.value == 0 ? nullptr : FindRecord(list, ref.value);
    return ref.record;
}

void ResolveRefChain(CRecordRef* first) {
    for (CRecord* r = first; r; r = r->next) {
        auto* node = static_cast<CRecordRef*>(r);
        ResolveRef(node->ref, node->GetList());
    }
}
