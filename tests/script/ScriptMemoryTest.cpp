// The script address space: the address map, checked access and the allocator.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "script/runtime/ScriptMemory.h"

namespace {

using M = CScriptMemory;

// All tests share the one global script memory, so each starts and ends with a reset. Without it,
// addresses and soft fault counts would depend on which tests ran before.
class ScriptMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { g_scriptMemory.Reset(); }
    void TearDown() override { g_scriptMemory.Reset(); }

    static ScriptAddr Addr(uint32_t a) { return ScriptAddr{a}; }
    static uint32_t Off(ScriptAddr a) { return ToOffset(a); }
};

// The outcome of one access: a hard fault kind, or no fault (soft or fine).
std::optional<ScriptFaultKind> Access(uint32_t address, uint32_t size, ScriptAccess access,
                                      uint64_t* valueOut = nullptr) {
    // Turns the three outcomes of an access into a value: a hard fault gives its kind, while a
    // good access and a soft fault both give nullopt. Callers tell those two apart by the soft
    // fault count.
    try {
        uint64_t value = 0;
        const ScriptAddr a{address};
        if (access == ScriptAccess::Read) {
            switch (size) {
                case 1:
                    value = g_scriptMemory.Load<uint8_t>(a);
                    break;
                case 4:
                    value = g_scriptMemory.Load<uint32_t>(a);
                    break;
                // Every size other than 1 and 4 is handled as 8 bytes.
                default:
                    value = g_scriptMemory.Load<uint64_t>(a);
                    break;
            }
        } else {
            switch (size) {
                case 1:
                    // All store sizes write the same byte, 0x5A, so a model can repeat a store
                    // byte by byte without knowing its width.
                    g_scriptMemory.Store<uint8_t>(a, 0x5A);
                    break;
                case 4:
                    g_scriptMemory.Store<uint32_t>(a, 0x5A5A5A5A);
                    break;
                default:
                    g_scriptMemory.Store<uint64_t>(a, 0x5A5A5A5A5A5A5A5Aull);
                    break;
            }
        }
        // Reached only if nothing was thrown, so after a hard fault the caller's variable keeps
        // its old value.
        if (valueOut) *valueOut = value;
        return std::nullopt;
    } catch (const CScriptFaultHandler&) {
        return g_scriptFault.kind;
    }
}

TEST_F(ScriptMemoryTest, EveryBoundaryOfTheMapClassifiesLikeTheMap) {
    // One live block makes sure some memory is committed, so the table can test both sides of the
    // committed end.
    g_scriptMemory.Allocate(64, BlockTag::MALLOC);
    const uint32_t committedEnd = g_scriptMemory.CommittedEnd();
    ASSERT_GT(committedEnd, M::kArenaBegin);
    constexpr auto kNull = ScriptFaultKind::NullPointer;
    constexpr auto kHandle = ScriptFaultKind::HandleAsData;
    constexpr auto kBad = ScriptFaultKind::BadAddress;
    const std::optional<ScriptFaultKind> kSoft;  // arena bytes of no live block
    struct Case {
        uint32_t address;
        std::optional<ScriptFaultKind> size1, size4, size8;
    };
    // The start address decides for the null and handle ranges: 8 bytes from 0xFFFC reach into the
    // arena and still count as a null pointer. For the arena the end counts too: 8 bytes from
    // 0x3FFFFFFC would end at 0x40000004, past 0x40000000, so that is a bad address, while 4 bytes
    // just fit.
    const Case cases[] = {
        {0x00000000, kNull, kNull, kNull},
        {0x0000FFFF, kNull, kNull, kNull},
        {0x0000FFFC, kNull, kNull, kNull},
        {0x00010000, kSoft, kSoft, kSoft},  // the first block's header
        {committedEnd - 4, kSoft, kSoft, kSoft},
        {committedEnd, kSoft, kSoft, kSoft},
        {0x3FFFFFF8, kSoft, kSoft, kSoft},
        {0x3FFFFFFC, kSoft, kSoft, kBad},  // 8 bytes run past the arena
        {0x40000000, kBad, kBad, kBad},
        {0x6FFFFFFF, kBad, kBad, kBad},
        {0x70000000, kHandle, kHandle, kHandle},
        {0x7FFFFFFF, kHandle, kHandle, kHandle},
        {0x80000000, kBad, kBad, kBad},
        {0xFFFFFFFE, kBad, kBad, kBad},  // 4 and 8 bytes wrap past 4 GiB
    };
    for (const Case& c : cases) {
        const std::optional<ScriptFaultKind> expected[] = {c.size1, c.size4, c.size8};
        const uint32_t sizes[] = {1, 4, 8};
        for (int i = 0; i < 3; ++i) {
            for (ScriptAccess access : {ScriptAccess::Read, ScriptAccess::Write}) {
                SCOPED_TRACE(testing::Message()
                             << std::hex << c.address << " size " << sizes[i]
                             << (access == ScriptAccess::Read ? " load" : " store"));
                // Clears the record, so that values left by the case before cannot satisfy the
                // checks below.
                g_scriptFault = {};
                const uint64_t softBefore = g_scriptMemory.SoftFaultCount();
                // A start value other than 0 shows that a soft load really delivers zero and does
                // not just leave the variable alone.
                uint64_t value = 0xDEAD;
                const auto outcome = Access(c.address, sizes[i], access, &value);
                EXPECT_EQ(outcome, expected[i]);
                if (expected[i]) {
                    EXPECT_EQ(g_scriptFault.address, c.address);
                    EXPECT_EQ(g_scriptFault.size, sizes[i]);
                    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), softBefore);
                } else {
                    // One access counts as one soft fault, whatever its size.
                    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), softBefore + 1);
                    if (access == ScriptAccess::Read) {
                        EXPECT_EQ(value, 0u);
                    }
                }
            }
        }
    }
    EXPECT_EQ(g_scriptMemory.CommittedEnd(), committedEnd);  // no access committed anything
}

