// Handles: their range, staleness, FIFO reuse, the generation wrap and a full table.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "script/runtime/HandleTable.h"
#include "script/runtime/ScriptMemory.h"

namespace {

// Two arbitrary type values; the tests need only that they differ, so that a handle registered
// under one can be asked for under the other.
constexpr uint32_t kChara = 1;
constexpr uint32_t kOther = 2;

TEST(HandleTableTest, HandlesLieInTheHandleRangeAndArePositive) {
    CHandleTable table;
    int objects[3];
    for (int& object : objects) {
        const uint32_t h = table.Register(&object, kChara);
        // The top four bits are the tag 7, which leaves the sign bit clear: a script holding the
        // handle in a signed int sees a positive number.
        EXPECT_EQ(h & 0xF0000000u, 0x70000000u);
        EXPECT_GT(static_cast<int32_t>(h), 0);
        EXPECT_GE(h, CScriptMemory::kHandleBegin);
        EXPECT_LT(h, CScriptMemory::kHandleEnd);
        EXPECT_EQ(table.Resolve(h, kChara), &object);
    }
}

TEST(HandleTableTest, ResolveChecksTagSlotGenerationAndType) {
    CHandleTable table;
    int object;
    const uint32_t h = table.Register(&object, kChara);
    // Each value spoils one part of a valid handle. Slot 0 is the only one in use here, so h + 1
    // names slot 1, and adding 1 << 16 raises the generation while the slot stays the same.
    const uint32_t cases[] = {
        0,
        h & 0x0FFFFFFF,               // tag gone
        h ^ 0x80000000,               // other tag
        h + 1,                        // slot never used
        h + (1u << 16),               // other generation
        CHandleTable::kTag | 0xFFFF,  // last slot
        0xFFFFFFFF,
    };
    for (uint32_t value : cases) EXPECT_EQ(table.Resolve(value, kChara), nullptr) << value;
    EXPECT_EQ(table.Resolve(h, kOther), nullptr);
    EXPECT_EQ(table.Register(nullptr, kChara), 0u);
}

TEST(HandleTableTest, ReleasedHandlesGoStaleAndAreNeverHandedOutAgain) {
    CHandleTable table(4);
    int objects[4];
    std::set<uint32_t> seen;
    std::vector<uint32_t> live;
    for (int& object : objects) live.push_back(table.Register(&object, kChara));
    seen.insert(live.begin(), live.end());
    // All four slots are taken, so each Register must reuse the slot just released. That makes 25
    // reuses per slot, far below the 4096 at which generations repeat, so every handle must be
    // new.
    for (int round = 0; round < 100; ++round) {
        const uint32_t old = live[round % 4];
        table.Release(old);
        EXPECT_EQ(table.Resolve(old, kChara), nullptr);
        table.Release(old);  // a second release changes nothing
        const uint32_t fresh = table.Register(&objects[round % 4], kChara);
        EXPECT_TRUE(seen.insert(fresh).second) << std::hex << fresh;
        live[round % 4] = fresh;
    }
    for (uint32_t h : live) EXPECT_NE(table.Resolve(h, kChara), nullptr);
}

TEST(HandleTableTest, SlotsAreReusedFirstInFirstOutAfterTheFreshOnes) {
    CHandleTable table(3);
    int a, b, c;
    const uint32_t ha = table.Register(&a, kChara);
    const uint32_t hb = table.Register(&b, kChara);
    // Slot 1 is released before slot 0, so it must also come back first once the fresh slot 2 is
    // used up.
    table.Release(hb);
    table.Release(ha);
    const uint32_t hc = table.Register(&c, kChara);  // the fresh slot 2 first
    EXPECT_EQ(hc & 0xFFFF, 2u);
    EXPECT_EQ(table.Register(&c, kChara) & 0xFFFF, hb & 0xFFFF);
    EXPECT_EQ(table.Register(&c, kChara) & 0xFFFF, ha & 0xFFFF);
}

TEST(HandleTableTest, TheGenerationWrapsAfter4096ReusesOfOneSlot) {
    CHandleTable table(1);
    int object;
    const uint32_t first = table.Register(&object, kChara);
    uint32_t h = first;
    // A single slot forces every Register to reuse it; 4095 reuses take its generation from 0 to
    // 0xFFF without repeating the first handle.
    for (int i = 0; i < 4095; ++i) {
        table.Release(h);
        h = table.Register(&object, kChara);
        ASSERT_NE(h, first);
    }
    EXPECT_EQ(h, first | (0xFFFu << 16));
    table.Release(h);
    // The 4096th reuse brings the generation back to 0, so a handle is told from its successors
    // only through 4095 reuses of its slot.
    EXPECT_EQ(table.Register(&object, kChara), first);
}

TEST(HandleTableTest, AFullTableGivesZero) {
    CHandleTable table;
    int object;
    // The same object may be registered repeatedly; each call takes a slot of its own.
    for (uint32_t i = 0; i < CHandleTable::kMaxSlots; ++i) {
        ASSERT_NE(table.Register(&object, kChara), 0u) << i;
    }
    EXPECT_EQ(table.Register(&object, kChara), 0u);
    // The handle is built by hand as slot 17, generation 0. Being the only free slot, it must come
    // back with generation 1.
    table.Release(CHandleTable::kTag | 17);
    EXPECT_EQ(table.Register(&object, kChara), CHandleTable::kTag | (1u << 16) | 17);
}

TEST(HandleTableTest, ClearMakesEveryHandleStaleForGood) {
    CHandleTable table(2);
    int object;
    const uint32_t a = table.Register(&object, kChara);
    const uint32_t b = table.Register(&object, kChara);
    table.Clear();
    EXPECT_EQ(table.Resolve(a, kChara), nullptr);
    EXPECT_EQ(table.Resolve(b, kChara), nullptr);
    // Had Clear set the generations back to 0, this handle would equal a and revive it.
    const uint32_t c = table.Register(&object, kChara);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
}

}  // namespace
