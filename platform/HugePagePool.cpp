#include "platform/HugePagePool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace kestu {

namespace {

constexpr size_t kChunkBytes = size_t{2} << 20;  // one huge page

}  // namespace

void AdviseHugePages(void* data, size_t bytes) {
    const auto start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (start + kChunkBytes - 1) / kChunkBytes * kChunkBytes;
    const uintptr_t last = (start + bytes) / kChunkBytes * kChunkBytes;
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

HugePagePool::HugePagePool(size_t blockSize, size_t alignment)
    : blockSize_([&] {
          const size_t align = std::max(alignment, alignof(std::max_align_t));
          return (std::max(blockSize, sizeof(FreeBlock)) + align - 1) / align * align;
      }()) {}

HugePagePool::~HugePagePool() {
    for (void* chunk : chunks_) std::free(chunk);
}

void* HugePagePool::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_ != nullptr) {
        FreeBlock* block = free_;
        free_ = block->next;
        return block;
    }
    if (size_t(end_ - next_) < blockSize_) {
        void* chunk = std::aligned_alloc(kChunkBytes, kChunkBytes);
        if (chunk == nullptr) throw std::bad_alloc();
        // Asked before the first touch, so the faults bring huge pages; only a hint, and a
        // kernel that refuses it leaves the pages small.
        madvise(chunk, kChunkBytes, MADV_HUGEPAGE);
        chunks_.push_back(chunk);
        next_ = static_cast<char*>(chunk);
        end_ = next_ + kChunkBytes;
    }
    void* block = next_;
    next_ += blockSize_;
    return block;
}

void HugePagePool::Give(void* block) {
    if (block == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = free_;
    free_ = freed;
}

}  // namespace kestu