TEST_F(ScriptMemoryTest, LiveBytesLoadAndStoreLittleEndianUnaligned) {
    const uint32_t a = Off(g_scriptMemory.Allocate(16, BlockTag::MALLOC));
    // The low byte lands at the lowest address: 0x44 at a + 3 and 0x11 at a + 6.
    g_scriptMemory.Store<uint32_t>(Addr(a + 3), 0x11223344);
    EXPECT_EQ(g_scriptMemory.Load<uint8_t>(Addr(a + 3)), 0x44);
    EXPECT_EQ(g_scriptMemory.Load<uint8_t>(Addr(a + 6)), 0x11);
    // Blocks start on multiples of 8, so the bytes a + 7 to a + 14 lie in two neighbouring groups
    // of 8, and both must be checked.
    g_scriptMemory.Store<double>(Addr(a + 7), 2.5);  // straddles two granules
    EXPECT_EQ(g_scriptMemory.Load<double>(Addr(a + 7)), 2.5);
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 0u);
}

// The model of the map: a list of live blocks, checked against the shadow by random accesses.
TEST_F(ScriptMemoryTest, SeededRegionFuzzMatchesTheMapAndKeepsForeignBytes) {
    // A fixed seed, and mt19937 gives the same numbers with every standard library, so a failure
    // can be repeated.
    std::mt19937 random(20261215);
    struct Live {
        uint32_t start, size;
    };
    std::vector<Live> live;
    for (int i = 0; i < 400; ++i) {
        // About a third of the blocks may reach 5,999 bytes and the rest stay below 40, with size
        // 0 possible in both.
        const uint32_t size = random() % 3 == 0 ? random() % 6000 : random() % 40;
        const ScriptAddr a = g_scriptMemory.Allocate(size, BlockTag::MALLOC);
        live.push_back({Off(a), size});
        if (random() % 3 == 0) {
            const size_t victim = random() % live.size();
            ASSERT_TRUE(g_scriptMemory.Free(Addr(live[victim].start), BlockTag::MALLOC));
            live.erase(live.begin() + victim);
        }
    }
    const uint32_t committedEnd = g_scriptMemory.CommittedEnd();
    // Indexed by script address without an offset; the entries below the arena stay unused.
    std::vector<uint8_t> model(committedEnd);
    for (uint32_t a = M::kArenaBegin; a < committedEnd; ++a) {
        // The unchecked load also copies headers, freed blocks and gaps as they are, so the final
        // comparison covers bytes that scripts cannot reach.
        model[a] = g_scriptMemory.LoadUnchecked<uint8_t>(Addr(a));
    }
    auto inLive = [&](uint32_t a, uint32_t n) {
        for (const Live& b : live) {
            // The sums are 64 bits wide because a random address near 4 GiB plus its size would
            // wrap and seem to lie inside a block.
            if (a >= b.start && uint64_t(a) + n <= uint64_t(b.start) + b.size) return true;
        }
        return false;
    };
    const uint32_t sizes[] = {1, 4, 8};
    for (int i = 0; i < 20000; ++i) {
        uint32_t a;
        // One case in four takes any address, one takes the arena up to just past its committed
        // end, and two aim at the end of a live block, where mistakes in marking show most easily.
        switch (random() % 4) {
            case 0:
                a = random();
                break;
            case 1:
                a = M::kArenaBegin + random() % (committedEnd + 64 - M::kArenaBegin);
                break;
            default: {
                const Live& b = live[random() % live.size()];
                // Runs from 8 bytes before the block's end to 15 bytes after it.
                a = b.start + b.size - 8 + random() % 24;  // around the end of a block
            }
        }
        const uint32_t size = sizes[random() % 3];
        const ScriptAccess access = random() % 2 ? ScriptAccess::Read : ScriptAccess::Write;
        const uint64_t end = uint64_t(a) + size;
        std::optional<ScriptFaultKind> expected;
        bool fine = false;
        // The order matters: the null test looks only at the start, the arena test at the end, and
        // the handle test follows because an access that starts in the arena and runs out of it is
        // a bad address.
        if (a < M::kArenaBegin) {
            expected = ScriptFaultKind::NullPointer;
        } else if (end <= M::kArenaEnd) {
            fine = inLive(a, size);
        } else if (a >= M::kHandleBegin && a < M::kHandleEnd) {
            expected = ScriptFaultKind::HandleAsData;
        } else {
            expected = ScriptFaultKind::BadAddress;
        }
        const uint64_t softBefore = g_scriptMemory.SoftFaultCount();
        uint64_t value = 0;
        const auto outcome = Access(a, size, access, &value);
        ASSERT_EQ(outcome, expected) << std::hex << a << " size " << size;
        if (!expected) {
            // A good access must leave the count alone and a soft one must add exactly one.
            ASSERT_EQ(g_scriptMemory.SoftFaultCount(), softBefore + (fine ? 0 : 1))
                << std::hex << a << " size " << size;
            if (access == ScriptAccess::Write && fine) {
                // Only writes that fall wholly inside a live block change the model. A dropped
                // write that still altered some byte would show up in the final comparison.
                for (uint32_t k = 0; k < size; ++k) model[a + k] = 0x5A;
            }
            if (access == ScriptAccess::Read && !fine) {
                ASSERT_EQ(value, 0u);
            }
        }
    }
    for (uint32_t a = M::kArenaBegin; a < committedEnd; ++a) {
        // Covers every committed byte of the arena, so damage to a header or to a neighbour is
        // found too.
        ASSERT_EQ(g_scriptMemory.LoadUnchecked<uint8_t>(Addr(a)), model[a]) << std::hex << a;
    }
}

