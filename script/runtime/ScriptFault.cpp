// The fault record, the throw of a hard fault and the texts the player shows for it.
#include "script/runtime/ScriptFault.h"

#include <cstdio>
#include <string>

#include "script/ScriptTexts.h"

CScriptFault g_scriptFault;

void RaiseScriptFault(ScriptFaultKind kind, uint32_t address, uint32_t size,
                      const CExpression* node) {
    g_scriptFault = CScriptFault{kind, address, size, node};
    throw CScriptFaultHandler{};
}

namespace {

constexpr size_t kReasonSize = 128;  // the longest reason with its eight digits fits

}  // namespace

CString GetScriptFaultReason(const CScriptFault& fault) {
    char text[kReasonSize];
    switch (fault.kind) {
        case ScriptFaultKind::NullPointer:
            std::snprintf(text, sizeof text, kFaultNullPointer, fault.address);
            return CString(text);
        case ScriptFaultKind::HandleAsData:
            std::snprintf(text, sizeof text, kFaultHandleAsData, fault.address);
            return CString(text);
        case ScriptFaultKind::BadAddress:
            std::snprintf(text, sizeof text, kFaultBadAddress, fault.address);
            return CString(text);
        case ScriptFaultKind::NestingTooDeep:
            return CString(kFaultNestingTooDeep);
        case ScriptFaultKind::OutOfMemory:
            return CString(kFaultOutOfMemory);
        case ScriptFaultKind::None:
            break;
    }
    return CString();
}

CString FormatScriptFault(const CScriptFault& fault, const char* sourcePath, int line) {
    // The path can be of any length, so the text is assembled rather than formatted into a
    // fixed buffer.
    std::string text = kFaultHeading;
    text += '\n';
    text += sourcePath ? sourcePath : "";
    text += "\nLine: ";
    text += std::to_string(line);
    text += '\n';
    text += GetScriptFaultReason(fault).text;
    return CString(text.c_str());
}
