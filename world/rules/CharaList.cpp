// The character list nodes and the clearing of a map part's list.
#include "world/rules/CharaList.h"

#include "world/rules/Chara.h"

CCharaList::CCharaList(CChara* chara) {
    object = chara;
}

CChara* CCharaList::Chara() const {
    return static_cast<CChara*>(object);
}

CSerializable* CCharaList::CreateElement() {
    return new CChara;
}

void ClearCharaList(CRecord*& head) {
    CRecord** link = &head;
    for (CRecord* node = head; node != nullptr; node = node->next) {
        static_cast<CCharaList*>(node)->Chara()->ReplaceCellLink(link, nullptr);
        link = &node->next;
    }
    delete head;  // the nodes, in the record list's loop
    head = nullptr;
}