TEST_F(ScriptMemoryTest, BlocksAreAlignedZeroFilledAndExactlyAsLong) {
    std::vector<ScriptAddr> blocks;
    for (uint32_t size : {1u, 3u, 8u, 13u, 100u, 129u, 4096u, 4097u, 70000u}) {
        SCOPED_TRACE(size);
        const ScriptAddr a = g_scriptMemory.Allocate(size, BlockTag::MALLOC);
        EXPECT_EQ(Off(a) % 8, 0u);
        EXPECT_EQ(g_scriptMemory.BlockSize(a), size);
        // Starts as 0xFF, so the zeros compared below must have come from ReadBytes.
        std::vector<uint8_t> bytes(size, 0xFF);
        g_scriptMemory.ReadBytes(a, bytes.data(), size);
        EXPECT_EQ(bytes, std::vector<uint8_t>(size, 0));
        const uint64_t soft = g_scriptMemory.SoftFaultCount();
        // The limit is the requested size and not the rounded one: for 13 bytes, byte 13 is
        // already soft although the next 8-byte boundary is at 16.
        EXPECT_EQ(g_scriptMemory.Load<uint8_t>(Addr(Off(a) + size)), 0);  // byte n is soft
        EXPECT_EQ(g_scriptMemory.SoftFaultCount(), soft + 1);
        EXPECT_EQ(g_scriptMemory.Load<uint8_t>(Addr(Off(a) - 1)), 0);  // so is the header
        EXPECT_EQ(g_scriptMemory.SoftFaultCount(), soft + 2);
        blocks.push_back(a);
    }
}

TEST_F(ScriptMemoryTest, UserAreasAreKeptApartBySixteenPoisonedBytes) {
    for (uint32_t size : {0u, 5u, 8u, 24u, 5000u}) {
        SCOPED_TRACE(size);
        const uint32_t a = Off(g_scriptMemory.Allocate(size, BlockTag::MALLOC));
        const uint32_t b = Off(g_scriptMemory.Allocate(size, BlockTag::MALLOC));
        // With nothing freed yet, the second block lies above the first. For size 5 the second
        // starts at a + 21 at the earliest, which alignment moves to a + 24.
        ASSERT_GE(b, a + size + 16);
        for (uint32_t p = a + size; p < b; ++p) {
            EXPECT_FALSE(g_scriptMemory.CheckRange(Addr(p), 1, ScriptAccess::Read)) << p - a;
        }
    }
}

