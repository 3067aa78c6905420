// Argument, result and out-pointer access of the built-in handlers.
#include "app/builtins/BuiltinCall.h"

#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"

BuiltinCallCells g_builtinCall;

namespace {

template <class T>
T ReadArg(int i) {
    if (i < 0 || i >= g_builtinCall.count) return T{};
    return g_scriptMemory.LoadUnchecked<T>(g_builtinCall.args[i]);
}

template <class T>
void WriteResult(T value) {
    if (g_builtinCall.result == kNullScriptAddr) return;
    g_scriptMemory.StoreUnchecked<T>(g_builtinCall.result, value);
}

}  // namespace

int32_t ArgInt(int i) {
    return ReadArg<int32_t>(i);
}
float ArgFloat(int i) {
    return ReadArg<float>(i);
}
double ArgDouble(int i) {
    return ReadArg<double>(i);
}
ScriptAddr ArgPointer(int i) {
    return ScriptAddr{ReadArg<uint32_t>(i)};
}
CString ArgString(int i) {
    CString text;
    if (i >= 0 && i < g_builtinCall.count) StringCell::Load(g_builtinCall.args[i], text);
    return text;
}

void SetResultInt(int32_t value) {
    WriteResult(value);
}
void SetResultFloat(float value) {
    WriteResult(value);
}
void SetResultDouble(double value) {
    WriteResult(value);
}
void SetResultPointer(ScriptAddr value) {
    WriteResult(ToOffset(value));
}
void SetResultString(const CString& value) {
    if (g_builtinCall.result != kNullScriptAddr) StringCell::Store(g_builtinCall.result, value);
}

void StoreOutInt(ScriptAddr target, int32_t value) {
    if (target != kNullScriptAddr) g_scriptMemory.Store<int32_t>(target, value);
}
void StoreOutDouble(ScriptAddr target, double value) {
    if (target != kNullScriptAddr) g_scriptMemory.Store<double>(target, value);
}
void StoreOutString(ScriptAddr target, const CString& value) {
    if (target != kNullScriptAddr) StringCell::Store(target, value);
}
