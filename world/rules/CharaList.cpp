// The keyed reference nodes, the character list nodes and the clearing of a map part's list.
#include "world/rules/CharaList.h"

#include <cmath>
#include <limits>

#include "world/rules/Chara.h"
#include "world/rules/TargetOrigin.h"

// ---- CObjectRefNode -------------------------------------------------------------------------

bool CObjectRefNode::InsertSorted(CObjectRefNode** head, CObjectRefNode* node) {
    int32_t key = node->key;
    CObjectRefNode* before = nullptr;
    CObjectRefNode* at = *head;
    for (; at != nullptr && at->key <= key; at = static_cast<CObjectRefNode*>(at->next)) {
        if (at->key == key) {
            // The key above the largest int would wrap and break the order.
            if (key == std::numeric_limits<int32_t>::max()) return false;
            ++key;
        }
        before = at;
    }
    node->key = key;
    node->next = at;
    if (before != nullptr)
        before->next = node;
    else
        *head = node;
    return true;
}

CObjectRefNode* CObjectRefNode::FindByKey(CObjectRefNode* head, int32_t key) {
    for (CObjectRefNode* p = head; p != nullptr; p = static_cast<CObjectRefNode*>(p->next)) {
        if (p->key == key) return p;
        if (p->key > key) break;
    }
    return nullptr;
}

CObjectRefNode* RemoveRefNode(CObjectRefNode* head, const CSerializable* object) {
    CObjectRefNode* before = nullptr;
    for (CObjectRefNode* p = head; p != nullptr; p = static_cast<CObjectRefNode*>(p->next)) {
        if (p->object != object) {
            before = p;
            continue;
        }
        CRecord* after = p->next;
        if (before != nullptr)
            before->next = after;
        else
            head = static_cast<CObjectRefNode*>(after);
        p->next = nullptr;
        delete p;
        break;
    }
    return head;
}

void DeleteRefObjects(CObjectRefNode* head) {
    for (CObjectRefNode* p = head; p != nullptr; p = static_cast<CObjectRefNode*>(p->next)) {
        CSerializable* object = p->object;
        p->object = nullptr;
        delete object;
    }
}

// ---- CCharaList -----------------------------------------------------------------------------

namespace {

// Distance from the target origin; a node without character, or no origin, counts as far.
double OriginDistance(const CCharaList* node) {
    const CChara* chara = node->Chara();
    if (chara == nullptr || g_targetOrigin == nullptr)
        return std::numeric_limits<double>::infinity();
    return g_targetOrigin->GetDistance(chara);
}

}  // namespace

CCharaList::CCharaList(CChara* chara) {
    object = chara;
}

CChara* CCharaList::Chara() const {
    return static_cast<CChara*>(object);
}

int32_t CCharaList::Compare(const CRecord* other) const {
    return OriginDistance(static_cast<const CCharaList*>(other)) < OriginDistance(this) ? 1 : -1;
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
