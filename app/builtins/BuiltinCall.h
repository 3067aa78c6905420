// The one way a built-in handler reaches its cells: typed argument reads, the result write and
// out-pointer writes, over the script memory layer.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "platform/ScriptAddress.h"

// The cells of the running built-in call: one engine-made cell per parameter, in declaration
// order, and the result cell (0 when the caller takes no result). The engine's call of a
// native handler fills this in around the handler.
struct BuiltinCallCells {
    const ScriptAddr* args = nullptr;
    int count = 0;
    ScriptAddr result = kNullScriptAddr;
};
extern BuiltinCallCells g_builtinCall;

int32_t ArgInt(int i);
float ArgFloat(int i);
double ArgDouble(int i);
ScriptAddr ArgPointer(int i);
CString ArgString(int i);

// The result, written only when the caller takes one.
void SetResultInt(int32_t value);
void SetResultFloat(float value);
void SetResultDouble(double value);
void SetResultPointer(ScriptAddr value);
void SetResultString(const CString& value);

// Out-pointers: a null pointer is skipped; any other address takes the checked path, so a wild
// pointer faults as a script's own store would.
void StoreOutInt(ScriptAddr target, int32_t value);
void StoreOutDouble(ScriptAddr target, double value);
void StoreOutString(ScriptAddr target, const CString& value);
