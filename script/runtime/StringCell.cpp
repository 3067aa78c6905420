// The string-cell codec over the script arena.
#include "script/runtime/StringCell.h"

#include <cstring>

#include "script/runtime/ScriptMemory.h"

namespace StringCell {

namespace {

ScriptAddr LengthField(ScriptAddr cell) {
    return ScriptAddr{ToOffset(cell) + kLengthOffset};
}

// A new TEXT block holding `length` bytes and the NUL behind them.
ScriptAddr NewText(const char* text, int32_t length) {
    const ScriptAddr block = g_scriptMemory.Allocate(uint32_t(length) + 1, BlockTag::TEXT);
    g_scriptMemory.WriteUnchecked(block, text, uint32_t(length));  // the NUL is there already
    return block;
}

void DestroyText(uint32_t text) {
    if (text != 0) g_scriptMemory.Free(ScriptAddr{text}, BlockTag::TEXT);
}

}  // namespace

void Init(ScriptAddr cell, const CExpression* node) {
    if (!g_scriptMemory.CheckRange(cell, kCellSize, ScriptAccess::Write, node)) return;
    const ScriptAddr text = NewText("", 0);
    g_scriptMemory.StoreUnchecked<uint32_t>(cell, ToOffset(text));
    g_scriptMemory.StoreUnchecked<int32_t>(LengthField(cell), 0);
}

void Destroy(ScriptAddr cell, const CExpression* node) {
    DestroyText(g_scriptMemory.Load<uint32_t>(cell, node));
}

Text View(ScriptAddr cell, const CExpression* node) {
    uint32_t text = 0;
    int32_t stored = 0;
    if (g_scriptMemory.CheckSmall(cell, kCellSize, ScriptAccess::Read, node)) {
        text = g_scriptMemory.LoadUnchecked<uint32_t>(cell);
        stored = g_scriptMemory.LoadUnchecked<int32_t>(LengthField(cell));
    }
    if (text == 0) return Text{"", 0, true};
    // The stored length is where the search looks first; the search trusts it no further.
    uint32_t length = 0;
    const bool terminated = g_scriptMemory.FindText(ScriptAddr{text}, uint32_t(stored), length);
    if (!terminated) g_scriptMemory.ReportSoftFault(text + length, 1, ScriptAccess::Read, node);
    if (length == 0) return Text{"", 0, true};
    return Text{reinterpret_cast<const char*>(g_scriptMemory.HostBase() + text), length,
                terminated};
}

void Assign(CString& out, const Text& text) {
    // A viewed text has no NUL among its bytes, whether a NUL or a byte that is not
    // addressable ends it.
    out.Assign(text.bytes, int32_t(text.length));
}

void Load(ScriptAddr cell, CString& out, const CExpression* node) {
    Assign(out, View(cell, node));
}

void Store(ScriptAddr cell, const CString& value, const CExpression* node) {
    Store(cell, Text{value.text, uint32_t(value.length), true}, Text{"", 0, true}, node);
}

const char* Store(ScriptAddr cell, const Text& first, const Text& second, const CExpression* node) {
    if (!g_scriptMemory.CheckSmall(cell, kCellSize, ScriptAccess::Write, node)) return nullptr;
    const uint32_t old = g_scriptMemory.LoadUnchecked<uint32_t>(cell);
    const uint32_t length = first.length + second.length;
    const ScriptAddr text = g_scriptMemory.Allocate(length + 1, BlockTag::TEXT);
    // The new block was no live block while the views were taken, so it overlaps neither;
    // the old text goes only once both are copied.
    char* bytes = reinterpret_cast<char*>(g_scriptMemory.HostBase() + ToOffset(text));
    std::memcpy(bytes, first.bytes, first.length);
    std::memcpy(bytes + first.length, second.bytes, second.length);
    g_scriptMemory.StoreUnchecked<uint32_t>(cell, ToOffset(text));
    g_scriptMemory.StoreUnchecked<int32_t>(LengthField(cell), int32_t(length));
    DestroyText(old);
    return bytes;
}

}  // namespace StringCell
