// The one way a built-in handler reaches its cells: typed argument reads, the result write and
// out-pointer writes, over the script memory layer.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "platform/ScriptAddress.h"

class CChara;

// A handler runs in its own call frame (g_currentFrame): argument i is the frame's local cell
// i, engine-made and read unchecked; the result cell is the frame's result, null when the
// caller takes none (a run by name). Reads outside the parameter list answer zero or empty.

int32_t ArgInt(int i);
float ArgFloat(int i);
double ArgDouble(int i);
ScriptAddr ArgPointer(int i);
CString ArgString(int i);
// A `void*` character argument: the live character its handle names, null for 0, a stale
// handle, an address or anything else.
CChara* ArgChara(int i);

// The result, written only when the caller takes one.
void SetResultInt(int32_t value);
void SetResultFloat(float value);
void SetResultDouble(double value);
void SetResultPointer(ScriptAddr value);
void SetResultString(const CString& value);
// The character's handle; 0 for none (or a character the full table gave no handle).
void SetResultChara(const CChara* chara);

// Out-pointers: a null pointer is skipped; any other address takes the checked path, so a wild
// pointer faults as a script's own store would.
void StoreOutInt(ScriptAddr target, int32_t value);
void StoreOutDouble(ScriptAddr target, double value);
void StoreOutString(ScriptAddr target, const CString& value);
