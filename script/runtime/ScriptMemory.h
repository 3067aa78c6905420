// CScriptMemory: the script arena, its shadow of addressable bytes, checked access and allocation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/ScriptAddress.h"
#include "script/runtime/ScriptFault.h"

// Who asked for a block; the codec frees only TEXT blocks, the free built-in only MALLOC ones.
enum class BlockTag : uint8_t { STATIC, FRAME, RESULT, TEXT, MALLOC, ARRAY_TABLE, ARRAY_DATA };

enum class ScriptAccess : uint8_t { Read, Write };

// Script address A is host address base + A. The map of the 32-bit space:
//   0x00000000-0x0000FFFF  null region, hard fault
//   0x00010000-0x3FFFFFFF  arena; bytes of no live block are a soft fault (read 0, drop write)
//   0x40000000-0x6FFFFFFF  outside the arena, hard fault
//   0x70000000-0x7FFFFFFF  handles, hard fault ("handle used as data")
//   0x80000000 and up      hard fault
// One shadow byte per 8-byte granule says which of its bytes scripts may touch.
class CScriptMemory {
public:
    static constexpr uint32_t kArenaBegin = 0x00010000;  // below: never handed out (null region)
    static constexpr uint32_t kArenaEnd = 0x40000000;    // 1 GiB of reservation
    static constexpr uint32_t kHandleBegin = 0x70000000;
    static constexpr uint32_t kHandleEnd = 0x80000000;
    static constexpr uint32_t kGranule = 8;
    static constexpr uint32_t kShadowSize = kArenaEnd / kGranule;  // 128 MiB
    static constexpr uint32_t kCommitStep = 1u << 20;   // commit as the top grows, 1 MiB a time
    static constexpr uint32_t kBlockHeader = 16;        // poisoned gap in front of every block
    static constexpr uint32_t kSmallBlockLimit = 4096;  // up to here: size classes
    static constexpr uint32_t kQuarantineLimit = 16u << 20;  // freed bytes held back from reuse
    static constexpr uint32_t kSoftReportLimit = 64;   // distinct faulting nodes named on stderr
    static constexpr uint32_t kSmallLayout = 16;       // granules MarkLayout lays one by one
    static constexpr uint32_t kSmallLayoutBytes = 64;  // what MarkSmallLayout lays at once

    // Shadow values: 0 all eight bytes addressable, 1-7 the first k, else a poison kind.
    static constexpr uint8_t kShadowRedZone = 0xF1;
    static constexpr uint8_t kShadowHeader = 0xF2;
    static constexpr uint8_t kShadowFreed = 0xF3;
    static constexpr uint8_t kShadowNever = 0xF4;  // never allocated

    // Constant-initialised and never destroyed, so that code running at any point of start-up
    // or exit may still use it.
    constexpr CScriptMemory() = default;
    CScriptMemory(const CScriptMemory&) = delete;
    CScriptMemory& operator=(const CScriptMemory&) = delete;

    // Checked access for every address that comes from a script value: the map's answer, the
    // bytes little-endian and unaligned. Hard faults throw CScriptFaultHandler; soft ones read
    // zeros or drop the store.
    template <class T>
    T Load(ScriptAddr address, const CExpression* node = nullptr);
    template <class T>
    void Store(ScriptAddr address, T value, const CExpression* node = nullptr);

    // For cells the engine made itself (variables, parameters, results): no check.
    template <class T>
    T LoadUnchecked(ScriptAddr address) const;
    template <class T>
    void StoreUnchecked(ScriptAddr address, T value);

    // True when every byte of [address, address + size) is addressable; false after counting
    // a soft fault; throws for a hard one. A size of 0 touches nothing and answers true.
    bool CheckRange(ScriptAddr address, uint64_t size, ScriptAccess access,
                    const CExpression* node = nullptr);
    // Checked block copies: a soft fault reads all zeros or writes nothing.
    void ReadBytes(ScriptAddr address, void* out, uint32_t size, const CExpression* node = nullptr);
    void WriteBytes(ScriptAddr address, const void* data, uint32_t size,
                    const CExpression* node = nullptr);
    // The CheckRange of an access of at most one granule's size, its common case inline.
    bool CheckSmall(ScriptAddr address, uint32_t size, ScriptAccess access,
                    const CExpression* node = nullptr) {
        const uint32_t a = ToOffset(address);
        return IsFast(a, size) || CheckSlow(a, size, access, node);
    }
    // The text at `address`, in place: `length` becomes the count of bytes up to its NUL
    // (not included). Answers false when a byte that is not addressable ends the text first,
    // `length` then counting the addressable bytes before it; nothing is counted or raised.
    // `hint` is the length to try first (a cell's stored length, so not trusted): it is taken
    // only when the bytes up to it are addressable and the byte at it is the first NUL.
    bool FindText(ScriptAddr address, uint32_t hint, uint32_t& length) const {
        const uint64_t begin = ToOffset(address);
        if (begin >= kArenaBegin && begin + hint < m_committedEnd &&
            TextEndsAt(uint32_t(begin), hint)) {
            length = hint;
            return true;
        }
        return SearchText(begin, length);
    }
    // Copies `size` bytes into a block the caller owns (no check).
    void WriteUnchecked(ScriptAddr address, const void* data, uint32_t size);

