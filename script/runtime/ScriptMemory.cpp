// The script arena: reservation, commit, shadow, the slow path of checked access, the allocator.
#include "script/runtime/ScriptMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>

CScriptMemory g_scriptMemory;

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

// The least remainder worth keeping when a large free chunk is split: room for a header and
// a user area above the small limit; a smaller rest stays with the block as red zone.
constexpr uint32_t kMinLargeSplit =
    CScriptMemory::kBlockHeader + CScriptMemory::kSmallBlockLimit + 8;

const char* AccessName(ScriptAccess access) {
    return access == ScriptAccess::Read ? "read" : "write";
}

}  // namespace

CScriptMemory::~CScriptMemory() {
    if (m_base) munmap(m_base, kArenaEnd);
    if (m_shadow) munmap(m_shadow, kShadowSize);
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
    m_smallFree.assign(kSmallClassCount, {});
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
    m_live.clear();
    m_smallFree.assign(kSmallClassCount, {});
    m_largeFree.clear();
    m_quarantine.clear();
    m_quarantineBytes = 0;
    m_softFaults = 0;
    m_reportedNodes.clear();
    m_reportsCut = false;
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
    std::memset(m_shadow + begin / kGranule, kind, (end - begin) / kGranule);
}

void CScriptMemory::Unpoison(uint32_t begin, uint32_t size) {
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

bool CScriptMemory::ReadText(ScriptAddr address, std::string& out) const {
    uint64_t p = ToOffset(address);
    if (p < kArenaBegin) return false;
    while (p < m_committedEnd) {
        const uint64_t granuleStart = p & ~uint64_t{kGranule - 1};
        const uint8_t s = m_shadow[p / kGranule];
        const uint64_t limit = s == 0         ? granuleStart + kGranule
                               : s < kGranule ? granuleStart + s
                                              : granuleStart;
        if (p >= limit) return false;
        const char* bytes = reinterpret_cast<const char*>(m_base + p);
        const size_t count = size_t(limit - p);
        if (const void* nul = std::memchr(bytes, 0, count)) {
            out.append(bytes, static_cast<const char*>(nul) - bytes);
            return true;
        }
        out.append(bytes, count);
        if (s != 0) return false;  // the rest of a partial granule is not addressable
        p = limit;
    }
    return false;
}

uint32_t CScriptMemory::AllocateBlock(uint32_t size, BlockTag tag) {
    if (!m_base && !Reserve()) return 0;
    const uint64_t capacity = CapacityFor(size);
    uint64_t total = kBlockHeader + capacity;
    if (total > kArenaEnd - kArenaBegin) return 0;

    uint32_t start = 0;
    bool pristine = false;  // above the old top: never written since the arena was zeroed
    if (size <= kSmallBlockLimit) {
        std::vector<uint32_t>& list = m_smallFree[SmallClassOf(capacity)];
        if (!list.empty()) {
            start = list.back();
            list.pop_back();
        }
    } else {
        for (auto it = m_largeFree.begin(); it != m_largeFree.end(); ++it) {
            if (it->second < total) continue;
            start = it->first;
            const uint32_t rest = it->second - uint32_t(total);
            m_largeFree.erase(it);
            if (rest >= kMinLargeSplit) {
                m_largeFree.emplace(start + uint32_t(total), rest);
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
    m_live[user] = Block{uint32_t(total), size, tag};
    return user;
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
    const auto found = m_live.find(ToOffset(address));
    return found != m_live.end() && found->second.tag == tag;
}

int64_t CScriptMemory::BlockSize(ScriptAddr address) const {
    const auto found = m_live.find(ToOffset(address));
    return found == m_live.end() ? -1 : int64_t(found->second.size);
}

bool CScriptMemory::Free(ScriptAddr address, BlockTag tag) {
    const uint32_t user = ToOffset(address);
    const auto found = m_live.find(user);
    if (found == m_live.end() || found->second.tag != tag) return false;
    const FreedBlock block{user - kBlockHeader, found->second.total};
    m_live.erase(found);
    Poison(user, block.start + block.total, kShadowFreed);
    // Freed blocks wait in a queue before reuse, so a dangling pointer keeps reading zeros
    // instead of another block's data for as long as the queue allows.
    m_quarantine.push_back(block);
    m_quarantineBytes += block.total;
    while (m_quarantineBytes > kQuarantineLimit) {
        const FreedBlock oldest = m_quarantine.front();
        m_quarantine.pop_front();
        m_quarantineBytes -= oldest.total;
        Release(oldest);
    }
    return true;
}

void CScriptMemory::Release(const FreedBlock& block) {
    const uint64_t capacity = block.total - kBlockHeader;
    if (capacity <= kSmallBlockLimit) {
        m_smallFree[SmallClassOf(capacity)].push_back(block.start);
        return;
    }
    uint32_t start = block.start;
    uint32_t total = block.total;
    auto next = m_largeFree.lower_bound(start);
    if (next != m_largeFree.end() && next->first == start + total) {
        total += next->second;
        next = m_largeFree.erase(next);
    }
    if (next != m_largeFree.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            start = prev->first;
            total += prev->second;
            m_largeFree.erase(prev);
        }
    }
    m_largeFree.emplace(start, total);
}

void CScriptMemory::ReportSoftFault(uint32_t address, uint64_t size, ScriptAccess access,
                                    const CExpression* node) {
    ++m_softFaults;
    if (m_reportsCut || m_reportedNodes.count(node)) return;
    if (m_reportedNodes.size() >= kSoftReportLimit) {
        std::fprintf(stderr, "script: further faulting nodes are not reported\n");
        m_reportsCut = true;
        return;
    }
    m_reportedNodes.insert(node);
    std::fprintf(stderr,
                 "script: %s of %llu bytes at %08X touches no live block (read as 0, write "
                 "dropped), node %p\n",
                 AccessName(access), static_cast<unsigned long long>(size), address,
                 static_cast<const void*>(node));
}
