// The arena's table of live blocks: colliding keys, the wrap at the table's end, and searches
// that must never be answered by a free slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "script/runtime/LiveBlocks.h"

namespace {

using M = CScriptMemory;

constexpr uint32_t kFirstUser = M::kArenaBegin + M::kBlockHeader;  // the lowest block address

// Values that are no block's address: the free mark itself, addresses in the null region, odd
// and interior values, the handle range and the top of the space.
const uint32_t kNeverBlocks[] = {0,          1,          7,          8,          0xFFF8,
                                 0xFFFF,     0x10000,    0x10001,    0x3FFFFFF8, 0x70000000,
                                 0x7FFFFFF8, 0x80000000, 0xFFFFFFF8, 0xFFFFFFFF};

LiveBlock BlockFor(uint32_t user) {
    return LiveBlock{user % 4093 + 24, user % 977, BlockTag(user % 7)};
}

// Every key of `live` is found with its own block; no key of `gone` nor any never-block is.
void ExpectHolds(const CLiveBlocks& table, const std::vector<uint32_t>& live,
                 const std::vector<uint32_t>& gone) {
    ASSERT_EQ(table.Count(), live.size());
    for (const uint32_t user : live) {
        const LiveBlock* found = table.Find(user);
        ASSERT_NE(found, nullptr) << std::hex << user;
        const LiveBlock expected = BlockFor(user);
        EXPECT_EQ(found->total, expected.total) << std::hex << user;
        EXPECT_EQ(found->size, expected.size) << std::hex << user;
        EXPECT_EQ(found->tag, expected.tag) << std::hex << user;
    }
    for (const uint32_t user : gone) EXPECT_EQ(table.Find(user), nullptr) << std::hex << user;
    for (const uint32_t user : kNeverBlocks) {
        EXPECT_EQ(table.Find(user), nullptr) << std::hex << user;
    }
}

// Erasing what is not there answers false and leaves every entry where it can be found.
void ExpectEraseOfAbsentChangesNothing(CLiveBlocks& table, const std::vector<uint32_t>& live,
                                       const std::vector<uint32_t>& gone) {
    for (const uint32_t user : kNeverBlocks) EXPECT_FALSE(table.Erase(user)) << std::hex << user;
    for (const uint32_t user : gone) EXPECT_FALSE(table.Erase(user)) << std::hex << user;
    ExpectHolds(table, live, gone);
}

// Block addresses whose probes start at `home`, in a table whose slots are `table`'s.
std::vector<uint32_t> KeysHomedAt(const CLiveBlocks& table, size_t home, size_t count) {
    std::vector<uint32_t> keys;
    for (uint32_t user = kFirstUser; keys.size() < count; user += M::kGranule) {
        if (table.Home(user) == home) keys.push_back(user);
    }
    return keys;
}

// Runs of keys that share a home, at the first slot, the last (their probes wrap to the first)
// and the second, made and erased in many orders: backward shifting keeps every survivor
// findable, and nothing erased or never made is ever found.
TEST(LiveBlocksTest, CollidingKeysAtTheFirstAndLastSlotsSurviveErasureInAnyOrder) {
    CLiveBlocks table;
    // Collisions are computed for the table's first size, which it keeps through this test.
    const uint32_t anchor = 0x20000000;
    table.Insert(anchor, BlockFor(anchor));
    const size_t last = [&] {
        size_t top = 0;
        for (uint32_t user = kFirstUser; user < kFirstUser + 0x100000; user += M::kGranule) {
            top = std::max(top, table.Home(user));
        }
        return top;
    }();
    ASSERT_EQ(table.Home(0), 0u);  // the free mark's probe starts where these runs lie
    std::vector<uint32_t> keys;
    for (const size_t home : {last, size_t{0}, size_t{1}}) {
        const std::vector<uint32_t> run = KeysHomedAt(table, home, 4);
        keys.insert(keys.end(), run.begin(), run.end());
    }
    ASSERT_EQ(keys.size(), 12u);
    ASSERT_LE(keys.size() + 1, table.Room() + table.Count());  // no growth while the test runs

    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint32_t> order = keys;
        if (round == 1) std::reverse(order.begin(), order.end());
        if (round > 1) std::shuffle(order.begin(), order.end(), random);
        std::vector<uint32_t> live{anchor};
        std::vector<uint32_t> gone;
        for (const uint32_t user : order) {
            table.Insert(user, BlockFor(user));
            live.push_back(user);
        }
        ExpectHolds(table, live, gone);
        if (round > 1) std::shuffle(order.begin(), order.end(), random);
        for (const uint32_t user : order) {
            ASSERT_TRUE(table.Erase(user)) << std::hex << user;
            std::erase(live, user);
            gone.push_back(user);
            ExpectHolds(table, live, gone);
            if (testing::Test::HasFailure()) return;
        }
        ExpectEraseOfAbsentChangesNothing(table, live, gone);
    }
}

// A search for the free mark, or for any freed key, finds nothing in an empty table, a full
// one, one emptied down to a key and one just emptied and refilled with a key.
TEST(LiveBlocksTest, NoSearchIsAnsweredByAFreeSlotInAnyStateOfTheTable) {
    CLiveBlocks table;
    std::vector<uint32_t> live;
    std::vector<uint32_t> gone;
    {
        SCOPED_TRACE("empty");
        ExpectEraseOfAbsentChangesNothing(table, live, gone);
    }
    // Full: keys packed as the allocator makes them, up to the last one before growth.
    for (uint32_t user = kFirstUser; live.empty() || table.Room() > 0; user += 3 * M::kGranule) {
        table.Insert(user, BlockFor(user));
        live.push_back(user);
    }
    {
        SCOPED_TRACE("full");
        ExpectEraseOfAbsentChangesNothing(table, live, gone);
    }
    std::mt19937 random(99);
    std::shuffle(live.begin(), live.end(), random);
    while (live.size() > 1) {
        ASSERT_TRUE(table.Erase(live.back()));
        gone.push_back(live.back());
        live.pop_back();
    }
    {
        SCOPED_TRACE("one left");
        ExpectEraseOfAbsentChangesNothing(table, live, gone);
    }
    ASSERT_TRUE(table.Erase(live.back()));
    gone.push_back(live.back());
    live.pop_back();
    {
        SCOPED_TRACE("just emptied");
        ExpectEraseOfAbsentChangesNothing(table, live, gone);
    }
    const uint32_t again = gone[gone.size() / 2];
    table.Insert(again, BlockFor(again));
    live.push_back(again);
    std::erase(gone, again);
    {
        SCOPED_TRACE("emptied and given one key again");
        ExpectEraseOfAbsentChangesNothing(table, live, gone);
    }
}

}  // namespace
