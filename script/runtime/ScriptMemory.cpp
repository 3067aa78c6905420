// The script arena: reservation, commit, shadow, the slow path of checked access, the allocator.
#include "script/runtime/ScriptMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <unordered_set>
#include <vector>

#include "script/runtime/LiveBlocks.h"

constinit CScriptMemory g_scriptMemory;

namespace {

constexpr uint32_t kSmallClassStep = 8;      // classes every 8 bytes up to here
constexpr uint32_t kSmallClassLinear = 128;  // then powers of two up to kSmallBlockLimit
constexpr uint32_t kSmallClassCount = kSmallClassLinear / kSmallClassStep + 5;  // 256..4096

constexpr uint64_t RoundUp8(uint64_t n) {
    return (n + 7) & ~uint64_t{7};
}

// The user capacity of a block: size classes up to the small limit, else the size rounded up.
// A size-0 block still has one granule, all of it red zone, so its address stays unique.
uint64_t CapacityFor(uint32_t size) {
    if (size <= kSmallClassLinear) return RoundUp8(std::max<uint32_t>(size, 1));
    if (size <= CScriptMemory::kSmallBlockLimit) {
        uint32_t cap = 256;
        while (cap < size) cap *= 2;
        return cap;
    }
    return RoundUp8(size);
}

uint32_t SmallClassOf(uint64_t capacity) {
    if (capacity <= kSmallClassLinear) return uint32_t(capacity / kSmallClassStep) - 1;
    uint32_t index = kSmallClassLinear / kSmallClassStep;
    for (uint64_t cap = 256; cap < capacity; cap *= 2) ++index;
    return index;
}

static_assert(std::endian::native == std::endian::little, "shadow words are built little-endian");

// The eight shadow bytes from granule `from` of a user area of `size` bytes: its whole
// granules addressable, then the partial one, then red zone.
uint64_t AreaShadow(uint32_t size, uint32_t from) {
    const uint32_t whole = size / CScriptMemory::kGranule;
    if (whole >= from + 8) return 0;
    const uint32_t zeros = whole > from ? whole - from : 0;
    uint64_t word = (0x0101010101010101ull * CScriptMemory::kShadowRedZone) << (8 * zeros);
    const uint32_t partial = size % CScriptMemory::kGranule;
    if (partial != 0 && whole >= from) {
        word ^= uint64_t(CScriptMemory::kShadowRedZone ^ partial) << (8 * zeros);
    }
    return word;
}

// Writes `count` shadow bytes (1 to 16), `word(from)` giving the eight from `from` on: a
// few overlapping stores, which beat a library call for the size of one small block.
template <class Word>
[[gnu::always_inline]] inline void WriteShadow(uint8_t* shadow, uint32_t count, Word word) {
    assert(count >= 1 && count <= 16);
    if (count >= 8) {
        const uint64_t first = word(0);
        const uint64_t last = word(count - 8);
        std::memcpy(shadow, &first, 8);
        std::memcpy(shadow + count - 8, &last, 8);
    } else if (count >= 4) {
        const uint64_t first = word(0);
        const uint64_t last = word(count - 4);
        std::memcpy(shadow, &first, 4);
        std::memcpy(shadow + count - 4, &last, 4);
    } else if (count >= 2) {
        const uint64_t first = word(0);
        const uint64_t last = word(count - 2);
        std::memcpy(shadow, &first, 2);
        std::memcpy(shadow + count - 2, &last, 2);
    } else {
        shadow[0] = uint8_t(word(0));
    }
}

// Zeroes `count` bytes (a multiple of 8, at most the small classes' 128) in the same way.
[[gnu::always_inline]] inline void ZeroSmall(uint8_t* bytes, uint32_t count) {
    static constexpr uint8_t kZeros[64] = {};
    if (count > 64) {
        std::memcpy(bytes, kZeros, 64);
        std::memcpy(bytes + count - 64, kZeros, 64);
    } else if (count > 32) {
        std::memcpy(bytes, kZeros, 32);
        std::memcpy(bytes + count - 32, kZeros, 32);
    } else if (count > 16) {
        std::memcpy(bytes, kZeros, 16);
        std::memcpy(bytes + count - 16, kZeros, 16);
    } else if (count > 0) {
        std::memcpy(bytes, kZeros, 8);
        std::memcpy(bytes + count - 8, kZeros, 8);
    }
}

// The least remainder worth keeping when a large free chunk is split: room for a header and
// a user area above the small limit; a smaller rest stays with the block as red zone.
constexpr uint32_t kMinLargeSplit =
    CScriptMemory::kBlockHeader + CScriptMemory::kSmallBlockLimit + 8;

const char* AccessName(ScriptAccess access) {
    return access == ScriptAccess::Read ? "read" : "write";
}

// A shadow range whose end lies below its begin can only come from a fault of the engine;
// writing it would reach far past the shadow, so the process stops instead.
[[noreturn, gnu::cold]] void StopOnBackwardRange(uint32_t begin, uint64_t end) {
    std::fprintf(stderr,
                 "script memory: internal fault: shadow range [%08X, %08llX) ends before it "
                 "begins\n",
                 begin, static_cast<unsigned long long>(end));
    std::abort();
}

}  // namespace

