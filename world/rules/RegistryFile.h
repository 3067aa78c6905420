// The stored form of the keyed registries (groups, parties, item boxes, registered
// characters): a u32 head flag, then the nodes, each with its key and its object's record.
#pragma once

#include <cstdint>

#include "platform/DataFile.h"
#include "platform/Record.h"
#include "world/rules/CharaList.h"

// The head flag (non-zero when the list has a node), then every node.
bool SaveRegistry(CObjectRefNode* head, CDataFile& file);

// Reads the nodes from `first` on (a fresh node, which the call takes): false when they were
// cut short or damaged, with every node and object read so far deleted.
bool LoadRegistryNodes(CObjectRefNode* first, CDataFile& file);
// Reads a head flag and the nodes into a fresh list of `Node`s: true with the list (null for a
// zero flag) in `out`; false when the section was cut short or damaged, `out` null and
// nothing left behind.
template <class Node>
bool LoadRegistry(CDataFile& file, Node*& out) {
    out = nullptr;
    uint32_t flag = 0;
    if (!file.Read32(flag)) return false;
    if (flag == 0) return true;
    auto* head = new Node;
    if (!LoadRegistryNodes(head, file)) return false;
    out = head;
    return true;
}

// Deletes every object of the list, then the nodes; the head becomes null.
template <class Node>
void DeleteRegistry(Node*& head) {
    DeleteRefObjects(head);
    delete head;  // the nodes, in the record list's loop
    head = nullptr;
}