TEST_F(ScriptMemoryTest, SizeZeroBlocksHaveUniqueAddressesAndNoByte) {
    const ScriptAddr a = g_scriptMemory.Allocate(0, BlockTag::MALLOC);
    const ScriptAddr b = g_scriptMemory.Allocate(0, BlockTag::MALLOC);
    EXPECT_NE(a, b);
    // A size of zero is a success and must not look like the null address that a failed request
    // returns.
    EXPECT_NE(Off(a), 0u);
    EXPECT_FALSE(g_scriptMemory.CheckRange(a, 1, ScriptAccess::Write));
    EXPECT_TRUE(g_scriptMemory.Free(a, BlockTag::MALLOC));
}

TEST_F(ScriptMemoryTest, FreedBlocksReadZeroDropWritesAndAreNotHandedOutAgainSoon) {
    const ScriptAddr a = g_scriptMemory.Allocate(32, BlockTag::MALLOC);
    g_scriptMemory.Store<uint32_t>(a, 0x12345678);
    ASSERT_TRUE(g_scriptMemory.Free(a, BlockTag::MALLOC));
    EXPECT_EQ(g_scriptMemory.Load<uint32_t>(a), 0u);
    g_scriptMemory.Store<uint32_t>(a, 0xCAFEBABE);
    EXPECT_EQ(g_scriptMemory.LoadUnchecked<uint32_t>(a), 0x12345678u);  // the write was dropped
    // The load and the store after the free count; the unchecked load does not.
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 2u);

    const ScriptAddr b = g_scriptMemory.Allocate(32, BlockTag::MALLOC);
    // Freed blocks wait in a quarantine, so a stale address does not soon point into another
    // block.
    EXPECT_NE(b, a);
    EXPECT_EQ(g_scriptMemory.Load<uint32_t>(b), 0u);
    EXPECT_FALSE(g_scriptMemory.Free(a, BlockTag::MALLOC));  // a second free changes nothing
}

TEST_F(ScriptMemoryTest, ReusedBlocksAreZeroFilledAgain) {
    const ScriptAddr a = g_scriptMemory.Allocate(40, BlockTag::MALLOC);
    // Fills the first bytes with ones, so a zero read later must come from a new fill.
    g_scriptMemory.Store<uint64_t>(a, ~0ull);
    g_scriptMemory.Free(a, BlockTag::MALLOC);
    // Push it out of the quarantine with freed bytes of a larger class.
    for (uint32_t i = 0; i <= M::kQuarantineLimit / (1u << 20); ++i) {
        g_scriptMemory.Free(g_scriptMemory.Allocate(1u << 20, BlockTag::MALLOC), BlockTag::MALLOC);
    }
    const ScriptAddr b = g_scriptMemory.Allocate(40, BlockTag::MALLOC);
    // Getting the same address back proves that the zero read below comes from reused memory and
    // not from fresh memory.
    EXPECT_EQ(b, a);
    EXPECT_EQ(g_scriptMemory.Load<uint64_t>(b), 0u);
}

