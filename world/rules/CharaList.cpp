// The keyed reference nodes, the character list nodes and the clearing of a map part's list.
#include "world/rules/CharaList.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "platform/DataFile.h"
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
            // Each taken key pushes the new node one higher, so keys stay unique and ascending:
            // inserting 3 into 3, 4, 6 tries 4, then 5, and lands before 6.
            ++key;
        }
        before = at;
    }
    // The node is written only from here on, so a refused insertion leaves it unlinked with its
    // old key, and the caller still has to delete it.
    node->key = key;
    node->next = at;
    if (before != nullptr)
        before->next = node;
    else
        *head = node;
    return true;
}

bool CObjectRefNode::Load(CDataFile& file) {
    object = nullptr;
    if (!CRecord::Load(file)) return false;
    if (!file.Read32(key)) {
        follows = false;  // a node cut short ends the list
        return false;
    }
    object = CreateElement();
    // An object whose own load fails stays attached to the node, where DeleteRefObjects can still
    // reach it.
    if (object == nullptr || !object->Load(file)) {
        follows = false;
        return false;
    }
    return true;
}

bool CObjectRefNode::Save(CDataFile& file) {
    return object != nullptr && CRecord::Save(file) && file.Write32(uint32_t(key)) &&
           object->Save(file);
}

// The leading word tells an empty list from a filled one before any node is read; ReadListFlag is
// its counterpart and takes every nonzero word as "present".
bool SaveKeyedList(CDataFile& file, CObjectRefNode* head) {
    return file.Write32(head != nullptr ? CRecord::kLinkWord : 0) && CRecord::SaveList(head, file);
}

bool ReadListFlag(CDataFile& file, bool* present) {
    uint32_t flag = 0;
    if (!file.Read32(flag)) return false;
    *present = flag != 0;
    return true;
}

CObjectRefNode* CObjectRefNode::FindByKey(CObjectRefNode* head, int32_t key) {
    for (CObjectRefNode* p = head; p != nullptr; p = static_cast<CObjectRefNode*>(p->next)) {
        if (p->key == key) return p;
        // Keys ascend, so the first larger one ends the search: looking for 4 in 1, 3, 7 stops at
        // 7.
        if (p->key > key) break;
    }
    return nullptr;
}

// Takes out the first node that refers to the object and leaves the object itself alone. The
// caller must store the returned head, because the removed node may have been the first.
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
        // Deleting a node also deletes the nodes linked behind it, so the link is cut first.
        p->next = nullptr;
        delete p;
        break;
    }
    return head;
}

// Deletes the objects but keeps the nodes, now empty, for the caller to delete. An object must not
// be listed twice here, or it would be deleted twice.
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

// Answers 1 when the other node is nearer to the origin and -1 otherwise, never 0: distances 5
// against 3 give 1, while equal or two infinite distances give -1.
int32_t CCharaList::Compare(const CRecord* other) const {
    return OriginDistance(static_cast<const CCharaList*>(other)) < OriginDistance(this) ? 1 : -1;
}

// Load fills the new character and hangs it on a node that does not own it, so whoever loads the
// list must see to its deletion.
CSerializable* CCharaList::CreateElement() {
    return new CChara;
}

void ClearCharaList(CRecord*& head) {
    CRecord** link = &head;
    for (CRecord* node = head; node != nullptr; node = node->next) {
        // Each character is told the address of the link that points at its node: the head for the
        // first, the previous node's next field for the others. This has to precede the deletion,
        // which destroys those fields. Every node here must have a character.
        static_cast<CCharaList*>(node)->Chara()->ReplaceCellLink(link, nullptr);
        link = &node->next;
    }
    delete head;  // the nodes, in the record list's loop
    head = nullptr;
}

// ---- The world's lists of characters --------------------------------------------------------

CCharaList* g_mapCharas = nullptr;
// Ascending by id. This list decides ownership: a character with its registered mark set outlives
// its removal from the map.
CCharaList* g_registeredCharas = nullptr;
// Refers to characters without owning them; clearing it deletes nodes only.
CCharaList* g_targetCharas = nullptr;
CChara* g_currentChara = nullptr;

