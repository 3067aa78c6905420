// Printing the compile messages that name two types.
#include "script/nodes/OperatorMessages.h"

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"

// Looks up both type names and keeps them in locals, so that their texts stay alive until the
// message is reported.
void ReportTypePair(const char* position, const char* format, const char* op, TypeCode from,
                    TypeCode to) {
    const CString fromName = GetTypeName(from);
    const CString toName = GetTypeName(to);
    ReportCompileError(position, format, op, fromName.text, toName.text);
}