struct CScriptMemory::Books {
    CLiveBlocks live;
    std::vector<std::vector<uint32_t>> smallFree =
        std::vector<std::vector<uint32_t>>(kSmallClassCount);  // header starts, by size class
    std::map<uint32_t, uint32_t> largeFree;                    // header start -> total, coalesced
    std::deque<FreedBlock> quarantine;
    uint64_t quarantineBytes = 0;
    std::unordered_set<const CExpression*> reportedNodes;
    bool reportsCut = false;
};

CScriptMemory::Books& CScriptMemory::TheBooks() {
    // Never deleted: the arena outlives every other object of the process.
    if (!m_books) m_books = new Books;
    return *m_books;
}

bool CScriptMemory::Reserve() {
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    void* base = mmap(nullptr, kArenaEnd, PROT_NONE, flags, -1, 0);
    if (base == MAP_FAILED) return false;
    void* shadow = mmap(nullptr, kShadowSize, PROT_NONE, flags, -1, 0);
    if (shadow == MAP_FAILED) {
        munmap(base, kArenaEnd);
        return false;
    }
    m_base = static_cast<uint8_t*>(base);
    m_shadow = static_cast<uint8_t*>(shadow);
    return true;
}

void CScriptMemory::Reset() {
    if (m_base) {
        // Mapping fresh pages over the old ones gives back the memory and zeroes the arena,
        // which the allocator relies on for blocks above the top.
        const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED;
        mmap(m_base, kArenaEnd, PROT_NONE, flags, -1, 0);
        mmap(m_shadow, kShadowSize, PROT_NONE, flags, -1, 0);
    }
    m_committedEnd = kArenaBegin;
    m_top = kArenaBegin;
    m_softFaults = 0;
    if (m_books) *m_books = Books{};
}

bool CScriptMemory::CommitTo(uint64_t end) {
    while (m_committedEnd < end) {
        const uint32_t step = std::min(kCommitStep, kArenaEnd - m_committedEnd);
        if (mprotect(m_base + m_committedEnd, step, PROT_READ | PROT_WRITE) != 0) return false;
        uint8_t* shadow = m_shadow + m_committedEnd / kGranule;
        if (mprotect(shadow, step / kGranule, PROT_READ | PROT_WRITE) != 0) return false;
        std::memset(shadow, kShadowNever, step / kGranule);
        m_committedEnd += step;
    }
    return true;
}

void CScriptMemory::Poison(uint32_t begin, uint32_t end, uint8_t kind) {
    if (end < begin) [[unlikely]]
        StopOnBackwardRange(begin, end);
    assert(begin >= kArenaBegin && end <= m_committedEnd);
    std::memset(m_shadow + begin / kGranule, kind, (end - begin) / kGranule);
}

void CScriptMemory::Unpoison(uint32_t begin, uint32_t size) {
    // An end past 2^32 is a 32-bit end below the begin.
    const uint64_t end = uint64_t(begin) + size;
    if (end > UINT32_MAX) [[unlikely]]
        StopOnBackwardRange(begin, end);
    assert(begin >= kArenaBegin && end <= m_committedEnd);
    std::memset(m_shadow + begin / kGranule, 0, size / kGranule);
    if (size % kGranule) m_shadow[(begin + size) / kGranule] = uint8_t(size % kGranule);
}