namespace {

// Head of the chain of living watches, the newest first, linked through their own next_ fields.
CCharaWatch* g_watches = nullptr;

// Unlinks and deletes every node of the list that refers to the character.
void RemoveEveryNode(CCharaList*& head, const CChara* chara) {
    CCharaList* before = nullptr;
    CCharaList* node = head;
    while (node != nullptr) {
        CCharaList* after = node->Next();
        if (node->Chara() != chara) {
            // Only a kept node becomes the predecessor, so several matching nodes in a row are
            // unlinked correctly.
            before = node;
        } else {
            if (before != nullptr)
                before->next = after;
            else
                head = after;
            node->next = nullptr;
            delete node;
        }
        node = after;
    }
}

// Takes the head node off the list and answers it, unlinked.
CCharaList* PopHead(CCharaList*& head) {
    // The list must not be empty; the callers test the head before each call.
    CCharaList* node = head;
    head = node->Next();
    node->next = nullptr;
    return node;
}

}  // namespace

CChara* GetRegisteredChara(int32_t id) {
    auto* node = static_cast<CCharaList*>(CObjectRefNode::FindByKey(g_registeredCharas, id));
    return node != nullptr ? node->Chara() : nullptr;
}

// 0 means "not registered", which is unambiguous because RegisterChara refuses ids below 1.
int32_t GetRegisteredCharaId(const CChara* chara) {
    if (chara == nullptr) return 0;
    for (CCharaList* node = g_registeredCharas; node != nullptr; node = node->Next())
        if (node->Chara() == chara) return node->key;
    return 0;
}

bool RegisterChara(int32_t id, CChara* chara) {
    // A second registration would give the list two owners' nodes of one character.
    if (id < 1 || chara == nullptr || chara->registered != 0) return false;
    // Checked beforehand because InsertSorted would not refuse a taken id but move the character
    // to the next free one, such as 8 instead of 7.
    if (CObjectRefNode::FindByKey(g_registeredCharas, id) != nullptr) return false;
    auto* node = new CCharaList(chara);
    node->key = id;
    if (!CObjectRefNode::InsertSorted(&g_registeredCharas, node)) {
        delete node;
        return false;
    }
    // From now on ClearMapCharas and RemoveMapChara leave the character alive, and
    // ClearRegisteredCharas deletes it.
    chara->registered = 1;
    return true;
}

void ClearRegisteredCharas() {
    // The head is read anew on every turn and its node is unlinked before the character is
    // deleted, so no position in the list is held across the deletion.
    while (g_registeredCharas != nullptr) {
        CCharaList* node = PopHead(g_registeredCharas);
        delete node->Chara();
        delete node;
    }
}

void ClearMapCharas() {
    while (g_mapCharas != nullptr) {
        CCharaList* node = PopHead(g_mapCharas);
        CChara* chara = node->Chara();
        if (chara != nullptr) {
            chara->RemoveFromMap(3);
            // Registered characters only leave the map; the others have no further owner and end
            // here.
            if (chara->registered == 0) delete chara;
        }
        delete node;
    }
}

// Compares addresses and never reads through the pointer.
bool IsMapChara(const CChara* chara) {
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
        if (node->Chara() == chara) return true;
    return false;
}

// The new node starts with key 0, so InsertSorted gives it the lowest free key: with 0, 1 and 3 in
// use it gets 2 and stands before 3. A character added twice gets two nodes.
bool AddMapChara(CChara* chara) {
    if (chara == nullptr) return false;
    auto* node = new CCharaList(chara);
    if (CObjectRefNode::InsertSorted(&g_mapCharas, node)) return true;
    delete node;
    return false;
}

