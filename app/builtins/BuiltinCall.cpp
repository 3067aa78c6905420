// Argument, result and out-pointer access of the built-in handlers.
#include "app/builtins/BuiltinCall.h"

#include "script/runtime/CallFrame.h"
#include "script/runtime/HandleTable.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"
#include "world/model/Chara.h"

namespace {

// The null test comes first because the bound is read through the frame. With three parameters,
// indices 0 to 2 pass, while -1 and 3 fail.
bool HasArg(int i) {
    return g_currentFrame != nullptr && i >= 0 && i < g_currentFrame->function->parameterCount;
}

// Having no frame and having no result cell both come out as the null address, so writers need
// just one test.
ScriptAddr ResultCell() {
    return g_currentFrame != nullptr ? g_currentFrame->result : kNullScriptAddr;
}

template <class T>
T ReadArg(int i) {
    if (!HasArg(i)) return T{};
    return g_scriptMemory.LoadUnchecked<T>(g_currentFrame->LocalCell(i));
}

template <class T>
void WriteResult(T value) {
    // This test must come before the store, which does no checking of its own.
    const ScriptAddr result = ResultCell();
    if (result == kNullScriptAddr) return;
    g_scriptMemory.StoreUnchecked<T>(result, value);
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
// Strings go through StringCell instead of ReadArg; a missing argument leaves the text empty.
CString ArgString(int i) {
    CString text;
    if (HasArg(i)) StringCell::Load(g_currentFrame->LocalCell(i), text);
    return text;
}
// A missing argument reads as handle 0 and so ends as null, like a stale handle.
CChara* ArgChara(int i) {
    return g_handleTable.Resolve<CChara>(ToOffset(ArgPointer(i)), kCharaHandleType);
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
    const ScriptAddr result = ResultCell();
    if (result != kNullScriptAddr) StringCell::Store(result, value);
}

// No character still writes 0, so the result cell never keeps an earlier value.
void SetResultChara(const CChara* chara) {
    SetResultPointer(ScriptAddr{chara != nullptr ? chara->handle : 0});
}

// Unlike the frame's own cells, this address comes from the script, hence Store and not
// StoreUnchecked.
void StoreOutInt(ScriptAddr target, int32_t value) {
    if (target != kNullScriptAddr) g_scriptMemory.Store<int32_t>(target, value);
}
void StoreOutDouble(ScriptAddr target, double value) {
    if (target != kNullScriptAddr) g_scriptMemory.Store<double>(target, value);
}
void StoreOutString(ScriptAddr target, const CString& value) {
    if (target != kNullScriptAddr) StringCell::Store(target, value);
}
