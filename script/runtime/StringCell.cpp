// The string-cell codec over the script arena.
#include "script/runtime/StringCell.h"

#include <string>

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

void Load(ScriptAddr cell, CString& out, const CExpression* node) {
    uint32_t text = 0;
    if (g_scriptMemory.CheckRange(cell, kCellSize, ScriptAccess::Read, node)) {
        text = g_scriptMemory.LoadUnchecked<uint32_t>(cell);
    }
    if (text == 0) {
        out.Assign("");
        return;
    }
    // One work buffer for every load: the engine runs on one thread.
    static std::string bytes;
    bytes.clear();
    if (!g_scriptMemory.ReadText(ScriptAddr{text}, bytes)) {
        g_scriptMemory.ReportSoftFault(text + uint32_t(bytes.size()), 1, ScriptAccess::Read, node);
    }
    out.Assign(bytes.c_str());
}

void Store(ScriptAddr cell, const CString& value, const CExpression* node) {
    if (!g_scriptMemory.CheckRange(cell, kCellSize, ScriptAccess::Write, node)) return;
    const uint32_t old = g_scriptMemory.LoadUnchecked<uint32_t>(cell);
    const ScriptAddr text = NewText(value.text, value.length);
    g_scriptMemory.StoreUnchecked<uint32_t>(cell, ToOffset(text));
    g_scriptMemory.StoreUnchecked<int32_t>(LengthField(cell), value.length);
    DestroyText(old);
}

}  // namespace StringCell