// Every size up to a little past the classes of 8-byte steps, its block between two of the
// same size: exactly its own bytes are addressable; freeing it poisons them and leaves the
// neighbours' bytes and marks alone; handed out again after the quarantine, for another size
// of its class too, it is zero-filled and marked exactly again.
TEST_F(ScriptMemoryTest, EverySmallSizeIsMarkedFreedAndReusedExactly) {
    constexpr uint32_t kLargestSize = 136;
    struct Trio {
        uint32_t size;
        uint32_t before, middle, after;
    };
    // Rounds a size up to a multiple of 8, with at least 8: sizes 0 and 5 give 8, 9 gives 16, 136
    // stays 136.
    auto bytes = [](uint32_t size) { return (std::max(size, 1u) + 7) / 8 * 8; };
    auto expectMarks = [&](uint32_t from, uint32_t to,
                           std::initializer_list<std::pair<uint32_t, uint32_t>> live) {
        for (uint32_t p = from; p < to; ++p) {
            bool expected = false;
            // The ranges are half open, so a block of size 0 matches no byte.
            for (const auto& [start, size] : live) expected |= p >= start && p < start + size;
            ASSERT_EQ(g_scriptMemory.CheckRange(Addr(p), 1, ScriptAccess::Read), expected)
                << std::hex << p - from;
        }
    };
    auto expectFilled = [](uint32_t start, uint32_t size, uint8_t value) {
        // One spare byte keeps data() valid for size 0. The buffer starts with the opposite value,
        // so a read that did nothing is noticed.
        std::vector<uint8_t> read(size + 1, uint8_t(~value));
        g_scriptMemory.ReadBytes(Addr(start), read.data(), size);
        read.pop_back();
        EXPECT_EQ(read, std::vector<uint8_t>(size, value));
    };
    std::vector<Trio> trios;
    for (uint32_t size = 0; size <= kLargestSize; ++size) {
        Trio t{size, 0, 0, 0};
        // The array fixes the order of the three allocations, which places the middle block
        // between its two neighbours.
        for (uint32_t* a : {&t.before, &t.middle, &t.after}) {
            *a = Off(g_scriptMemory.Allocate(size, BlockTag::MALLOC));
            const std::vector<uint8_t> ones(size + 1, 0xFF);
            g_scriptMemory.WriteBytes(Addr(*a), ones.data(), size);
        }
        trios.push_back(t);
    }
    for (const Trio& t : trios) {
        SCOPED_TRACE(t.size);
        // Starts 16 bytes in front of the first block and runs to the rounded end of the last, so
        // the gaps and the unused tail bytes are checked as well as the blocks.
        expectMarks(t.before - 16, t.after + bytes(t.size),
                    {{t.before, t.size}, {t.middle, t.size}, {t.after, t.size}});
        ASSERT_TRUE(g_scriptMemory.Free(Addr(t.middle), BlockTag::MALLOC));
        // The same range again, now with the whole middle block expected to be closed and nothing
        // else changed.
        expectMarks(t.before - 16, t.after + bytes(t.size),
                    {{t.before, t.size}, {t.after, t.size}});
        expectFilled(t.before, t.size, 0xFF);
        expectFilled(t.after, t.size, 0xFF);
    }
    // As many 1 MiB frees as it takes to pass the quarantine limit, so that the middle blocks can
    // be handed out again.
    for (uint32_t i = 0; i <= M::kQuarantineLimit / (1u << 20); ++i) {
        g_scriptMemory.Free(g_scriptMemory.Allocate(1u << 20, BlockTag::MALLOC), BlockTag::MALLOC);
    }
    std::vector<uint32_t> freed, reused;
    for (const Trio& t : trios) freed.push_back(t.middle);
    for (const Trio& t : trios) {
        SCOPED_TRACE(t.size);
        const uint32_t a = Off(g_scriptMemory.Allocate(t.size, BlockTag::MALLOC));
        reused.push_back(a);
        expectFilled(a, t.size, 0);
        expectMarks(a - 16, a + bytes(t.size), {{a, t.size}});
    }
    // Sizes that share a class also share freed blocks: the middle block of size 3 may come back
    // for size 7. So the sets of addresses are compared and not the pairs, and equal sets show
    // that no fresh memory was taken.
    std::sort(freed.begin(), freed.end());
    std::sort(reused.begin(), reused.end());
    EXPECT_EQ(reused, freed);
    for (const Trio& t : trios) {
        SCOPED_TRACE(t.size);
        // Filling the reused blocks with zeros must not have spilled into the blocks on either
        // side.
        expectFilled(t.before, t.size, 0xFF);
        expectFilled(t.after, t.size, 0xFF);
    }
}

TEST_F(ScriptMemoryTest, FreedLargeNeighboursCoalesce) {
    const ScriptAddr a = g_scriptMemory.Allocate(8192, BlockTag::MALLOC);
    const ScriptAddr b = g_scriptMemory.Allocate(8192, BlockTag::MALLOC);
    // Stays live, so the two blocks before it can merge only with each other and not with the
    // memory beyond.
    g_scriptMemory.Allocate(8192, BlockTag::MALLOC);
    g_scriptMemory.Free(b, BlockTag::MALLOC);
    g_scriptMemory.Free(a, BlockTag::MALLOC);
    for (uint32_t i = 0; i <= M::kQuarantineLimit / (1u << 20); ++i) {
        g_scriptMemory.Free(g_scriptMemory.Allocate(1u << 20, BlockTag::MALLOC), BlockTag::MALLOC);
    }
    // 16,384 is twice 8,192, so neither freed block could hold it alone. Getting a's address back
    // means that both were joined.
    const ScriptAddr c = g_scriptMemory.Allocate(16384, BlockTag::MALLOC);
    EXPECT_EQ(c, a);
    EXPECT_TRUE(g_scriptMemory.CheckRange(c, 16384, ScriptAccess::Write));
}