    // For blocks the engine lays out itself (statics, the frame stack): make the 8-aligned
    // range [address, address + size) of a live block addressable and zero, or poisoned, so
    // that the gaps between its cells and its unused parts read as no live block.
    void MarkAddressable(ScriptAddr address, uint32_t size);
    void MarkPoisoned(ScriptAddr address, uint32_t size);
    // The same for a whole laid-out region at once: `shadow` holds one byte per granule as
    // the calls above would leave it; the region's bytes become zero.
    void MarkLayout(ScriptAddr address, const uint8_t* shadow, uint32_t granules) {
        const uint32_t a = ToOffset(address);
        if (granules <= kSmallLayout) {
            // Most frames hold a few cells: byte by byte beats a library call.
            for (uint32_t g = 0; g < granules; ++g) {
                m_shadow[a / kGranule + g] = shadow[g];
                const uint64_t zero = 0;
                std::memcpy(m_base + a + g * kGranule, &zero, kGranule);
            }
            return;
        }
        std::memcpy(m_shadow + a / kGranule, shadow, granules);
        std::memset(m_base + a, 0, size_t(granules) * kGranule);
    }
    // MarkLayout of a region of at most eight granules whose shadow is `shadow`, padded to
    // eight granules with kShadowRedZone: the caller guarantees that the padding covers
    // bytes of its own that are poisoned already, so that whole words may be written.
    void MarkSmallLayout(ScriptAddr address, uint64_t shadow) {
        const uint32_t a = ToOffset(address);
        std::memcpy(m_shadow + a / kGranule, &shadow, sizeof shadow);
        std::memset(m_base + a, 0, kSmallLayoutBytes);
    }
    void PoisonSmallLayout(ScriptAddr address) {
        const uint64_t poison = 0x0101010101010101ull * kShadowRedZone;
        std::memcpy(m_shadow + ToOffset(address) / kGranule, &poison, sizeof poison);
    }
    // Poisons such a region again (MarkPoisoned of its whole size).
    void PoisonLayout(ScriptAddr address, uint32_t granules) {
        uint8_t* shadow = m_shadow + ToOffset(address) / kGranule;
        if (granules <= kSmallLayout) {
            for (uint32_t g = 0; g < granules; ++g) shadow[g] = kShadowRedZone;
        } else {
            std::memset(shadow, kShadowRedZone, granules);
        }
    }

    // A zero-filled, 8-aligned block; size 0 gives a unique address with no addressable byte.
    // Allocate raises a hard fault when the arena cannot give it; TryAllocate answers 0.
    ScriptAddr Allocate(uint32_t size, BlockTag tag);
    ScriptAddr TryAllocate(uint32_t size, BlockTag tag);
    // Frees the live block that starts at `address` and carries `tag`; anything else is left
    // alone and answers false.
    bool Free(ScriptAddr address, BlockTag tag);
    // True when a live block with this tag starts at `address`.
    bool IsBlockStart(ScriptAddr address, BlockTag tag) const;
    // The requested size of the live block that starts at `address`, or -1.
    int64_t BlockSize(ScriptAddr address) const;

    // Counts a soft fault and names its node on stderr, once per node (rate-limited).
    void ReportSoftFault(uint32_t address, uint64_t size, ScriptAccess access,
                         const CExpression* node);
    uint64_t SoftFaultCount() const { return m_softFaults; }

    uint32_t CommittedEnd() const { return m_committedEnd; }
    // Host address of script address 0: the flat form reaches the engine's own cells
    // (frames, variables) from it, as LoadUnchecked and StoreUnchecked do.
    uint8_t* HostBase() const { return m_base; }
    uint32_t Top() const { return m_top; }

    // Drops every block and starts again from an empty arena (a fresh game, a test).
    void Reset();

private:
    struct FreedBlock {
        uint32_t start;  // header start
        uint32_t total;
    };
    struct Books;  // the allocator's lists, made on first use and kept for the process