bool CScriptMemory::AllAddressable(uint32_t begin, uint32_t end) const {
    for (uint32_t g = begin / kGranule; g <= (end - 1) / kGranule; ++g) {
        const uint8_t s = m_shadow[g];
        if (s == 0) continue;
        if (s >= kGranule) return false;
        const uint32_t touched = std::min<uint64_t>(end, uint64_t(g) * kGranule + kGranule) -
                                 g * kGranule;  // bytes of this granule up to the last touched
        if (touched > s) return false;
    }
    return true;
}

bool CScriptMemory::CheckSlow(uint32_t address, uint32_t size, ScriptAccess access,
                              const CExpression* node) {
    return CheckRange(ScriptAddr{address}, size, access, node);
}

bool CScriptMemory::CheckRange(ScriptAddr address, uint64_t size, ScriptAccess access,
                               const CExpression* node) {
    if (size == 0) return true;
    const uint32_t a = ToOffset(address);
    const uint64_t end = uint64_t(a) + size;
    const uint32_t shownSize = uint32_t(std::min<uint64_t>(size, UINT32_MAX));
    if (a < kArenaBegin) RaiseScriptFault(ScriptFaultKind::NullPointer, a, shownSize, node);
    if (end <= kArenaEnd) {
        if (end <= m_committedEnd && AllAddressable(a, uint32_t(end))) return true;
        ReportSoftFault(a, size, access, node);
        return false;
    }
    if (a >= kHandleBegin && a < kHandleEnd) {
        RaiseScriptFault(ScriptFaultKind::HandleAsData, a, shownSize, node);
    }
    RaiseScriptFault(ScriptFaultKind::BadAddress, a, shownSize, node);
}

void CScriptMemory::ReadBytes(ScriptAddr address, void* out, uint32_t size,
                              const CExpression* node) {
    if (CheckRange(address, size, ScriptAccess::Read, node)) {
        std::memcpy(out, m_base + ToOffset(address), size);
    } else {
        std::memset(out, 0, size);
    }
}

void CScriptMemory::WriteBytes(ScriptAddr address, const void* data, uint32_t size,
                               const CExpression* node) {
    if (CheckRange(address, size, ScriptAccess::Write, node)) {
        std::memcpy(m_base + ToOffset(address), data, size);
    }
}

void CScriptMemory::WriteUnchecked(ScriptAddr address, const void* data, uint32_t size) {
    std::memcpy(m_base + ToOffset(address), data, size);
}

bool CScriptMemory::LongTextEndsAt(uint32_t begin, uint32_t length) const {
    const uint32_t last = (begin + length) / kGranule;
    uint32_t g = begin / kGranule;
    for (; g + 8 <= last; g += 8) {
        uint64_t run;
        std::memcpy(&run, m_shadow + g, sizeof run);
        if (run != 0) return false;
    }
    for (; g < last; ++g) {
        if (m_shadow[g] != 0) return false;
    }
    const uint8_t s = m_shadow[last];
    if (s != 0 && (s >= kGranule || (begin + length) % kGranule >= s)) return false;
    const char* bytes = reinterpret_cast<const char*>(m_base + begin);
    return bytes[length] == 0 && std::memchr(bytes, 0, length) == nullptr;
}

bool CScriptMemory::SearchText(uint64_t begin, uint32_t& length) const {
    length = 0;
    if (begin < kArenaBegin) return false;
    // Whole granules are searched a run at a time: a short text takes one search.
    constexpr uint64_t kRunGranules = 32;
    uint64_t p = begin;
    while (p < m_committedEnd) {
        const uint64_t granuleStart = p & ~uint64_t{kGranule - 1};
        const uint8_t s = m_shadow[p / kGranule];
        uint64_t limit = s == 0         ? granuleStart + kGranule
                         : s < kGranule ? granuleStart + s
                                        : granuleStart;
        if (p >= limit) break;
        if (s == 0) {
            const uint64_t runEnd =
                std::min<uint64_t>(m_committedEnd, granuleStart + kRunGranules * kGranule);
            while (limit < runEnd && m_shadow[limit / kGranule] == 0) limit += kGranule;
        }
        const char* bytes = reinterpret_cast<const char*>(m_base + p);
        if (const void* nul = std::memchr(bytes, 0, size_t(limit - p))) {
            length = uint32_t(static_cast<const char*>(nul) - bytes + (p - begin));
            return true;
        }
        p = limit;
        if (s != 0) break;  // the rest of a partial granule is not addressable
    }
    length = uint32_t(p - begin);
    return false;
}

