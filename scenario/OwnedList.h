// Helpers for the lists that a scenario record keeps in a field: head word, load, save, copy.
#pragma once

#include <cstdint>

#include "platform/DataFile.h"
#include "platform/Record.h"

// Loads the list that a head word announces: nothing when the word is 0, otherwise a first
// entry of class T that loads the whole list. False when any entry fails.
template <class T>
bool LoadOwned(uint32_t headWord, T*& head, CDataFile& file) {
    delete head;
    head = nullptr;
    if (headWord == 0) return true;
    head = new T;
    return CRecord::LoadList(head, file);
}

// Writes the head word from the list itself (1 when there is one, 0 when not), so a record
// built in code never loses its list to a stale word; then the list.
inline bool SaveOwned(CRecord* head, CDataFile& file) {
    if (!file.Write32(head ? CRecord::kLinkWord : 0)) return false;
    return head == nullptr || CRecord::SaveList(head, file);
}

// A whole reference list: a reference node's clone copies its tail.
template <class T>
T* CloneOwned(const T* head) {
    return head ? static_cast<T*>(head->Clone()) : nullptr;
}

// A whole list of records whose clone copies one record, copied in one loop.
template <class T>
T* CloneEach(const T* head) {
    T* first = nullptr;
    CRecord* last = nullptr;
    for (const CRecord* r = head; r; r = r->next) {
        CRecord* copy = r->Clone();
        if (last)
            last->next = copy;
        else
            first = static_cast<T*>(copy);
        last = copy;
    }
    return first;
}
