// Blocks of one size for the objects a world holds by the ten thousand and reads all over in
// every frame (characters, their list nodes, the cells of a map, the particles of a battle).
// They come from chunks of 2 MiB that the kernel is asked to back with huge pages, so that
// reaching any of them costs few address translations; a helper thread touches a few chunks'
// pages ahead, so that a pool growing in the middle of a frame does not wait for them. A freed
// block waits on a list for the next object of its class.
// The chunks stay until the end: the pool holds at most what the most objects at once took.
//
// Under AddressSanitizer the pools stand aside and every object comes from the heap, so that
// a use after free is still caught.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

#include "platform/Sanitizers.h"

namespace kestu {

// The cache line, which the crowded objects' layouts and look-aheads go by.
constexpr size_t kCacheLine = 64;

class HugePagePool {
public:
    // Blocks of `blockSize` bytes aligned to `alignment` (a power of two), at least for any
    // object.
    explicit HugePagePool(size_t blockSize, size_t alignment = alignof(std::max_align_t));
    ~HugePagePool();
    HugePagePool(const HugePagePool&) = delete;
    HugePagePool& operator=(const HugePagePool&) = delete;

    // The size of a block: the size asked for, rounded up to its alignment.
    size_t BlockSize() const { return blockSize_; }
    // A block with the pool's alignment; throws std::bad_alloc when no chunk can be had.
    void* Take();
    // A block from Take, for reuse.
    void Give(void* block);

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    std::mutex mutex_;
    size_t blockSize_;
    FreeBlock* free_ = nullptr;
    char* next_ = nullptr;  // the unused rest of the newest chunk
    char* end_ = nullptr;
    std::vector<void*> chunks_;
};

// Asks the kernel to back the whole huge pages within [data, data + bytes) with huge pages: for
// a large array that is read all over, before it is first written. Only a hint.
void AdviseHugePages(void* data, size_t bytes);

// The pool of class T, made on first use and never destroyed (objects may be deleted during
// static destruction).
template <class T>
HugePagePool& PoolOf() {
    static auto* pool = new HugePagePool(sizeof(T), alignof(T));
    return *pool;
}

// The bodies of T's own operator new and delete: blocks of sizeof(T) from its pool; any other
// size (a class derived from T) from the heap. Either way with T's alignment.
template <class T>
void* PooledNew(size_t size) {
#ifndef KESTU_ADDRESS_SANITIZER
    if (size == sizeof(T)) return PoolOf<T>().Take();
#endif
    return ::operator new (size, std::align_val_t{alignof(T)});
}

template <class T>
void PooledDelete(void* block, size_t size) {
#ifndef KESTU_ADDRESS_SANITIZER
    if (size == sizeof(T)) {
        PoolOf<T>().Give(block);
        return;
    }
#endif
    (void)size;
    ::operator delete (block, std::align_val_t{alignof(T)});
}

}  // namespace kestu
