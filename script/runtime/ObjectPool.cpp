// Blocks for the compiler's many small objects: slabs carved in order, one free list per size.
#include "script/runtime/ObjectPool.h"

#include <algorithm>
#include <functional>
#include <new>

static_assert(CObjectPool::kGranule <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
              "slabs from new[] are aligned to the granule");

void* CObjectPool::Allocate(size_t size) {
    if (size > kMaxBlock) return ::operator new(size);
    const size_t cls = ClassOf(size == 0 ? 1 : size);
    ++m_live;
    if (FreeBlock* block = m_free[cls]) {
        m_free[cls] = block->next;
        return block;
    }
    return Carve((cls + 1) * kGranule);
}

char* CObjectPool::Carve(size_t bytes) {
    if (static_cast<size_t>(m_end - m_next) < bytes) {
        // The rest of the slab (less than one block of this size) stays unused.
        if (m_next != nullptr) ++m_slab;
        if (m_slab == m_slabs.size()) {
            m_slabs.emplace_back(new char[kSlabSize]);
            const char* base = m_slabs.back().get();
            m_bases.insert(std::upper_bound(m_bases.begin(), m_bases.end(), base), base);
        }
        m_next = m_slabs[m_slab].get();
        m_end = m_next + kSlabSize;
    }
    char* block = m_next;
    m_next += bytes;
    return block;
}

void CObjectPool::Release(void* block, size_t size) {
    if (block == nullptr) return;
    if (size > kMaxBlock) {
        ::operator delete(block);
        return;
    }
    if (--m_live == 0) {
        // Everything is back: carve again from the first slab.
        std::fill(std::begin(m_free), std::end(m_free), nullptr);
        m_slab = 0;
        m_next = nullptr;
        m_end = nullptr;
        return;
    }
    const size_t cls = ClassOf(size == 0 ? 1 : size);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = m_free[cls];
    m_free[cls] = freed;
}

bool CObjectPool::Owns(const void* block) const {
    const char* p = static_cast<const char*>(block);
    auto after = std::upper_bound(m_bases.begin(), m_bases.end(), p, std::less<const char*>());
    if (after == m_bases.begin()) return false;
    const char* base = *(after - 1);
    return std::less<const char*>()(p, base + kSlabSize);
}
