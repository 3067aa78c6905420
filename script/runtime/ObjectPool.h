// Blocks for the compiler's many small objects: slabs carved in order, one free list per size.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// A compile makes and deletes hundreds of thousands of nodes, statements and declarations of
// a few dozen sizes. Taking them from slabs keeps objects made together next to each other
// and makes every allocation and release a few instructions, without the general heap's
// headers, coalescing and deferred consolidation. Once every block is back, the slabs are
// carved from the start again, so the next compile lays its objects out in order as the
// first one did. Slabs are kept for reuse while the pool lives. One thread only.
class CObjectPool {
public:
    // Block sizes are multiples of the granule, which keeps every block aligned for any
    // object the compiler makes.
    static constexpr size_t kGranule = 16;
    // Larger objects (rare) come from the general heap, and go back to it.
    static constexpr size_t kMaxBlock = 512;
    static constexpr size_t kSlabSize = size_t{256} << 10;

    CObjectPool() = default;
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    void* Allocate(size_t size);
    // `block` came from Allocate with the same `size`.
    void Release(void* block, size_t size);
    // True when `block` lies in one of the slabs.
    bool Owns(const void* block) const;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr size_t kClasses = kMaxBlock / kGranule;

    FreeBlock* m_free[kClasses] = {};
    std::vector<std::unique_ptr<char[]>> m_slabs;  // in the order they are carved
    std::vector<const char*> m_bases;              // the slabs' starts, ascending
    size_t m_slab = 0;                             // the slab being carved
    char* m_next = nullptr;                        // its unused rest
    char* m_end = nullptr;
    size_t m_live = 0;  // blocks handed out and not released

    static size_t ClassOf(size_t size) { return (size + kGranule - 1) / kGranule - 1; }
    char* Carve(size_t bytes);
};
