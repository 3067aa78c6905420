// The fault record of the script address space and the exception that stops a faulting script.
#pragma once

#include <cstdint>

#include "platform/CString.h"

class CExpression;

enum class ScriptFaultKind : uint8_t {
    None,
    NullPointer,     // an access into the lowest 64 KiB
    HandleAsData,    // a character handle read or written as memory
    BadAddress,      // outside the arena, or a range that wraps past 4 GiB
    NestingTooDeep,  // call nesting beyond its limit
    OutOfMemory,     // an engine allocation the arena cannot give
};

// What the last hard fault was; the main loop's catch formats it.
struct CScriptFault {
    ScriptFaultKind kind = ScriptFaultKind::None;
    uint32_t address = 0;
    uint32_t size = 0;
    const CExpression* node = nullptr;  // the accessing node, when one is known
};

extern CScriptFault g_scriptFault;

// Thrown by value, like the game-flow classes; it carries no data (see g_scriptFault) and
// derives from nothing, so no handler but the main loop's own takes it.
class CScriptFaultHandler {};

// Fills g_scriptFault and throws CScriptFaultHandler.
[[noreturn]] void RaiseScriptFault(ScriptFaultKind kind, uint32_t address, uint32_t size,
                                   const CExpression* node);

// The one reason line of a fault (Shift-JIS), such as "NULL ポインタを参照しました。(00000004)".
CString GetScriptFaultReason(const CScriptFault& fault);

// The whole message: "スクリプトの実行中にエラーが発生しました。\n%s\nLine: %d\n%s" with the
// full path of the source the fault lies in, its line there and the reason.
CString FormatScriptFault(const CScriptFault& fault, const char* sourcePath, int line);
