// Named declarations, the chains that hold them and the hashed lookup beside each chain.
#include "script/runtime/Declaration.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "script/runtime/ScriptSource.h"

// The name is a member of its own, so the index can use its text as a key for as long as the
// declaration lives.
CDeclaration::CDeclaration(const CString& name, const char* position)
    : position(position), name(name), source(g_currentSource) {}

CDeclaration::~CDeclaration() {
    // Each declaration is unhooked before it is deleted, so the nested destructor finds a null
    // `next` and returns at once: a chain of 10000 uses two destructor levels, not 10000. `after`
    // is read first because `behind` is gone after the delete. The walk stops at the first one
    // that is no longer live.
    CDeclaration* behind = next;
    next = nullptr;
    while (behind != nullptr && IsLiveScriptObject(behind)) {
        CDeclaration* after = behind->next;
        behind->next = nullptr;
        delete behind;
        behind = after;
    }
}

CDeclaration* CDeclaration::FindByName(CDeclaration* head, const CString& name) {
    for (CDeclaration* d = head; d != nullptr; d = d->next) {
        if (d->name == name) return d;
    }
    return nullptr;
}

namespace {

// The first table; it doubles whenever it would become more than half full.
constexpr size_t kFirstSlots = 16;

// Hashes exactly `length` bytes, so equal names hash alike wherever their text lies.
size_t HashName(const char* name, size_t length) {
    return std::hash<std::string_view>{}(std::string_view(name, length));
}

// The lengths are compared first, so memcmp stays within both texts.
bool IsNamed(const CDeclaration* declaration, const char* name, size_t length) {
    return static_cast<size_t>(declaration->name.length) == length &&
           std::memcmp(declaration->name.text, name, length) == 0;
}

}  // namespace

void CNameIndex::Insert(CDeclaration* declaration) {
    const char* name = declaration->name.text;
    const size_t length = static_cast<size_t>(declaration->name.length);
    // An empty table means the names are still held in place. Up to four distinct names stay
    // there; the fifth makes the table.
    if (m_slots.empty()) {
        for (size_t i = 0; i < m_count; ++i) {
            if (IsNamed(m_inPlace[i], name, length)) return;
        }
        if (m_count < kInPlace) {
            m_inPlace[m_count++] = declaration;
            return;
        }
        m_slots.assign(kFirstSlots, Slot{0, nullptr});
        // The held names only move, so m_count stays as it is.
        for (size_t i = 0; i < m_count; ++i) {
            const CString& held = m_inPlace[i]->name;
            Place(HashName(held.text, static_cast<size_t>(held.length)), m_inPlace[i]);
        }
    }
    const size_t hash = HashName(name, length);
    // A later declaration of a known name is left out, which keeps the first one the answer.
    if (Find(name, length, hash) != nullptr) return;
    // With 16 slots the ninth name grows the table (2 * 9 > 16), to 32. Growing before placing
    // keeps free slots, and a free slot is what ends every probe.
    if (2 * (m_count + 1) > m_slots.size()) {
        std::vector<Slot> old(m_slots.size() * 2, Slot{0, nullptr});
        old.swap(m_slots);
        // The stored hashes are reused, so no name is read again.
        for (const Slot& slot : old) {
            if (slot.declaration != nullptr) Place(slot.hash, slot.declaration);
        }
    }
    Place(hash, declaration);
    ++m_count;
}

void CNameIndex::Place(size_t hash, CDeclaration* declaration) {
    // The mask works because the size is 16 doubled some number of times, so a power of two. The
    // caller has already ruled out a duplicate.
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].declaration != nullptr) i = (i + 1) & mask;
    m_slots[i] = Slot{hash, declaration};
}

CDeclaration* CNameIndex::Find(const char* name, size_t length) const {
    if (m_slots.empty()) {
        for (size_t i = 0; i < m_count; ++i) {
            if (IsNamed(m_inPlace[i], name, length)) return m_inPlace[i];
        }
        return nullptr;
    }
    return Find(name, length, HashName(name, length));
}

CDeclaration* CNameIndex::Find(const char* name, size_t length, size_t hash) const {
    const size_t mask = m_slots.size() - 1;
    // Entries are not removed one by one, so the first free slot proves the name absent.
    for (size_t i = hash & mask; m_slots[i].declaration != nullptr; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.hash == hash && IsNamed(slot.declaration, name, length)) {
            return slot.declaration;
        }
    }
    return nullptr;
}

void CNameIndex::Clear() {
    m_count = 0;
    // Emptying the table also returns the index to its in-place form; the old pointers there are
    // not read while m_count is 0.
    m_slots.clear();
    m_slots.shrink_to_fit();
}

CDeclaration* CDeclarationChain::Append(CDeclaration* declaration) {
    *end = declaration;
    // `end` is the address of a link, so the first append writes `head` without a case of its own.
    end = &declaration->next;
    ++count;
    m_index.Insert(declaration);
    return declaration;
}

void CDeclarationChain::Delete() {
    // The head's destructor deletes the rest of the chain.
    if (head != nullptr && IsLiveScriptObject(head)) delete head;
    head = nullptr;
    // Must point back at `head`, or the next append would write into a deleted declaration.
    end = &head;
    count = 0;
    m_index.Clear();
}
