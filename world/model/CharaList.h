// The keyed reference nodes of the world's registries, the lists of characters that tie the
// characters to the world (the map's, the registry's, the last area query's), and the walks over
// the lists that the map parts keep of the characters standing on them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/HugePagePool.h"
#include "platform/Record.h"

class CChara;
class CSerializable;

// One node of a keyed list: a key and the object the node refers to. A node never owns its
// object: deleting the node (or the list behind it) leaves the object alone. The keys of a list
// stay unique and ascending.
class CObjectRefNode : public CRecord {
public:
    int32_t key = 0;
    CSerializable* object = nullptr;

    CObjectRefNode() = default;
    ~CObjectRefNode() override = default;

    CRecord* Clone() const override { return nullptr; }
    // One node's stored form: its next flag, its key, then the object's own record (a node
    // without object cannot be saved). Load makes the object with CreateElement; the object
    // then belongs to whoever owns the list's objects, also when the load fails.
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return CreateNode(); }
    // An empty object of the list's class, for reading one from a file.
    virtual CSerializable* CreateElement() = 0;
    // An empty node of the same list class.
    virtual CObjectRefNode* CreateNode() = 0;

    // Links `node` in before the first node of a greater key; a key met on the way raises the
    // node's key by one, so a taken key ends in the first free key above it. Refused (false,
    // the list unchanged, the node still the caller's) when that would raise a key past the
    // int range.
    static bool InsertSorted(CObjectRefNode** head, CObjectRefNode* node);
    template <class Node>
    static bool InsertSorted(Node** head, Node* node);
    // The node of that key, or null; the walk stops at the first greater key.
    static CObjectRefNode* FindByKey(CObjectRefNode* head, int32_t key);
};

// A keyed list on disk: a head flag (non-zero when nodes follow), then the nodes. Load answers
// false for a damaged or cut list and leaves in `head` what it read, objects included.
bool SaveKeyedList(CDataFile& file, CObjectRefNode* head);
template <class Node>
bool LoadKeyedList(CDataFile& file, Node** head);
bool ReadListFlag(CDataFile& file, bool* present);

template <class Node>
bool LoadKeyedList(CDataFile& file, Node** head) {
    *head = nullptr;
    bool present = false;
    if (!ReadListFlag(file, &present)) return false;
    if (!present) return true;
    *head = new Node;
    return CRecord::LoadList(*head, file);
}

template <class Node>
bool CObjectRefNode::InsertSorted(Node** head, Node* node) {
    CObjectRefNode* first = *head;
    const bool inserted = InsertSorted(&first, node);
    *head = static_cast<Node*>(first);
    return inserted;
}

// Unlinks and deletes the first node that refers to `object` (never the object); answers the
// new head.
CObjectRefNode* RemoveRefNode(CObjectRefNode* head, const CSerializable* object);
// Deletes the object of every node and clears the object pointers; the nodes stay.
void DeleteRefObjects(CObjectRefNode* head);

// A node of a list of characters: the characters of the map, of the registry, of a party, of
// the target list and the characters standing on one map part.
class CCharaList : public CObjectRefNode {
public:
    CCharaList() = default;
    explicit CCharaList(CChara* chara);
    // From a pool of huge pages: a crowd's nodes are read all over in every frame.
    static void* operator new(size_t size) { return kestu::PooledNew<CCharaList>(size); }
    static void operator delete(void* block, size_t size) {
        kestu::PooledDelete<CCharaList>(block, size);
    }

    CChara* Chara() const;
    CCharaList* Next() const { return static_cast<CCharaList*>(next); }

