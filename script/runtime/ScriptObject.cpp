// The registry of live script objects: the lists, the selection and the constant-time liveness set.
#include "script/runtime/ScriptObject.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/Sanitizers.h"
#include "script/runtime/ObjectPool.h"

CScriptObject* g_systemObjects = nullptr;
CScriptObject* g_scriptObjects = nullptr;
CScriptObject** g_objectRegistry = &g_scriptObjects;

namespace {

// Every object starts on an 8-byte boundary and is larger than 8 bytes, so one slot per 8 bytes
// of address tells any two live objects apart.
constexpr unsigned kSlotShift = 3;
// Objects are recorded per 4 KiB page of address: objects made one after another share a page,
// so the index is touched where the allocator just was instead of at a random hash position.
constexpr unsigned kPageShift = 12;
constexpr size_t kSlotsPerPage = size_t{1} << (kPageShift - kSlotShift);
// A slot names its object's list by a byte (0: no object starts there); lists are named only
// while they hold objects, and no program keeps more lists than this non-empty at once.
constexpr size_t kMaxLists = 255;
// The page table is kept at most half full so that probe runs stay short.
constexpr size_t kFirstTableSize = 1024;

struct Page {
    uintptr_t number;
    uint32_t live;                // objects recorded in `list`
    uint8_t list[kSlotsPerPage];  // per slot: the index of the object's list, 0 for none
};

struct ListEntry {
    CScriptObject** head;  // null while the entry is free
    size_t live;
};

// Beside the lists: for each live object's address the list it is on, so that the liveness test
// is one lookup instead of a walk (every owning destructor asks it for each child, and a walk
// would make deleting a large program quadratic).
class CLivenessIndex {
public:
    CLivenessIndex() : m_table(kFirstTableSize, nullptr) {}

    void Insert(const CScriptObject* object, CScriptObject** head) {
        const uint8_t id = ListId(head);
        Page* page = FindPage(PageNumber(object), true);
        page->list[SlotOf(object)] = id;
        ++page->live;
        ++m_lists[id].live;
    }

    void Erase(const CScriptObject* object) {
        Page* page = FindPage(PageNumber(object), false);
        if (page == nullptr) return;
        uint8_t& slot = page->list[SlotOf(object)];
        const uint8_t id = slot;
        if (id == 0) return;
        slot = 0;
        if (--m_lists[id].live == 0) {
            m_lists[id].head = nullptr;
            if (m_lastId == id) m_lastHead = nullptr;
        }
        if (--page->live == 0) RemovePage(page);
    }

    bool IsOn(const CScriptObject* object, CScriptObject** head) {
        Page* page = FindPage(PageNumber(object), false);
        if (page == nullptr) return false;
        const uint8_t id = page->list[SlotOf(object)];
        return id != 0 && m_lists[id].head == head;
    }

private:
    std::vector<Page*> m_table;  // open addressing by page number, linear probing
    size_t m_pages = 0;
    Page* m_lastPage = nullptr;  // the page of the previous operation, asked first
    std::vector<Page*> m_spare;  // emptied pages kept for reuse
    ListEntry m_lists[kMaxLists + 1] = {};
    CScriptObject** m_lastHead = nullptr;
    uint8_t m_lastId = 0;

    static uintptr_t PageNumber(const CScriptObject* object) {
        return reinterpret_cast<uintptr_t>(object) >> kPageShift;
    }
    static size_t SlotOf(const CScriptObject* object) {
        return (reinterpret_cast<uintptr_t>(object) >> kSlotShift) & (kSlotsPerPage - 1);
    }
    size_t Home(uintptr_t number) const {
        // Fibonacci hashing spreads neighbouring page numbers over the whole table.
        const uint64_t mixed = static_cast<uint64_t>(number) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(mixed >> 32) & (m_table.size() - 1);
    }

    uint8_t ListId(CScriptObject** head) {
        if (head == m_lastHead) return m_lastId;
        uint8_t free = 0;
        for (size_t id = 1; id <= kMaxLists; ++id) {
            if (m_lists[id].head == head) return Remember(head, static_cast<uint8_t>(id));
            if (free == 0 && m_lists[id].head == nullptr) free = static_cast<uint8_t>(id);
        }
        if (free == 0) throw std::length_error("too many script object lists");
        m_lists[free].head = head;
        return Remember(head, free);
    }
    uint8_t Remember(CScriptObject** head, uint8_t id) {
        m_lastHead = head;
        m_lastId = id;
        return id;
    }

