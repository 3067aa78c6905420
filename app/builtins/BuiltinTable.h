// The table of the 198 built-in functions and their registration with the script engine.
#pragma once

#include <cstdint>

#include "script/nodes/Expression.h"  // TypeCode

// The pointer types the table uses besides the base types.
constexpr TypeCode TYPE_VOID_PTR = 0x000001;
constexpr TypeCode TYPE_INT_PTR = 0x120001;
constexpr TypeCode TYPE_DOUBLE_PTR = 0x220001;
constexpr TypeCode TYPE_STRING_PTR = 0x410001;

// The longest parameter list of a built-in (StretchStamp and the colour stamps take 11 or 10).
constexpr int kMaxBuiltinParams = 11;
constexpr int kBuiltinCount = 198;

struct BuiltinEntry {
    const char* name;
    TypeCode returnType;
    void (*handler)();
    int paramCount;
    TypeCode params[kMaxBuiltinParams];
};

// The table in registration order (kBuiltinCount entries).
const BuiltinEntry* GetBuiltinTable();
// The entry whose handler is `handler`, or null.
const BuiltinEntry* FindBuiltinByHandler(void (*handler)());

// Selects and empties g_systemObjects, then declares every built-in of the table through the
// engine's declaration primitives; the registry stays selected.
void RegisterSystemFunctions();
