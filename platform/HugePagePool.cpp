#include "platform/HugePagePool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>

#include "platform/BackgroundThread.h"

namespace kestu {

namespace {

constexpr size_t kChunkBytes = size_t{2} << 20;  // one huge page

// A chunk straight from the heap, its pages still untouched.
void* NewChunk() {
    void* chunk = std::aligned_alloc(kChunkBytes, kChunkBytes);
    if (chunk == nullptr) throw std::bad_alloc();
    AdviseHugePages(chunk, kChunkBytes);
    return chunk;
}

// Chunks made ready ahead for every pool. The first touch of a chunk's pages waits while the
// kernel clears 2 MiB (on a virtual machine, also while the host backs them): a pool that ran
// out in the middle of a battle's frame held that frame by milliseconds. So a helper thread
// takes a few chunks from the heap and touches their pages beforehand; a pool that finds none
// ready makes its own, as before. The helper holds nothing of the pools and changes nothing a
// player sees.
class ChunkReserve {
public:
    static ChunkReserve& Get() {
        static auto* reserve = new ChunkReserve;  // never destroyed, like the pools
        return *reserve;
    }

    void* Take() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!started_) {
                started_ = true;
                // A machine that cannot start a thread goes without chunks made ahead.
                StartBackgroundThread([this] { Fill(); });
            }
            if (!ready_.empty()) {
                void* chunk = ready_.back();
                ready_.pop_back();
                wanted_.notify_one();
                return chunk;
            }
        }
        return NewChunk();  // the helper, short of chunks, is at work already
    }

private:
    static constexpr size_t kReady = 4;

    ChunkReserve() { ready_.reserve(kReady); }

    void Fill() {
        const auto page = size_t(std::max(4096L, sysconf(_SC_PAGESIZE)));
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wanted_.wait(lock, [this] { return ready_.size() < kReady; });
            lock.unlock();
            void* chunk = nullptr;
            try {
                chunk = NewChunk();
                for (size_t at = 0; at < kChunkBytes; at += page)
                    static_cast<volatile char*>(chunk)[at] = 0;
            } catch (const std::bad_alloc&) {
                return;  // the pools make their own from now on
            }
            lock.lock();
            ready_.push_back(chunk);
        }
    }

    std::mutex mutex_;
    std::condition_variable wanted_;
    std::vector<void*> ready_;
    bool started_ = false;
};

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
        void* chunk = ChunkReserve::Get().Take();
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