uint32_t CScriptMemory::AllocateBlock(uint32_t size, BlockTag tag) {
    if (!m_base && !Reserve()) return 0;
    if (size <= kSmallClassLinear) return AllocateSmall(size, tag);
    const uint64_t capacity = CapacityFor(size);
    uint64_t total = kBlockHeader + capacity;
    if (total > kArenaEnd - kArenaBegin) return 0;

    Books& books = TheBooks();
    uint32_t start = 0;
    bool pristine = false;  // above the old top: never written since the arena was zeroed
    if (size <= kSmallBlockLimit) {
        std::vector<uint32_t>& list = books.smallFree[SmallClassOf(capacity)];
        if (!list.empty()) {
            start = list.back();
            list.pop_back();
        }
    } else {
        for (auto it = books.largeFree.begin(); it != books.largeFree.end(); ++it) {
            if (it->second < total) continue;
            start = it->first;
            const uint32_t rest = it->second - uint32_t(total);
            books.largeFree.erase(it);
            if (rest >= kMinLargeSplit) {
                books.largeFree.emplace(start + uint32_t(total), rest);
            } else {
                total += rest;
            }
            break;
        }
    }
    if (start == 0) {
        const uint64_t end = uint64_t(m_top) + total;
        if (end > kArenaEnd || !CommitTo(end)) return 0;
        start = m_top;
        m_top = uint32_t(end);
        pristine = true;
    }

    const uint32_t user = start + kBlockHeader;
    const uint32_t blockEnd = start + uint32_t(total);
    Poison(start, user, kShadowHeader);
    Unpoison(user, size);
    Poison(user + uint32_t(RoundUp8(size)), blockEnd, kShadowRedZone);
    if (!pristine) std::memset(m_base + user, 0, size);
    books.live.Insert(user, LiveBlock{uint32_t(total), size, tag});
    return user;
}

uint32_t CScriptMemory::AllocateSmall(uint32_t size, BlockTag tag) {
    const uint32_t capacity = uint32_t(CapacityFor(size));
    const uint32_t total = kBlockHeader + capacity;
    Books& books = TheBooks();
    std::vector<uint32_t>& list = books.smallFree[SmallClassOf(capacity)];
    const bool pristine = list.empty();  // then from the top: zero since the arena was
    uint32_t start;
    if (pristine) {
        const uint64_t end = uint64_t(m_top) + total;
        if (end > kArenaEnd || !CommitTo(end)) return 0;
        start = m_top;
        m_top = uint32_t(end);
    } else {
        start = list.back();
        list.pop_back();
    }
    const uint32_t user = start + kBlockHeader;
    MarkSmallBlock(start, size, capacity);
    if (!pristine) ZeroSmall(m_base + user, uint32_t(RoundUp8(size)));
    books.live.Insert(user, LiveBlock{total, size, tag});
    return user;
}

void CScriptMemory::MarkSmallBlock(uint32_t start, uint32_t size, uint32_t capacity) {
    uint8_t* shadow = m_shadow + start / kGranule;
    constexpr uint16_t kHeader = 0x0101 * kShadowHeader;
    static_assert(kBlockHeader == 2 * kGranule);
    std::memcpy(shadow, &kHeader, sizeof kHeader);
    WriteShadow(shadow + 2, capacity / kGranule,
                [size](uint32_t from) { return AreaShadow(size, from); });
}

void CScriptMemory::PoisonSmall(uint32_t begin, uint32_t end, uint8_t kind) {
    const uint64_t word = 0x0101010101010101ull * kind;
    WriteShadow(m_shadow + begin / kGranule, (end - begin) / kGranule,
                [word](uint32_t) { return word; });
}

void CScriptMemory::MarkAddressable(ScriptAddr address, uint32_t size) {
    const uint32_t a = ToOffset(address);
    Unpoison(a, size);
    std::memset(m_base + a, 0, size);
}

