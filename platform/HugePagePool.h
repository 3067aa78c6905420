// Blocks of one size for the objects a world holds by the ten thousand and reads all over in
// every frame (characters, their list nodes, the cells of a map). They come from chunks of
// 2 MiB that the kernel is asked to back with huge pages, so that reaching any of them costs
// few address translations; a freed block waits on a list for the next object of its class.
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

class HugePagePool {
public:
    explicit HugePagePool(size_t blockSize);
    ~HugePagePool();
    HugePagePool(const HugePagePool&) = delete;
    HugePagePool& operator=(const HugePagePool&) = delete;

    // The size of a block: the size asked for, rounded up to the strictest alignment.
    size_t BlockSize() const { return blockSize_; }
    // A block, aligned for any object; throws std::bad_alloc when no chunk can be had.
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
    static auto* pool = new HugePagePool(sizeof(T));
    return *pool;
}

// The bodies of T's own operator new and delete: blocks of sizeof(T) from its pool; any other
// size (a class derived from T) from the heap.
template <class T>
void* PooledNew(size_t size) {
#ifdef KESTU_ADDRESS_SANITIZER
    return ::operator new(size);
#else
    return size == sizeof(T) ? PoolOf<T>().Take() : ::operator new(size);
#endif
}

template <class T>
void PooledDelete(void* block, size_t size) {
#ifdef KESTU_ADDRESS_SANITIZER
    ::operator delete(block);
#else
    if (size == sizeof(T))
        PoolOf<T>().Give(block);
    else
        ::operator delete(block);
#endif
}

}  // namespace kestu