    Page* FindPage(uintptr_t number, bool create) {
        if (m_lastPage != nullptr && m_lastPage->number == number) return m_lastPage;
        const size_t mask = m_table.size() - 1;
        for (size_t i = Home(number);; i = (i + 1) & mask) {
            Page* page = m_table[i];
            if (page == nullptr) break;
            if (page->number == number) return m_lastPage = page;
        }
        if (!create) return nullptr;
        if (2 * (m_pages + 1) > m_table.size()) Grow();
        Page* page = NewPage(number);
        Place(page);
        ++m_pages;
        return m_lastPage = page;
    }

    Page* NewPage(uintptr_t number) {
        Page* page;
        if (!m_spare.empty()) {
            page = m_spare.back();
            m_spare.pop_back();
        } else {
            page = new Page;
            std::memset(page->list, 0, sizeof page->list);
        }
        page->number = number;
        page->live = 0;
        return page;
    }

    void Place(Page* page) {
        const size_t mask = m_table.size() - 1;
        size_t i = Home(page->number);
        while (m_table[i] != nullptr) i = (i + 1) & mask;
        m_table[i] = page;
    }

    void Grow() {
        std::vector<Page*> old(m_table.size() * 2, nullptr);
        old.swap(m_table);
        for (Page* page : old) {
            if (page != nullptr) Place(page);
        }
    }

    // Removal with backward shift, so that no tombstones lengthen later probes. Every slot of
    // an emptied page is 0 again, ready for reuse.
    void RemovePage(Page* page) {
        const size_t mask = m_table.size() - 1;
        size_t hole = Home(page->number);
        while (m_table[hole] != page) hole = (hole + 1) & mask;
        for (size_t i = (hole + 1) & mask; m_table[i] != nullptr; i = (i + 1) & mask) {
            const size_t home = Home(m_table[i]->number);
            // The entry at i may move into the hole when its home does not lie in (hole, i].
            const bool between = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (!between) {
                m_table[hole] = m_table[i];
                hole = i;
            }
        }
        m_table[hole] = nullptr;
        --m_pages;
        if (m_lastPage == page) m_lastPage = nullptr;
        m_spare.push_back(page);
    }
};

// Never destroyed, so objects that die during exit can still unlink themselves.
CLivenessIndex& Index() {
    static auto* index = new CLivenessIndex;
    return *index;
}

#if defined(KESTU_ADDRESS_SANITIZER)
#define KESTU_HEAP_OBJECTS 1
#endif

#if !defined(KESTU_HEAP_OBJECTS)
// Never destroyed: objects may be deleted during exit.
CObjectPool& Pool() {
    static auto* pool = new CObjectPool;
    return *pool;
}
#endif

}  // namespace

// The compiled program's objects come from the pool; the built-ins' declarations, made once
// and kept for the whole run, from the heap, so that the pool empties whenever a program is
// deleted and the next compile is carved in order again.
void* CScriptObject::operator new(size_t size) {
#if !defined(KESTU_HEAP_OBJECTS)
    if (g_objectRegistry != &g_systemObjects && size <= CObjectPool::kMaxBlock) {
        return Pool().Allocate(size);
    }
#endif
    return ::operator new(size);
}

void CScriptObject::operator delete(void* block, size_t size) {
#if !defined(KESTU_HEAP_OBJECTS)
    if (Pool().Owns(block)) {
        Pool().Release(block, size);
        return;
    }
#endif
    (void)size;
    ::operator delete(block);
}

CScriptObject::CScriptObject() {
    CScriptObject** head = g_objectRegistry;
    Index().Insert(this, head);
    backLink = head;
    next = *head;
    if (next) next->backLink = &next;
    *head = this;
}

CScriptObject::~CScriptObject() {
    *backLink = next;
    if (next) next->backLink = backLink;
    Index().Erase(this);
}

void SetObjectRegistry(CScriptObject** head) {
    g_objectRegistry = head;
}

bool IsLiveScriptObject(const CScriptObject* object) {
    if (!object) return false;
    return Index().IsOn(object, g_objectRegistry);
}

void DeleteScriptObjects() {
    while (*g_objectRegistry) delete *g_objectRegistry;
}