void CScriptMemory::MarkPoisoned(ScriptAddr address, uint32_t size) {
    const uint32_t a = ToOffset(address);
    Poison(a, a + uint32_t(RoundUp8(size)), kShadowRedZone);
}

ScriptAddr CScriptMemory::TryAllocate(uint32_t size, BlockTag tag) {
    return ScriptAddr{AllocateBlock(size, tag)};
}

ScriptAddr CScriptMemory::Allocate(uint32_t size, BlockTag tag) {
    const uint32_t user = AllocateBlock(size, tag);
    if (user == 0) RaiseScriptFault(ScriptFaultKind::OutOfMemory, 0, size, nullptr);
    return ScriptAddr{user};
}

bool CScriptMemory::IsBlockStart(ScriptAddr address, BlockTag tag) const {
    if (!m_books) return false;
    const LiveBlock* found = m_books->live.Find(ToOffset(address));
    return found != nullptr && found->tag == tag;
}

int64_t CScriptMemory::BlockSize(ScriptAddr address) const {
    if (!m_books) return -1;
    const LiveBlock* found = m_books->live.Find(ToOffset(address));
    return found == nullptr ? -1 : int64_t(found->size);
}

bool CScriptMemory::Free(ScriptAddr address, BlockTag tag) {
    if (!m_books) return false;
    Books& books = *m_books;
    const uint32_t user = ToOffset(address);
    LiveBlock found;
    if (!books.live.Take(user, tag, found)) return false;
    const FreedBlock block{user - kBlockHeader, found.total};
    if (found.total - kBlockHeader <= kSmallClassLinear) {
        PoisonSmall(user, block.start + block.total, kShadowFreed);
    } else {
        Poison(user, block.start + block.total, kShadowFreed);
    }
    // Freed blocks wait in a queue before reuse, so a dangling pointer keeps reading zeros
    // instead of another block's data for as long as the queue allows.
    books.quarantine.push_back(block);
    books.quarantineBytes += block.total;
    while (books.quarantineBytes > kQuarantineLimit) {
        const FreedBlock oldest = books.quarantine.front();
        books.quarantine.pop_front();
        books.quarantineBytes -= oldest.total;
        Release(oldest);
    }
    return true;
}

void CScriptMemory::Release(const FreedBlock& block) {
    std::map<uint32_t, uint32_t>& largeFree = m_books->largeFree;
    const uint64_t capacity = block.total - kBlockHeader;
    if (capacity <= kSmallBlockLimit) {
        m_books->smallFree[SmallClassOf(capacity)].push_back(block.start);
        // Its class's next block is this one: it has waited through the whole quarantine,
        // so its bytes and shadow are fetched now rather than when it is handed out.
        const uint32_t user = block.start + kBlockHeader;
        __builtin_prefetch(m_base + user, 1);
        __builtin_prefetch(m_base + block.start + block.total - 1, 1);
        __builtin_prefetch(m_shadow + block.start / kGranule, 1);
        return;
    }
    uint32_t start = block.start;
    uint32_t total = block.total;
    auto next = largeFree.lower_bound(start);
    if (next != largeFree.end() && next->first == start + total) {
        total += next->second;
        next = largeFree.erase(next);
    }
    if (next != largeFree.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            start = prev->first;
            total += prev->second;
            largeFree.erase(prev);
        }
    }
    largeFree.emplace(start, total);
}

void CScriptMemory::ReportSoftFault(uint32_t address, uint64_t size, ScriptAccess access,
                                    const CExpression* node) {
    ++m_softFaults;
    Books& books = TheBooks();
    if (books.reportsCut || books.reportedNodes.count(node)) return;
    if (books.reportedNodes.size() >= kSoftReportLimit) {
        std::fprintf(stderr, "script: further faulting nodes are not reported\n");
        books.reportsCut = true;
        return;
    }
    books.reportedNodes.insert(node);
    std::fprintf(stderr,
                 "script: %s of %llu bytes at %08X touches no live block (read as 0, write "
                 "dropped), node %p\n",
                 AccessName(access), static_cast<unsigned long long>(size), address,
                 static_cast<const void*>(node));
}