    uint8_t* m_base = nullptr;    // reservation of kArenaEnd bytes
    uint8_t* m_shadow = nullptr;  // reservation of kShadowSize bytes
    uint32_t m_committedEnd = kArenaBegin;
    uint32_t m_top = kArenaBegin;  // bytes from here on were never handed out since Reset
    uint64_t m_softFaults = 0;
    Books* m_books = nullptr;

    Books& TheBooks();
    bool Reserve();
    bool CommitTo(uint64_t end);
    uint32_t AllocateBlock(uint32_t size, BlockTag tag);  // user address, or 0
    uint32_t AllocateSmall(uint32_t size, BlockTag tag);
    void Release(const FreedBlock& block);
    void MarkSmallBlock(uint32_t start, uint32_t size, uint32_t total);
    void PoisonSmall(uint32_t begin, uint32_t end, uint8_t kind);
    bool SearchText(uint64_t begin, uint32_t& length) const;
    bool LongTextEndsAt(uint32_t begin, uint32_t length) const;

    // True when the bytes [begin, begin + length] are addressable (the caller keeps them
    // below the committed end), the last of them is NUL and no other is. Short texts, the
    // common ones, are checked a word at a time without a library call.
    bool TextEndsAt(uint32_t begin, uint32_t length) const {
        constexpr uint32_t kShortText = 64;
        if (length >= kShortText) return LongTextEndsAt(begin, length);
        const uint32_t end = begin + length;
        for (uint32_t g = begin / kGranule; g < end / kGranule; ++g) {
            if (m_shadow[g] != 0) return false;
        }
        const uint8_t s = m_shadow[end / kGranule];
        if (s != 0 && (s >= kGranule || end % kGranule >= s)) return false;
        const uint8_t* bytes = m_base + begin;
        if (bytes[length] != 0) return false;
        if (length < 8) {
            for (uint32_t i = 0; i < length; ++i) {
                if (bytes[i] == 0) return false;
            }
            return true;
        }
        // Words inside the text only, the last one overlapping the one before it.
        constexpr uint64_t kLow = 0x0101010101010101ull;
        constexpr uint64_t kHigh = 0x8080808080808080ull;
        for (uint32_t i = 0;; i += 8) {
            const uint32_t at = std::min(i, length - 8);
            uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            if (((word - kLow) & ~word & kHigh) != 0) return false;  // a zero byte
            if (at == length - 8) return true;
        }
    }
    void Poison(uint32_t begin, uint32_t end, uint8_t kind);
    void Unpoison(uint32_t begin, uint32_t size);
    bool AllAddressable(uint32_t begin, uint32_t end) const;
    [[gnu::cold]] bool CheckSlow(uint32_t address, uint32_t size, ScriptAccess access,
                                 const CExpression* node);

    // An access of at most one granule's size touches one or two granules: the last one
    // must be addressable up to the access's end (0: whole, 1-7: its first bytes), and a
    // first one before it whole.
    bool IsFast(uint32_t a, uint32_t size) const {
        const uint64_t end = uint64_t(a) + size;
        if (a < kArenaBegin || end > m_committedEnd) return false;
        const uint32_t first = a / kGranule;
        const uint32_t last = uint32_t((end - 1) / kGranule);
        const uint8_t s = m_shadow[last];
        const bool lastOk = s == 0 || (s < kGranule && uint32_t((end - 1) % kGranule) < s);
        return lastOk && (first == last || m_shadow[first] == 0);
    }
};

extern CScriptMemory g_scriptMemory;

template <class T>
inline T CScriptMemory::Load(ScriptAddr address, const CExpression* node) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kGranule);
    const uint32_t a = ToOffset(address);
    T value{};
    if (IsFast(a, sizeof(T)) || CheckSlow(a, sizeof(T), ScriptAccess::Read, node)) {
        std::memcpy(&value, m_base + a, sizeof(T));
    }
    return value;
}

template <class T>
inline void CScriptMemory::Store(ScriptAddr address, T value, const CExpression* node) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kGranule);
    const uint32_t a = ToOffset(address);
    if (IsFast(a, sizeof(T)) || CheckSlow(a, sizeof(T), ScriptAccess::Write, node)) {
        std::memcpy(m_base + a, &value, sizeof(T));
    }
}

template <class T>
inline T CScriptMemory::LoadUnchecked(ScriptAddr address) const {
    T value;
    std::memcpy(&value, m_base + ToOffset(address), sizeof(T));
    return value;
}

template <class T>
inline void CScriptMemory::StoreUnchecked(ScriptAddr address, T value) {
    std::memcpy(m_base + ToOffset(address), &value, sizeof(T));
}
