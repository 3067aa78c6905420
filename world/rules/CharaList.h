// The keyed reference nodes of the world's lists of characters, and the walks over the lists
// that the map parts keep of the characters standing on them.
#pragma once

#include <cstdint>

#include "platform/Record.h"

class CChara;
class CSerializable;

// One node of a keyed list: a key and the object the node refers to. A node never owns its
// object: deleting the node (or the list behind it) leaves the object alone.
class CObjectRefNode : public CRecord {
public:
    int32_t key = 0;
    CSerializable* object = nullptr;

    CObjectRefNode() = default;
    ~CObjectRefNode() override = default;

    CRecord* Clone() const override { return nullptr; }
    CRecord* CreateNext(CDataFile&) override { return CreateNode(); }
    // An empty object of the list's class, for reading one from a file.
    virtual CSerializable* CreateElement() = 0;
    // An empty node of the same list class.
    virtual CObjectRefNode* CreateNode() = 0;
};

// A node of a list of characters: the characters of the map, of the registry, of a party and
// the characters standing on one map part.
class CCharaList : public CObjectRefNode {
public:
    CCharaList() = default;
    explicit CCharaList(CChara* chara);

    CChara* Chara() const;

    CSerializable* CreateElement() override;  // a character without definition
    CObjectRefNode* CreateNode() override { return new CCharaList; }
};

// Visits the character of every node of the list whose head link is `head`. A visit may take
// the visited character's own node out of the list (a character leaving the place while it is
// drawn): the walk then re-reads the link, which now holds the node that followed.
template <class Visit>
void ForEachLinkedChara(CRecord** head, Visit visit) {
    CRecord** link = head;
    while (CRecord* node = *link) {
        visit(static_cast<CCharaList*>(node)->Chara());
        if (*link == node) link = &node->next;
    }
}

// Takes every character off the list of one map part: each loses its references into the list
// (it stays where it is otherwise, keeping its coordinates), then the nodes are deleted.
void ClearCharaList(CRecord*& head);