TEST_F(ScriptMemoryTest, FreeTakesOnlyTheStartOfALiveBlockWithItsTag) {
    const ScriptAddr a = g_scriptMemory.Allocate(16, BlockTag::TEXT);
    EXPECT_FALSE(g_scriptMemory.Free(a, BlockTag::MALLOC));
    EXPECT_FALSE(g_scriptMemory.Free(Addr(Off(a) + 8), BlockTag::TEXT));
    // An address in the handle range is simply refused: Free answers false and does not raise a
    // hard fault.
    EXPECT_FALSE(g_scriptMemory.Free(Addr(0x70000001), BlockTag::TEXT));
    EXPECT_FALSE(g_scriptMemory.Free(Addr(0), BlockTag::TEXT));
    // After four refused calls the block is still live under its own tag.
    EXPECT_TRUE(g_scriptMemory.IsBlockStart(a, BlockTag::TEXT));
    EXPECT_TRUE(g_scriptMemory.Free(a, BlockTag::TEXT));
}

// Free, IsBlockStart and BlockSize answer "no block" for 0, for addresses that never started
// a block and for freed ones, whatever the table of live blocks holds, and take nothing from
// the live blocks. The third state is the one a fuzz input found, where freeing 0 wrote the
// shadow over a wrapped range.
TEST_F(ScriptMemoryTest, ZeroAndAddressesOfNoBlockAnswerNoBlockInEveryState) {
    constexpr BlockTag kTags[] = {BlockTag::STATIC,    BlockTag::FRAME,  BlockTag::RESULT,
                                  BlockTag::TEXT,      BlockTag::MALLOC, BlockTag::ARRAY_TABLE,
                                  BlockTag::ARRAY_DATA};
    // The null region, odd and interior values, the handle range, the top of the space.
    constexpr uint32_t kNoBlock[] = {0,       8,          0xFFF8,     0xFFFF,     M::kArenaBegin,
                                     0x10008, 0x70000000, 0x7FFFFFF8, 0xFFFFFFF8, 0xFFFFFFFF};
    struct Block {
        ScriptAddr address;
        uint32_t size;
        BlockTag tag;
    };
    std::vector<Block> live;
    // Addresses are added here and not taken out again, so the test needs the quarantine to keep
    // each freed block from being handed out before the end.
    std::vector<uint32_t> gone;
    auto make = [&](uint32_t size, BlockTag tag) {
        live.push_back({g_scriptMemory.Allocate(size, tag), size, tag});
    };
    auto drop = [&](size_t k) {
        ASSERT_TRUE(g_scriptMemory.Free(live[k].address, live[k].tag));
        // The address is noted before the erase, after which index k belongs to another block.
        gone.push_back(Off(live[k].address));
        live.erase(live.begin() + ptrdiff_t(k));
    };
    auto check = [&](const char* state) {
        SCOPED_TRACE(state);
        std::vector<uint32_t> probes(std::begin(kNoBlock), std::end(kNoBlock));
        probes.push_back(g_scriptMemory.Top());
        probes.push_back(g_scriptMemory.CommittedEnd());
        probes.insert(probes.end(), gone.begin(), gone.end());
        for (const Block& b : live) {
            probes.push_back(Off(b.address) - M::kBlockHeader);
            // This cannot be the start of another block even for the smallest sizes, because user
            // areas lie at least 16 bytes apart.
            probes.push_back(Off(b.address) + 8);
        }
        for (const uint32_t p : probes) {
            EXPECT_EQ(g_scriptMemory.BlockSize(Addr(p)), -1) << std::hex << p;
            for (const BlockTag tag : kTags) {
                EXPECT_FALSE(g_scriptMemory.IsBlockStart(Addr(p), tag)) << std::hex << p;
                // Free is really called on every probe with every tag, so one wrong match would
                // destroy a live block, which the loop below would then notice.
                EXPECT_FALSE(g_scriptMemory.Free(Addr(p), tag)) << std::hex << p;
            }
        }
        for (const Block& b : live) {
            EXPECT_EQ(g_scriptMemory.BlockSize(b.address), int64_t(b.size)) << Off(b.address);
            EXPECT_TRUE(g_scriptMemory.IsBlockStart(b.address, b.tag)) << Off(b.address);
        }
    };

    check("fresh");
    make(64, BlockTag::MALLOC);
    check("one block");
    drop(0);
    make(14080, BlockTag::MALLOC);
    make(5, BlockTag::TEXT);
    make(30967, BlockTag::MALLOC);
    // The higher index goes first, so index 0 still means the 14,080-byte block. Only the text
    // block is left.
    drop(2);
    drop(0);
    check("freed down to a text block");
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i) {
        // Drawn one at a time: the two compilers order a call's arguments differently.
        const uint32_t size = uint32_t(random() % 300);
        make(size, kTags[random() % std::size(kTags)]);
        if (random() % 4 == 0) drop(random() % live.size());
    }
    check("thousands of blocks");
    while (!live.empty()) drop(live.size() - 1);
    check("all freed");
}