    // By distance from g_targetOrigin: 1 when `other` is nearer, else -1 (never 0), so a sort
    // orders the nearest first.
    int32_t Compare(const CRecord* other) const override;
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

// ---- The world's lists of characters -----------------------------------------------------

// The characters placed on the current map, in the order they came. The list owns every
// character that is not registered.
extern CCharaList* g_mapCharas;
// The registered characters, key = registration id (1 and above), ascending; the list owns them.
extern CCharaList* g_registeredCharas;
// The characters the last area query found; owns nothing.
extern CCharaList* g_targetCharas;
// The character under the player's control, or null. Not owned.
extern CChara* g_currentChara;

// The character registered under id, or null.
CChara* GetRegisteredChara(int32_t id);
// The registration id of the character, 0 when it is not registered (or null).
int32_t GetRegisteredCharaId(const CChara* chara);
// Registers the character under id (1 and above, not yet taken) and sets its registered flag.
// False, changing nothing, for a bad or taken id, a null or already registered character.
bool RegisterChara(int32_t id, CChara* chara);
// Deletes every registered character, then the list.
void ClearRegisteredCharas();
// The registered characters' save section: a head flag, then per node its next flag, its key and
// the character's record. Reading replaces the list only when the whole section was read (else
// nothing changes and the answer is false); every character read is registered, and a node
// whose key is below 1 or already taken is dropped with its character.
bool SaveRegisteredCharas(CDataFile& file);
bool LoadRegisteredCharas(CDataFile& file);

// Every map character goes off its cells; the unregistered ones are deleted; then the list.
void ClearMapCharas();
bool IsMapChara(const CChara* chara);
// The nodes of g_mapCharas.
int32_t MapCharaNodeCount();
// From this many map characters on, the walks over them and the map pass ask for memory ahead
// of use; below it, what they read stays in the caches from frame to frame and asking costs.
constexpr int32_t kPrefetchingCrowd = 2048;
// Puts the character into g_mapCharas: a node of key 0 inserted by key, so it takes the lowest
// free key; with no key free below the others it goes last. False (nothing added) for null or
// when no key is left.
bool AddMapChara(CChara* chara);
// Off both cells and out of g_mapCharas, deleted when it is not registered. Nothing for a
// character not in the list.
void RemoveMapChara(CChara* chara);
// RemoveMapChara for each character in turn, the target list losing the nodes of those
// deleted in one pass instead of one pass each.
void RemoveMapCharas(const std::vector<CChara*>& charas);
// Only the character's first node leaves g_mapCharas; the character keeps its cells and its
// life. False when it has no node there.
bool UnlistMapChara(CChara* chara);
// Deletes the target list's nodes (never the characters).
void ClearTargetCharas();
// A character that is being deleted leaves every list of characters where no owner took it
// out first (its nodes in the map, registered and target lists), is nobody's AI target any
// more and no watch holds it.
void ForgetChara(CChara* chara);

// The map list's own bookkeeping, told by the code that moves characters. A character whose
// x, y changed (put on the map, brought into another's cell): the grid of the map characters
// files it anew. A character that was linked into a cell: a running walk that has passed its
// place in the list comes back for it.
void MapCharaMoved(CChara* chara);
void MapCharaLinked(CChara* chara);
// The map list, its key index and its grid agree: every node's key and place, every
// character's first key and filed cell. For the checks of long runs.
bool MapCharasAreConsistent();

// The frame's walk (the rules' update of the map characters runs it): each character of
// g_mapCharas that stands on a cell is visited exactly once, in the order a search from the
// head for the first one not yet handled gives, so characters added, removed or moved meanwhile
// are handled right. It clears every processed flag, then calls visit(chara) for each
// unprocessed map character on a cell, its processed flag set before the visit. A visit may
// add, remove, place, move or delete characters, the visited one too.
template <class Visit>
void VisitMapCharasOnce(Visit visit);
// The animation queue of every map character on a cell (at the start of each animated render
// pass).
void RunAllAnimQueues();
// Every map character on a cell is idle.
bool AreAllCharaAnimsDone();

// A watch on one character: `chara` turns null when the character is deleted. For code that
// calls out while holding a character that the call may delete.
class CCharaWatch {
public:
    explicit CCharaWatch(CChara* chara);
    ~CCharaWatch();
    CCharaWatch(const CCharaWatch&) = delete;
    CCharaWatch& operator=(const CCharaWatch&) = delete;

    CChara* chara;

    // Every watch on `gone` lets it go (the character's destructor).
    static void Forget(const CChara* gone);

private:
    CCharaWatch* next_;
};

// One frame's walk over g_mapCharas. It moves on through the keys instead of searching from
// the head each time: a character that becomes due behind its place (linked into a cell, or
// given a lower key, while not yet handled) is remembered by key, and the lowest remembered
// key goes before the next one ahead, which is the order the search from the head gives.
// Walks may nest (a visit that runs a frame of its own); each keeps its own place.
class CMapCharaWalk {
public:
    // Clears every processed flag (and brings the grid up to where the characters stand).
    CMapCharaWalk();
    ~CMapCharaWalk();
    CMapCharaWalk(const CMapCharaWalk&) = delete;
    CMapCharaWalk& operator=(const CMapCharaWalk&) = delete;

    // The next map character on a cell whose flag is clear, its flag now set; null when none
    // is left.
    CChara* Next();

    // Every running walk that has passed `key` comes back for it.
    static void Due(int32_t key);

private:
    int32_t passed_ = -1;       // the highest key the walk has gone through
    std::vector<int32_t> due_;  // keys at or below it to look at again; a heap, lowest first
    CMapCharaWalk* outer_;
};

template <class Visit>
void VisitMapCharasOnce(Visit visit) {
    CMapCharaWalk walk;
    while (CChara* chara = walk.Next()) visit(chara);
}
