// CChara: construction and the links into the lists of the map parts.
#include "world/rules/Chara.h"

#include "world/rules/CharaList.h"

CChara::CChara() : CMapPart(-1, -1, 0, 0) {
    dir = 0;
}

CChara::CChara(const CMapPart& part) : CMapPart(part) {}

CRecord* CChara::Clone() const {
    return new CChara(static_cast<const CMapPart&>(*this));
}

bool CChara::Load(CDataFile& file) {
    return CMapPart::Load(file);
}

bool CChara::Save(CDataFile& file) {
    return CMapPart::Save(file);
}

void CChara::LinkToCell(CRecord** link) {
    leftCell = cell;
    if (link != nullptr) {
        auto* node = new CCharaList(this);
        node->next = *link;
        *link = node;
        // The former head now hangs behind the new node: its character's references to the
        // head link follow it. Done before `cell` is set, so that a character linked twice
        // into one list keeps the new link as its cell.
        if (node->next != nullptr)
            static_cast<CCharaList*>(node->next)->Chara()->ReplaceCellLink(link, &node->next);
    }
    cell = link;
}

void CChara::ReplaceCellLink(CRecord** old, CRecord** replacement) {
    if (cell == old) cell = replacement;
    if (leftCell == old) leftCell = replacement;
}

void CChara::RemoveFromMap(int bits) {
    if (bits & 2) Unlink(leftCell);
    if (bits & 1) Unlink(cell);
}

void CChara::Unlink(CRecord**& ref) {
    CRecord** link = ref;
    if (link == nullptr) return;
    ref = nullptr;
    CRecord* node = *link;
    if (node == nullptr) return;
    *link = node->next;
    // The node behind moves up into the removed node's link.
    if (node->next != nullptr)
        static_cast<CCharaList*>(node->next)->Chara()->ReplaceCellLink(&node->next, link);
    node->next = nullptr;
    delete node;
}
