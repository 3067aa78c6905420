// The pools behind the world's most numerous objects: blocks that never overlap, reuse of what
// was given back, growth past one chunk, and the heap for any other size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/HugePagePool.h"

namespace kestu {
namespace {

TEST(HugePagePool, BlocksAreAlignedAndApartAcrossChunks) {
    struct Case {
        size_t asked;
        size_t alignment;  // asked for; below the default the default holds
        size_t aligned;    // what every block must be aligned to
    };
    for (const Case& c :
         {Case{1, 1, alignof(std::max_align_t)},
          Case{24, alignof(std::max_align_t), alignof(std::max_align_t)},
          Case{1616, alignof(std::max_align_t), alignof(std::max_align_t)},
          Case{5000, 8, alignof(std::max_align_t)}, Case{1616, 64, 64}, Case{40, 128, 128}}) {
        const size_t asked = c.asked;
        HugePagePool pool(asked, c.alignment);
        ASSERT_GE(pool.BlockSize(), asked);
        ASSERT_EQ(pool.BlockSize() % c.aligned, 0u) << asked;
        // Enough blocks for several 2 MiB chunks, each filled with its own byte.
        const size_t count = (size_t{6} << 20) / pool.BlockSize() + 3;
        std::vector<unsigned char*> blocks;
        for (size_t i = 0; i < count; ++i) {
            auto* block = static_cast<unsigned char*>(pool.Take());
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % c.aligned, 0u) << asked;
            std::memset(block, int(i & 0xFF), pool.BlockSize());
            blocks.push_back(block);
        }
        std::vector<unsigned char*> sorted = blocks;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 1; i < sorted.size(); ++i)
            ASSERT_GE(size_t(sorted[i] - sorted[i - 1]), pool.BlockSize()) << asked;
        std::vector<unsigned char> expected(pool.BlockSize());
        for (size_t i = 0; i < count; ++i) {
            std::fill(expected.begin(), expected.end(), static_cast<unsigned char>(i & 0xFF));
            ASSERT_EQ(std::memcmp(blocks[i], expected.data(), expected.size()), 0)
                << asked << " block " << i;
        }
        for (unsigned char* block : blocks) pool.Give(block);
    }
}

// Pools on several threads at once, each running through more chunks than are made ready
// ahead for all of them: every block is its own and keeps what was written into it.
TEST(HugePagePool, PoolsGrowingAtOnceOnSeveralThreadsNeverShareABlock) {
    constexpr int kThreads = 4;
    constexpr size_t kBlock = 4096;
    constexpr size_t kPerThread = (size_t{6} << 20) / kBlock;  // three chunks each
    std::vector<std::vector<unsigned char*>> taken(kThreads);
    std::vector<std::unique_ptr<HugePagePool>> pools;
    for (int t = 0; t < kThreads; ++t) pools.push_back(std::make_unique<HugePagePool>(kBlock));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < kPerThread; ++i) {
                auto* block = static_cast<unsigned char*>(pools[size_t(t)]->Take());
                std::memset(block, t + 1, kBlock);
                taken[size_t(t)].push_back(block);
            }
        });
    for (std::thread& thread : threads) thread.join();
    std::vector<unsigned char*> all;
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(taken[size_t(t)].size(), kPerThread);
        for (unsigned char* block : taken[size_t(t)]) {
            ASSERT_EQ(block[0], t + 1);
            ASSERT_EQ(block[kBlock - 1], t + 1);
            all.push_back(block);
        }
    }
    std::sort(all.begin(), all.end());
    for (size_t i = 1; i < all.size(); ++i) ASSERT_GE(size_t(all[i] - all[i - 1]), kBlock);
}

// The thread that makes chunks ready takes no signal: an interrupt or a termination sent to
// the player reaches the thread that runs the game.
TEST(HugePagePool, TheThreadThatMakesChunksReadyTakesNoSignal) {
    HugePagePool pool(64);
    pool.Give(pool.Take());  // the first chunk starts it
    const std::string self = std::to_string(gettid());
    int others = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        uint64_t blocked = 0;
        while (std::getline(status, line))
            if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            EXPECT_NE(blocked & (uint64_t{1} << (signal - 1)), 0u) << "signal " << signal;
        ++others;
    }
    EXPECT_GE(others, 1);
}

TEST(HugePagePool, GivenBlocksComeBackBeforeNewOnes) {
    HugePagePool pool(64);
    void* a = pool.Take();
    void* b = pool.Take();
    void* c = pool.Take();
    pool.Give(b);
    pool.Give(a);
    EXPECT_EQ(pool.Take(), a);  // the last given first
    EXPECT_EQ(pool.Take(), b);
    void* d = pool.Take();
    EXPECT_NE(d, a);
    EXPECT_NE(d, b);
    EXPECT_NE(d, c);
    pool.Give(nullptr);  // nothing to give: the next block is still a fresh one
    EXPECT_NE(pool.Take(), nullptr);
}

// A pooled class aligned to Align and one derived from it, as the world's classes use the
// pools.
template <size_t Align>
struct alignas(Align) Pooled {
    virtual ~Pooled() = default;
    static void* operator new(size_t size) { return PooledNew<Pooled>(size); }
    static void operator delete(void* block, size_t size) { PooledDelete<Pooled>(block, size); }
    int64_t value = 1;
};

template <size_t Align>
struct Larger : Pooled<Align> {
    char more[512] = {};
};

// Objects of both, mixed: each at the class's alignment, each keeping its value; at the end each
// goes back where it came from (the sanitizers check the heap's).
template <size_t Align>
void TakeMixed(int count) {
    std::vector<std::unique_ptr<Pooled<Align>>> objects;
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 0)
            objects.push_back(std::make_unique<Larger<Align>>());
        else
            objects.push_back(std::make_unique<Pooled<Align>>());
        objects.back()->value = i;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(objects.back().get()) % Align, 0u) << i;
    }
    for (int i = 0; i < count; ++i) EXPECT_EQ(objects[size_t(i)]->value, i);
}

constexpr size_t kAnyObject = alignof(std::max_align_t);

TEST(HugePagePool, AClassTakesItsBlocksAndALargerOneTheHeap) {
    TakeMixed<kAnyObject>(5000);
#ifndef KESTU_ADDRESS_SANITIZER
    // Freed objects are reused: a new one lands where an old one was.
    using Object = Pooled<kAnyObject>;
    Object* first = new Object;
    Object* second = new Object;
    delete first;
    Object* again = new Object;
    EXPECT_EQ(again, first);
    delete again;
    delete second;
#endif
}

TEST(HugePagePool, AClassLaidOutByLinesStartsEachObjectOnALine) {
    TakeMixed<kCacheLine>(3000);
}

}  // namespace
}  // namespace kestu
