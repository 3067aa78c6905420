// Handlers of malloc, free, AllocArray2D, FreeArray2D, AllocArray3D and FreeArray3D on the
// checked script heap.
#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "app/builtins/BuiltinCall.h"
#include "app/builtins/GeneralBuiltins.h"
#include "script/runtime/ScriptMemory.h"

namespace {

// A script pointer is 4 bytes: the size of one table entry.
constexpr uint64_t kEntrySize = 4;
// Refused frees named on stderr before the rest go unreported: a script that frees wrongly
// in a loop must not flood the output.
constexpr int kFreeReportLimit = 64;

// What an array helper made, kept under its (top) table's address: the free helpers free
// these blocks, never the addresses a script may since have written into the tables.
struct ArrayRecord {
    int dimensions = 0;
    ScriptAddr middle = kNullScriptAddr;  // 3D only
    ScriptAddr data = kNullScriptAddr;
};

// Keyed by table address. A key is trusted only while a live ARRAY_TABLE block starts there;
// every such block is made below, which replaces the record of its address, so a record left
// behind by an arena reset can never be taken for a newer table's.
std::unordered_map<uint32_t, ArrayRecord>& Records() {
    static auto* records = new std::unordered_map<uint32_t, ArrayRecord>;
    return *records;
}

void ReportRefusedFree(const char* name, ScriptAddr p) {
    static int reported = 0;
    if (reported > kFreeReportLimit) return;
    if (++reported > kFreeReportLimit) {
        std::fprintf(stderr, "script: further refused frees are not reported\n");
        return;
    }
    std::fprintf(stderr, "script: %s of %08X: not a live block of its allocator (ignored)\n", name,
                 ToOffset(p));
}

// a x b, saturating: a product that passes 64 bits passes every arena too.
uint64_t SizeProduct(uint64_t a, uint64_t b) {
    if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
    return a * b;
}

// A block of `size` bytes, 0 when the size does not fit the 32-bit space or the arena.
ScriptAddr TryBlock(uint64_t size, BlockTag tag) {
    if (size > UINT32_MAX) return kNullScriptAddr;
    return g_scriptMemory.TryAllocate(static_cast<uint32_t>(size), tag);
}

void FillTable(ScriptAddr table, uint64_t count, ScriptAddr target, uint64_t stride) {
    for (uint64_t i = 0; i < count; ++i) {
        const ScriptAddr entry{ToOffset(table) + static_cast<uint32_t>(i * kEntrySize)};
        g_scriptMemory.StoreUnchecked<uint32_t>(
            entry, ToOffset(target) + static_cast<uint32_t>(i * stride));
    }
}

// The array record of `p` when p is a live table made with that many dimensions.
const ArrayRecord* FindArray(ScriptAddr p, int dimensions) {
    if (!g_scriptMemory.IsBlockStart(p, BlockTag::ARRAY_TABLE)) return nullptr;
    const auto found = Records().find(ToOffset(p));
    if (found == Records().end() || found->second.dimensions != dimensions) return nullptr;
    return &found->second;
}

void FreeArray(const char* name, int dimensions) {
    const ScriptAddr p = ArgPointer(0);
    if (p == kNullScriptAddr) return;  // as free(NULL)
    const ArrayRecord* record = FindArray(p, dimensions);
    if (record == nullptr) {
        ReportRefusedFree(name, p);
        return;
    }
    g_scriptMemory.Free(record->data, BlockTag::ARRAY_DATA);
    if (dimensions == 3) g_scriptMemory.Free(record->middle, BlockTag::ARRAY_TABLE);
    Records().erase(ToOffset(p));
    g_scriptMemory.Free(p, BlockTag::ARRAY_TABLE);
}

}  // namespace

void MallocHandler() {
    const int32_t size = ArgInt(0);
    // Fresh blocks read 0; size 0 gives a unique address with no byte to touch.
    SetResultPointer(size < 0 ? kNullScriptAddr
                              : g_scriptMemory.TryAllocate(uint32_t(size), BlockTag::MALLOC));
}

void FreeHandler() {
    const ScriptAddr p = ArgPointer(0);
    if (p == kNullScriptAddr) return;
    if (!g_scriptMemory.Free(p, BlockTag::MALLOC)) ReportRefusedFree("free", p);
}

void AllocArray2DHandler() {
    const int64_t n1 = ArgInt(0), n2 = ArgInt(1), size = ArgInt(2);
    if (n1 < 0 || n2 < 0 || size < 0) {
        SetResultPointer(kNullScriptAddr);
        return;
    }
    const uint64_t row = SizeProduct(uint64_t(n2), uint64_t(size));
    const ScriptAddr table = TryBlock(uint64_t(n1) * kEntrySize, BlockTag::ARRAY_TABLE);
    const ScriptAddr data = table != kNullScriptAddr
                                ? TryBlock(SizeProduct(uint64_t(n1), row), BlockTag::ARRAY_DATA)
                                : kNullScriptAddr;
    if (data == kNullScriptAddr) {
        if (table != kNullScriptAddr) g_scriptMemory.Free(table, BlockTag::ARRAY_TABLE);
        SetResultPointer(kNullScriptAddr);
        return;
    }
    FillTable(table, uint64_t(n1), data, row);
    Records()[ToOffset(table)] = ArrayRecord{2, kNullScriptAddr, data};
    SetResultPointer(table);
}

void FreeArray2DHandler() {
    FreeArray("FreeArray2D", 2);
}

void AllocArray3DHandler() {
    const int64_t n1 = ArgInt(0), n2 = ArgInt(1), n3 = ArgInt(2), size = ArgInt(3);
    if (n1 < 0 || n2 < 0 || n3 < 0 || size < 0) {
        SetResultPointer(kNullScriptAddr);
        return;
    }
    const uint64_t rows = SizeProduct(uint64_t(n1), uint64_t(n2));  // middle entries
    const uint64_t row = SizeProduct(uint64_t(n3), uint64_t(size));
    ScriptAddr top = TryBlock(uint64_t(n1) * kEntrySize, BlockTag::ARRAY_TABLE);
    ScriptAddr middle = kNullScriptAddr;
    ScriptAddr data = kNullScriptAddr;
    if (top != kNullScriptAddr)
        middle = TryBlock(SizeProduct(rows, kEntrySize), BlockTag::ARRAY_TABLE);
    if (middle != kNullScriptAddr) data = TryBlock(SizeProduct(rows, row), BlockTag::ARRAY_DATA);
    if (data == kNullScriptAddr) {  // nothing stays allocated
        if (middle != kNullScriptAddr) g_scriptMemory.Free(middle, BlockTag::ARRAY_TABLE);
        if (top != kNullScriptAddr) g_scriptMemory.Free(top, BlockTag::ARRAY_TABLE);
        SetResultPointer(kNullScriptAddr);
        return;
    }
    FillTable(top, uint64_t(n1), middle, uint64_t(n2) * kEntrySize);
    FillTable(middle, rows, data, row);
    Records().erase(ToOffset(middle));  // a middle table is never freed as an array of its own
    Records()[ToOffset(top)] = ArrayRecord{3, middle, data};
    SetResultPointer(top);
}

void FreeArray3DHandler() {
    FreeArray("FreeArray3D", 3);
}
