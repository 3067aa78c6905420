// The keyed reference nodes, the character list nodes and the clearing of a map part's list.
#include "world/model/CharaList.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/DataFile.h"
#include "world/model/Chara.h"
#include "world/model/CharaGrid.h"
#include "world/model/Map.h"
#include "world/model/TargetOrigin.h"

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

bool CObjectRefNode::Load(CDataFile& file) {
    object = nullptr;
    if (!CRecord::Load(file)) return false;
    if (!file.Read32(key)) {
        follows = false;  // a node cut short ends the list
        return false;
    }
    object = CreateElement();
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

// ---- The world's lists of characters --------------------------------------------------------

CCharaList* g_mapCharas = nullptr;
CCharaList* g_registeredCharas = nullptr;
CCharaList* g_targetCharas = nullptr;
CChara* g_currentChara = nullptr;

namespace {

CCharaWatch* g_watches = nullptr;
CMapCharaWalk* g_walks = nullptr;

// The key index of g_mapCharas. Every node there comes from AddMapChara, which gives it the
// lowest free key: so all keys below a new node's are taken, and the node of the key just
// below is the one it follows. Per key: its node, the key of the node before it (-1 at the
// head) and the key of the same character's next node (-1: none; a character put into the
// list twice has two). The free keys below the highest are kept in a heap, lowest first.
struct MapCharaIndex {
    std::vector<CCharaList*> nodes;
    std::vector<int32_t> before;
    std::vector<int32_t> sameNext;
    std::vector<int32_t> freeKeys;
    int32_t count = 0;

    CCharaList* At(int32_t key) const {
        return key >= 0 && size_t(key) < nodes.size() ? nodes[size_t(key)] : nullptr;
    }
    // The lowest free key, now taken; -1 when every key of the int range is.
    int32_t TakeKey() {
        if (!freeKeys.empty()) {
            std::pop_heap(freeKeys.begin(), freeKeys.end(), std::greater<>());
            const int32_t key = freeKeys.back();
            freeKeys.pop_back();
            return key;
        }
        if (nodes.size() > size_t(std::numeric_limits<int32_t>::max())) return -1;
        nodes.push_back(nullptr);
        before.push_back(-1);
        sameNext.push_back(-1);
        return int32_t(nodes.size() - 1);
    }
    void FreeKey(int32_t key) {
        nodes[size_t(key)] = nullptr;
        if (--count == 0) {
            // An empty list starts again from key 0, as a list that never held anyone.
            nodes.clear();
            before.clear();
            sameNext.clear();
            freeKeys.clear();
            return;
        }
        freeKeys.push_back(key);
        std::push_heap(freeKeys.begin(), freeKeys.end(), std::greater<>());
    }
};

MapCharaIndex g_mapIndex;

// Unlinks and deletes every node of the list that refers to the character.
void RemoveEveryNode(CCharaList*& head, const CChara* chara) {
    CCharaList* before = nullptr;
    CCharaList* node = head;
    while (node != nullptr) {
        CCharaList* after = node->Next();
        if (node->Chara() != chara) {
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
    CCharaList* node = head;
    head = node->Next();
    node->next = nullptr;
    return node;
}

// A character whose nodes in the target list are gone already, while it is deleted.
const CChara* g_targetsDropped = nullptr;

// The target list loses, in one pass, the nodes of every character `gone` picks (keeping the
// others in order): for deleting many characters at once, where each one's deletion would
// otherwise walk the list again.
template <class Pick>
void DropTargetNodes(Pick gone) {
    CCharaList* kept = nullptr;
    CCharaList** link = &kept;
    while (g_targetCharas != nullptr) {
        CCharaList* node = PopHead(g_targetCharas);
        const CChara* chara = node->Chara();
        if (chara != nullptr && gone(chara)) {
            delete node;
            continue;
        }
        *link = node;
        link = reinterpret_cast<CCharaList**>(&node->next);
    }
    g_targetCharas = kept;
}

// Deletes a character whose target-list nodes DropTargetNodes took.
void DeleteDropped(CChara* chara) {
    g_targetsDropped = chara;
    delete chara;
    g_targetsDropped = nullptr;
}

// What a walk over the map list reads of each character: the frame's update all its fields
// up to its grid entry; the walk's setup its place, its walk and grid fields and its grid
// entry; the animation pass the line of its place link and queue.
enum class WalkReads { kUpdate, kSetup, kAnimations };

// A walk over the map list by key waits, in a crowd, on each node and each character in turn:
// so it asks early for the node some keys ahead, for the character of one nearer and, for the
// walk that compares every character's grid entry with where it stands, the entry nearer still.
void PrefetchAhead(int32_t key, WalkReads reads) {
    constexpr size_t kNodeAhead = 16;
    constexpr size_t kCharaAhead = 8;
    constexpr size_t kEntryAhead = 4;
    if (g_mapIndex.count < kPrefetchingCrowd) return;
    const std::vector<CCharaList*>& nodes = g_mapIndex.nodes;
    const size_t k = size_t(key);
    if (k + kNodeAhead < nodes.size() && nodes[k + kNodeAhead] != nullptr)
        __builtin_prefetch(nodes[k + kNodeAhead]);
    if (k + kCharaAhead < nodes.size())
        if (const CCharaList* node = nodes[k + kCharaAhead])
            if (const CChara* chara = node->Chara()) {
                switch (reads) {
                    case WalkReads::kUpdate:
                        chara->Prefetch();
                        break;
                    case WalkReads::kSetup:
                        __builtin_prefetch(&chara->x);
                        __builtin_prefetch(&chara->mapKey);
                        break;
                    case WalkReads::kAnimations:
                        __builtin_prefetch(&chara->cell);
                        break;
                }
            }
    if (reads == WalkReads::kSetup && k + kEntryAhead < nodes.size())
        if (const CCharaList* node = nodes[k + kEntryAhead])
            if (const CChara* chara = node->Chara()) PrefetchCharaGridEntry(chara);
}

// The frame's walk asks besides for what the next characters' decisions read around them
// (the cells beside, the nearest of the grid, the target), a link deeper the nearer each one's
// turn.
void PrefetchSurroundings(int32_t key) {
    constexpr size_t kFirstAhead = 5;  // after the character's own fields
    // Pays only once the crowd and its grid are many times what the caches hold: at 5,000
    // characters it cost more than it saved.
    constexpr int32_t kSurroundedCrowd = 16384;
    if (g_mapIndex.count < kSurroundedCrowd) return;
    const std::vector<CCharaList*>& nodes = g_mapIndex.nodes;
    const CMap* map = g_currentMap;
    for (size_t stage = 0; stage < 4; ++stage) {
        const size_t k = size_t(key) + kFirstAhead - stage;
        if (k >= nodes.size() || nodes[k] == nullptr) continue;
        const CChara* chara = nodes[k]->Chara();
        if (chara == nullptr || chara->stepFrame != 0 || chara->actionFrame >= 0) continue;
        if (map != nullptr) map->PrefetchBeside(chara->x, chara->y, int(stage));
        if (stage < 2) PrefetchCharaGridAround(chara, int(stage));
        // Its target: how far it is bounds the search, and it is the foe it most likely attacks.
        if (stage == 0)
            if (const CChara* target = chara->AITarget()) target->PrefetchAsOther();
        // Its own place's list, where it asks whether anyone else stands with it.
        if (stage == 1 && chara->cell != nullptr) __builtin_prefetch(chara->cell);
        if (stage == 2 && chara->cell != nullptr && *chara->cell != nullptr)
            __builtin_prefetch(*chara->cell);
    }
}

// Every node of the map list in list order (which is the order of the keys), the index read
// afresh at each key.
template <class Visit>
void ForEachMapNode(Visit visit, WalkReads reads) {
    for (int32_t key = 0; size_t(key) < g_mapIndex.nodes.size(); ++key) {
        PrefetchAhead(key, reads);
        if (CCharaList* node = g_mapIndex.nodes[size_t(key)]) visit(node);
    }
}

// The character of the node of `key` when the walk is to handle it now: on a cell and not yet
// handled. Its processed flag is then set.
CChara* TakeIfDue(int32_t key) {
    const CCharaList* node = g_mapIndex.At(key);
    CChara* chara = node != nullptr ? node->Chara() : nullptr;
    if (chara == nullptr || chara->processed != 0 || chara->cell == nullptr) return nullptr;
    chara->processed = 1;
    return chara;
}

}  // namespace

CChara* GetRegisteredChara(int32_t id) {
    auto* node = static_cast<CCharaList*>(CObjectRefNode::FindByKey(g_registeredCharas, id));
    return node != nullptr ? node->Chara() : nullptr;
}

int32_t GetRegisteredCharaId(const CChara* chara) {
    if (chara == nullptr) return 0;
    for (CCharaList* node = g_registeredCharas; node != nullptr; node = node->Next())
        if (node->Chara() == chara) return node->key;
    return 0;
}

bool RegisterChara(int32_t id, CChara* chara) {
    // A second registration would give the list two owners' nodes of one character.
    if (id < 1 || chara == nullptr || chara->registered != 0) return false;
    if (CObjectRefNode::FindByKey(g_registeredCharas, id) != nullptr) return false;
    auto* node = new CCharaList(chara);
    node->key = id;
    if (!CObjectRefNode::InsertSorted(&g_registeredCharas, node)) {
        delete node;
        return false;
    }
    chara->registered = 1;
    return true;
}

void ClearRegisteredCharas() {
    while (g_registeredCharas != nullptr) {
        CCharaList* node = PopHead(g_registeredCharas);
        delete node->Chara();
        delete node;
    }
}

void ClearMapCharas() {
    DropTargetNodes(
        [](const CChara* chara) { return IsMapChara(chara) && chara->registered == 0; });
    while (g_mapCharas != nullptr) {
        // The head is its character's first node.
        CChara* chara = g_mapCharas->Chara();
        UnlistMapChara(chara);
        chara->RemoveFromMap(3);
        if (chara->registered == 0) DeleteDropped(chara);
    }
}

int32_t MapCharaNodeCount() {
    return g_mapIndex.count;
}

bool IsMapChara(const CChara* chara) {
    return chara != nullptr && chara->mapKey >= 0;
}

bool AddMapChara(CChara* chara) {
    if (chara == nullptr) return false;
    MapCharaIndex& index = g_mapIndex;
    const int32_t key = index.TakeKey();
    if (key < 0) return false;
    auto* node = new CCharaList(chara);
    node->key = key;
    CCharaList* before = key > 0 ? index.nodes[size_t(key) - 1] : nullptr;
    CRecord** link = before != nullptr ? &before->next : reinterpret_cast<CRecord**>(&g_mapCharas);
    node->next = *link;
    *link = node;
    if (node->next != nullptr) index.before[size_t(node->Next()->key)] = key;
    index.before[size_t(key)] = before != nullptr ? before->key : -1;
    index.nodes[size_t(key)] = node;
    ++index.count;

    // Its nodes in key order: the first one names it in the grid and in the walk.
    if (chara->mapKey < 0) {
        index.sameNext[size_t(key)] = -1;
        chara->mapKey = key;
        FileInCharaGrid(chara);
    } else if (key < chara->mapKey) {
        index.sameNext[size_t(key)] = chara->mapKey;
        chara->mapKey = key;
        RefileInCharaGrid(chara);
    } else {
        int32_t at = chara->mapKey;
        while (index.sameNext[size_t(at)] >= 0 && index.sameNext[size_t(at)] < key)
            at = index.sameNext[size_t(at)];
        index.sameNext[size_t(key)] = index.sameNext[size_t(at)];
        index.sameNext[size_t(at)] = key;
    }
    MapCharaLinked(chara);
    return true;
}

bool UnlistMapChara(CChara* chara) {
    if (chara == nullptr || chara->mapKey < 0) return false;
    MapCharaIndex& index = g_mapIndex;
    const int32_t key = chara->mapKey;
    CCharaList* node = index.nodes[size_t(key)];
    const int32_t beforeKey = index.before[size_t(key)];
    CCharaList* after = node->Next();
    if (beforeKey >= 0)
        index.nodes[size_t(beforeKey)]->next = after;
    else
        g_mapCharas = after;
    if (after != nullptr) index.before[size_t(after->key)] = beforeKey;
    node->next = nullptr;
    delete node;

    chara->mapKey = index.sameNext[size_t(key)];
    if (chara->mapKey < 0)
        UnfileFromCharaGrid(chara);
    else
        RefileInCharaGrid(chara);
    index.FreeKey(key);
    return true;
}

void RemoveMapChara(CChara* chara) {
    if (!IsMapChara(chara)) return;
    chara->RemoveFromMap(3);
    UnlistMapChara(chara);
    if (chara->registered == 0) delete chara;
}

void RemoveMapCharas(const std::vector<CChara*>& charas) {
    std::unordered_set<const CChara*> doomed;
    for (const CChara* chara : charas)
        if (IsMapChara(chara) && chara->registered == 0) doomed.insert(chara);
    DropTargetNodes([&](const CChara* chara) { return doomed.count(chara) != 0; });
    for (CChara* chara : charas) {
        if (!IsMapChara(chara)) continue;
        chara->RemoveFromMap(3);
        UnlistMapChara(chara);
        if (chara->registered == 0) DeleteDropped(chara);
    }
}

void ClearTargetCharas() {
    delete g_targetCharas;
    g_targetCharas = nullptr;
}

void ForgetChara(CChara* chara) {
    if (chara != g_targetsDropped) RemoveEveryNode(g_targetCharas, chara);
    while (UnlistMapChara(chara)) {
    }
    RemoveEveryNode(g_registeredCharas, chara);
    chara->ReleasePursuers(false);
    CCharaWatch::Forget(chara);
}

void MapCharaMoved(CChara* chara) {
    if (IsMapChara(chara)) RefileInCharaGrid(chara);
}

void MapCharaLinked(CChara* chara) {
    if (g_walks != nullptr && IsMapChara(chara) && chara->processed == 0 && chara->cell != nullptr)
        CMapCharaWalk::Due(chara->mapKey);
}

bool MapCharasAreConsistent() {
    const MapCharaIndex& index = g_mapIndex;
    int32_t count = 0;
    int32_t beforeKey = -1;
    std::unordered_map<const CChara*, int32_t> last;  // each character: its last node seen
    for (const CCharaList* node = g_mapCharas; node != nullptr; node = node->Next(), ++count) {
        const int32_t key = node->key;
        const CChara* chara = node->Chara();
        if (key <= beforeKey || index.At(key) != node || index.before[size_t(key)] != beforeKey ||
            chara == nullptr)
            return false;
        auto [seen, fresh] = last.try_emplace(chara, key);
        if (fresh) {
            if (chara->mapKey != key) return false;
        } else {
            if (index.sameNext[size_t(seen->second)] != key) return false;
            seen->second = key;
        }
        beforeKey = key;
    }
    for (const auto& [chara, key] : last)
        if (index.sameNext[size_t(key)] != -1) return false;
    if (count != index.count) return false;
    // Every key below the highest is taken or free, never both.
    std::vector<int32_t> free = index.freeKeys;
    std::sort(free.begin(), free.end());
    if (std::adjacent_find(free.begin(), free.end()) != free.end()) return false;
    for (int32_t key : free)
        if (index.At(key) != nullptr || size_t(key) >= index.nodes.size()) return false;
    if (size_t(count) + free.size() != index.nodes.size()) return false;
    return CharaGridIsConsistent();
}

// ---- The frame's walk -----------------------------------------------------------------------

CMapCharaWalk::CMapCharaWalk() : outer_(g_walks) {
    ForEachMapNode(
        [](CCharaList* node) {
            CChara* chara = node->Chara();
            if (chara == nullptr) return;
            chara->processed = 0;
            // What moved a character without telling the grid (between frames) is seen here.
            if (node->key == chara->mapKey) RefileInCharaGrid(chara);
        },
        WalkReads::kSetup);
    g_walks = this;
}

CMapCharaWalk::~CMapCharaWalk() {
    for (CMapCharaWalk** link = &g_walks; *link != nullptr; link = &(*link)->outer_) {
        if (*link == this) {
            *link = outer_;
            break;
        }
    }
}

CChara* CMapCharaWalk::Next() {
    // What became due behind the walk lies nearer the head than anything ahead of it.
    while (!due_.empty()) {
        std::pop_heap(due_.begin(), due_.end(), std::greater<>());
        const int32_t key = due_.back();
        due_.pop_back();
        if (CChara* chara = TakeIfDue(key)) return chara;
    }
    while (size_t(passed_) + 1 < g_mapIndex.nodes.size()) {
        ++passed_;
        PrefetchAhead(passed_, WalkReads::kUpdate);
        PrefetchSurroundings(passed_);
        if (CChara* chara = TakeIfDue(passed_)) return chara;
    }
    return nullptr;
}

void CMapCharaWalk::Due(int32_t key) {
    for (CMapCharaWalk* walk = g_walks; walk != nullptr; walk = walk->outer_) {
        if (key > walk->passed_) continue;  // still ahead of it
        walk->due_.push_back(key);
        std::push_heap(walk->due_.begin(), walk->due_.end(), std::greater<>());
    }
}

void RunAllAnimQueues() {
    ForEachMapNode(
        [](CCharaList* node) {
            CChara* chara = node->Chara();
            if (chara != nullptr && chara->cell != nullptr) chara->RunAnimQueue();
        },
        WalkReads::kAnimations);
}

bool AreAllCharaAnimsDone() {
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* chara = node->Chara();
        if (chara != nullptr && chara->cell != nullptr && !chara->IsIdle()) return false;
    }
    return true;
}

// ---- CCharaWatch ----------------------------------------------------------------------------

CCharaWatch::CCharaWatch(CChara* watched) : chara(watched), next_(g_watches) {
    g_watches = this;
}

CCharaWatch::~CCharaWatch() {
    for (CCharaWatch** link = &g_watches; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

void CCharaWatch::Forget(const CChara* gone) {
    for (CCharaWatch* watch = g_watches; watch != nullptr; watch = watch->next_)
        if (watch->chara == gone) watch->chara = nullptr;
}
