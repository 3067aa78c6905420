// CChara: construction and destruction, and the links into the lists of the map parts.
#include "world/rules/Chara.h"

#include <cmath>

#include "world/rules/CharaList.h"

CChara::CChara() : CChara(nullptr, 1) {}

CChara::CChara(CCharaData* definition, int32_t startLevel) : CMapPart(-1, -1, 0, 0) {
    dir = 0;
    data = definition;
    level = startLevel < 1 ? 1 : startLevel;
    hotkeys = new CHotkeySlot[kCharaHotkeyCount];
}

CChara::CChara(const CMapPart& part) : CMapPart(part) {
    hotkeys = new CHotkeySlot[kCharaHotkeyCount];
}

CChara::~CChara() {
    RemoveFromMap(3);
    delete[] hotkeys;
}

CRecord* CChara::Clone() const {
    return new CChara(static_cast<const CMapPart&>(*this));
}

bool CChara::Load(CDataFile&) {
    return false;
}

bool CChara::Save(CDataFile&) {
    return false;
}

double CChara::GetDistance(const CChara* other) const {
    const double dx = double(other->x) - double(x);
    const double dy = double(other->y) - double(y);
    return std::sqrt(dx * dx + dy * dy);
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