void RemoveMapChara(CChara* chara) {
    CCharaList* before = nullptr;
    CCharaList* node = g_mapCharas;
    while (node != nullptr && node->Chara() != chara) {
        before = node;
        node = node->Next();
    }
    // A null argument would match a node without character, hence the second test.
    if (node == nullptr || chara == nullptr) return;
    chara->RemoveFromMap(3);
    if (before != nullptr)
        before->next = node->next;
    else
        g_mapCharas = node->Next();
    node->next = nullptr;
    // Deleted only once its node is out of the list, so the map list no longer leads to it.
    if (chara->registered == 0) delete chara;
    delete node;
}

void ClearTargetCharas() {
    // The links are left intact here on purpose of the chain: deleting the head takes all nodes
    // with it, while the characters stay.
    delete g_targetCharas;
    g_targetCharas = nullptr;
}

// Erases the references to a character that is going away: list nodes, the AI targets of others
// and watches. It does not delete the character and uses only its address.
void ForgetChara(const CChara* chara) {
    RemoveEveryNode(g_targetCharas, chara);
    RemoveEveryNode(g_mapCharas, chara);
    RemoveEveryNode(g_registeredCharas, chara);
    // The character's own nodes are already gone, so this walk reads only the remaining ones. One
    // that is in both lists is visited twice without harm.
    for (CCharaList* list : {g_mapCharas, g_registeredCharas})
        for (CCharaList* node = list; node != nullptr; node = node->Next())
            if (CChara* other = node->Chara(); other != nullptr && other->aiTarget == chara)
                other->aiTarget = nullptr;
    CCharaWatch::Forget(chara);
}

// ---- The frame's walk -----------------------------------------------------------------------

void ClearProcessedFlags() {
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
        if (CChara* chara = node->Chara()) chara->processed = 0;
}

// Starts from the head on every call and keeps its progress in the processed marks, so the list
// may change between calls. ClearProcessedFlags must run before a new round. Null means that
// nobody is left.
CChara* TakeUnprocessedMapChara() {
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        CChara* chara = node->Chara();
        // A character without a cell is passed over unmarked, so it can still be taken if it gets
        // a cell later in the same round.
        if (chara == nullptr || chara->processed != 0 || chara->cell == nullptr) continue;
        chara->processed = 1;
        return chara;
    }
    return nullptr;
}

void UpdateMapCharas() {
    VisitMapCharasOnce([](CChara* chara) {
        // Control may delete the character (a summon replacing an old one); the watch says.
        CCharaWatch watch(chara);
        if (chara == g_currentChara) {
            chara->ControlByPlayer();
            // The watch's pointer becomes null through CCharaWatch::Forget, whereas the plain
            // parameter would be left dangling.
            if (watch.chara != nullptr) watch.chara->FollowWithView();
        } else {
            chara->ControlByAI();
        }
        if (watch.chara != nullptr) watch.chara->UpdateCommon();
    });
}

void RunAllAnimQueues() {
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        CChara* chara = node->Chara();
        // The next node is read after this call, so running a queue must not delete the current
        // node.
        if (chara != nullptr && chara->cell != nullptr) chara->RunAnimQueue();
    }
}

// Characters without a cell do not count, and an empty list answers true.
bool AreAllCharaAnimsDone() {
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* chara = node->Chara();
        if (chara != nullptr && chara->cell != nullptr && !chara->IsIdle()) return false;
    }
    return true;
}

// ---- CCharaWatch ----------------------------------------------------------------------------

CCharaWatch::CCharaWatch(CChara* watched) : chara(watched), next_(g_watches) {
    // The chain stores the watch's own address, so a watch must stay where it was constructed.
    g_watches = this;
}

CCharaWatch::~CCharaWatch() {
    // Searches the whole chain instead of popping the head, so watches may end in any order.
    // Walking the links rather than the nodes treats head and middle alike.
    for (CCharaWatch** link = &g_watches; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

// Empties every watch on the character, nested ones included; they stay chained until their
// destructors run.
void CCharaWatch::Forget(const CChara* gone) {
    for (CCharaWatch* watch = g_watches; watch != nullptr; watch = watch->next_)
        if (watch->chara == gone) watch->chara = nullptr;
}