// Addresses must depend on nothing but the sequence of requests since the last reset.
TEST_F(ScriptMemoryTest, OneRequestSequenceGivesTheSameAddressesTwice) {
    auto run = [] {
        // Seeded anew in each run, so both runs make the same choices. When no block is live the
        // first draw is skipped, but that happens at the same rounds in both.
        std::mt19937 random(7);
        std::vector<uint32_t> addresses;
        std::vector<ScriptAddr> live;
        for (int i = 0; i < 3000; ++i) {
            if (!live.empty() && random() % 2) {
                const size_t k = random() % live.size();
                g_scriptMemory.Free(live[k], BlockTag::MALLOC);
                live.erase(live.begin() + k);
            } else {
                const ScriptAddr a = g_scriptMemory.Allocate(
                    random() % 3 ? random() % 200 : random() % 50000, BlockTag::MALLOC);
                live.push_back(a);
                addresses.push_back(Off(a));
            }
        }
        return addresses;
    };
    const std::vector<uint32_t> first = run();
    g_scriptMemory.Reset();
    EXPECT_EQ(run(), first);
}

// The books of live blocks keep every block findable, with its size and tag, through
// thousands of makings and freeings in random order, and forget each freed one.
TEST_F(ScriptMemoryTest, LiveBlocksStayFindableThroughRandomFrees) {
    // Frees in about one round of three, so the number of live blocks grows while gaps keep
    // opening among them.
    std::mt19937 random(20261215);
    std::vector<std::pair<ScriptAddr, uint32_t>> live;
    std::vector<ScriptAddr> freed;
    auto check = [&] {
        for (const auto& [address, size] : live) {
            ASSERT_TRUE(g_scriptMemory.IsBlockStart(address, BlockTag::MALLOC)) << Off(address);
            ASSERT_EQ(g_scriptMemory.BlockSize(address), int64_t(size)) << Off(address);
        }
        for (const ScriptAddr address : freed) {
            // A freed address must answer -1 even while its neighbours are live.
            ASSERT_EQ(g_scriptMemory.BlockSize(address), -1) << Off(address);
        }
    };
    for (int i = 0; i < 6000; ++i) {
        if (!live.empty() && random() % 3 == 0) {
            const size_t k = random() % live.size();
            ASSERT_TRUE(g_scriptMemory.Free(live[k].first, BlockTag::MALLOC));
            freed.push_back(live[k].first);
            live.erase(live.begin() + ptrdiff_t(k));
        } else {
            const uint32_t size = uint32_t(random() % 100);
            const ScriptAddr address = g_scriptMemory.Allocate(size, BlockTag::MALLOC);
            // An address handed out again is live once more.
            std::erase(freed, address);
            live.emplace_back(address, size);
        }
        // Each check walks all the blocks so far, so it runs only every 250 rounds and once more
        // at the end.
        if (i % 250 == 0) check();
    }
    check();
}

TEST_F(ScriptMemoryTest, ExhaustionIsHardForTheEngineAndZeroForBuiltIns) {
    // As large as the whole arena, which leaves no room for the block's header.
    EXPECT_EQ(g_scriptMemory.TryAllocate(M::kArenaEnd - M::kArenaBegin, BlockTag::MALLOC),
              kNullScriptAddr);
    // Adding a header to this size would wrap in 32 bits and make it look tiny.
    EXPECT_EQ(g_scriptMemory.TryAllocate(0xFFFFFFFF, BlockTag::MALLOC), kNullScriptAddr);
    // Fill the arena with quarter-gigabyte blocks until it says no.
    int given = 0;
    while (g_scriptMemory.TryAllocate(256u << 20, BlockTag::MALLOC) != kNullScriptAddr) ++given;
    // The arena runs from 0x10000 to 0x40000000, a little under 1 GiB, so a fourth block of 256
    // MiB does not fit.
    EXPECT_EQ(given, 3);
    g_scriptFault = {};
    // Allocate raises the hard fault in the same state where TryAllocate returned the null
    // address.
    EXPECT_THROW(g_scriptMemory.Allocate(256u << 20, BlockTag::FRAME), CScriptFaultHandler);
    EXPECT_EQ(g_scriptFault.kind, ScriptFaultKind::OutOfMemory);
    // Smaller requests still fit.
    EXPECT_NE(g_scriptMemory.TryAllocate(100, BlockTag::MALLOC), kNullScriptAddr);
}

