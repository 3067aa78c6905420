// The use log.
#include "world/model/UseLog.h"

// Keeps the uses as one list in the order they were added: new records go to the end, a take
// unlinks one for the caller, and the clearing functions delete.
CUseRecord* g_useRecords = nullptr;

namespace {

void Append(CUseRecord* record) {
    g_useRecords = static_cast<CUseRecord*>(CRecord::Append(g_useRecords, record));
}

// Unlinks the first record that `matches`, in a loop from the oldest.
template <class Matches>
CUseRecord* Take(CUseRecord* head, CUseRecord** out, Matches matches) {
    *out = nullptr;
    CRecord* first = head;
    // link is the address of the pointer that leads to the current node, so the head needs no
    // special case: from A, B, C, taking A answers B, and taking B answers A with C behind it.
    CRecord** link = &first;
    for (CRecord* node = *link; node != nullptr; link = &node->next, node = *link) {
        auto* record = static_cast<CUseRecord*>(node);
        if (!matches(*record)) continue;
        *link = node->next;
        // Cut loose first, as deleting a record also deletes the chain behind it.
        node->next = nullptr;
        *out = record;
        break;
    }
    return static_cast<CUseRecord*>(first);
}

}  // namespace

void AddItemUseRecord(CChara* user, const CItemData* item) {
    auto* record = new CItemUseRecord;
    record->user = user;
    record->item = item;
    Append(record);
}

void AddMagicUseRecord(CChara* user, const CMagicData* magic) {
    auto* record = new CMagicUseRecord;
    record->user = user;
    record->magic = magic;
    Append(record);
}

CUseRecord* TakeItemUseRecord(CUseRecord* head, const CItemData* item, CUseRecord** out) {
    // Magic records answer false to IsItem, so they are passed over even for a null item.
    return Take(head, out, [item](const CUseRecord& r) { return r.IsItem(item); });
}

CUseRecord* TakeMagicUseRecord(CUseRecord* head, const CMagicData* magic, CUseRecord** out) {
    return Take(head, out, [magic](const CUseRecord& r) { return r.IsMagic(magic); });
}

void ClearUseRecords() {
    delete g_useRecords;  // the destructor deletes the chain behind it
    g_useRecords = nullptr;
}

void RemoveUseRecords(const CChara* user) {
    CRecord* first = g_useRecords;
    CRecord** link = &first;
    while (CRecord* node = *link) {
        if (static_cast<CUseRecord*>(node)->user != user) {
            link = &node->next;
            continue;
        }
        *link = node->next;
        // link stays where it is, so the node that moved up is tested next and two records of one
        // user in a row both go.
        node->next = nullptr;
        delete node;
    }
    g_useRecords = static_cast<CUseRecord*>(first);
}