TEST_F(ScriptMemoryTest, SoftFaultsNameEachNodeOnceOnStderr) {
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    // Made-up pointers here and below, so the reporting may use a node only as an identity and
    // must not look inside it.
    const auto* node = reinterpret_cast<const CExpression*>(0x1000);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) g_scriptMemory.Load<int32_t>(Addr(0x20000), node);
    EXPECT_EQ(lines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 5u);

    testing::internal::CaptureStderr();
    // Twice the limit of different nodes, 8 apart and starting at 0x2000, so none of them equals
    // the node already named.
    for (uintptr_t i = 0; i < 2 * M::kSoftReportLimit; ++i) {
        g_scriptMemory.Store<int32_t>(Addr(0x20000), 1,
                                      reinterpret_cast<const CExpression*>(0x2000 + 8 * i));
    }
    // The one node already named, then up to the limit, then one closing line.
    EXPECT_EQ(lines(testing::internal::GetCapturedStderr()), M::kSoftReportLimit - 1 + 1);
    // The limit applies to the printed lines only; counting goes on after them.
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 5u + 2 * M::kSoftReportLimit);
}

TEST_F(ScriptMemoryTest, RangeChecksCoverEveryByte) {
    const ScriptAddr a = g_scriptMemory.Allocate(100, BlockTag::MALLOC);
    EXPECT_TRUE(g_scriptMemory.CheckRange(a, 100, ScriptAccess::Write));
    EXPECT_FALSE(g_scriptMemory.CheckRange(a, 101, ScriptAccess::Write));
    EXPECT_TRUE(g_scriptMemory.CheckRange(Addr(0), 0, ScriptAccess::Read));  // touches nothing
    // The length is 64 bits wide. Cut to 32 bits it would be 0, which passes; at full width it
    // runs past the arena and is a hard fault.
    EXPECT_THROW(g_scriptMemory.CheckRange(a, uint64_t(1) << 32, ScriptAccess::Read),
                 CScriptFaultHandler);
    std::vector<uint8_t> data(101, 7);
    g_scriptMemory.WriteBytes(a, data.data(), 101);  // one byte too many: nothing written
    EXPECT_EQ(g_scriptMemory.Load<uint8_t>(a), 0);
    g_scriptMemory.WriteBytes(a, data.data(), 100);
    // Offset 99 is the last byte of the block, so the full 100-byte write arrived.
    EXPECT_EQ(g_scriptMemory.Load<uint8_t>(Addr(Off(a) + 99)), 7);
}

// Shadow ranges come only from the engine. One that ends before it begins stops the process
// with a message in every build; one outside the committed arena is caught in debug builds.
TEST(ScriptMemoryDeathTest, ShadowRangesOutsideTheArenaStopTheProcess) {
    // In this style the child process runs the test from its start, so the set-up below is done
    // again there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A plain TEST without the fixture, so it resets the memory itself before and after.
    g_scriptMemory.Reset();
    g_scriptMemory.Allocate(64, BlockTag::MALLOC);
    // 0xFFFFFFF8 + 16 is 0x100000008. The message of MarkPoisoned shows that end cut to 32 bits,
    // while the one of MarkAddressable shows it in full. The brackets are escaped because the text
    // is a regular expression.
    EXPECT_DEATH(g_scriptMemory.MarkPoisoned(ScriptAddr{0xFFFFFFF8}, 16),
                 "shadow range \\[FFFFFFF8, 00000008\\) ends before it begins");
    EXPECT_DEATH(g_scriptMemory.MarkAddressable(ScriptAddr{0xFFFFFFF8}, 16),
                 "shadow range \\[FFFFFFF8, 100000008\\) ends before it begins");
#ifndef NDEBUG
    // The first address past the committed memory, so even a short range from here lies outside.
    // The expected words come from the text of the failed assertion, so renaming these identifiers
    // means changing them here too.
    const ScriptAddr end{g_scriptMemory.CommittedEnd()};
    EXPECT_DEATH(g_scriptMemory.MarkPoisoned(end, 8), "m_committedEnd");
    EXPECT_DEATH(g_scriptMemory.MarkAddressable(ScriptAddr{0x8000}, 8), "kArenaBegin");
#endif
    g_scriptMemory.Reset();
}

}  // namespace
