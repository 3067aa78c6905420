// The message handler that every operator family's resolver reports through.
#include "script/nodes/OperatorSupport.h"

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/nodes/OperatorMessages.h"

namespace {

// The messages of the two-operand families that the one-operand ones do not share; '%s' is
// the operator text, which therefore prints as it stands ('%' included).

const char* FormatOf(OperatorError error) {
    switch (error) {
        case OperatorError::VoidOperand:
            return kErrorVoidOperand;
        case OperatorError::BadLeft:
            return kErrorBadLeft;
        case OperatorError::BadRight:
            return kErrorBadRight;
        case OperatorError::CannotConvert:
            return kErrorCannotConvert;
        case OperatorError::LevelsDiffer:
            return kErrorLevelsDiffer;
        case OperatorError::DifferentTypes:
            return kErrorDifferentTypes;
        case OperatorError::SubtractNeedsInteger:
            return kErrorSubtractNeedsInteger;
        case OperatorError::SubtractFromNonPointer:
            return kErrorSubtractFromNonPointer;
        case OperatorError::VoidPointerSize:
            return kErrorVoidPointerSize;
        case OperatorError::AddNonInteger:
            return kErrorAddNonInteger;
        case OperatorError::AddPointer:
            return kErrorAddPointer;
    }
    return "";
}

}  // namespace

void ReportOperatorError(const char* position, const char* name, OperatorError error,
                         TypeCode first, TypeCode second) {
    const char* format = FormatOf(error);
    if (error == OperatorError::CannotConvert || error == OperatorError::LevelsDiffer) {
        const CString firstName = GetTypeName(first);
        const CString secondName = GetTypeName(second);
        ReportCompileError(position, format, name, firstName.text, secondName.text);
    } else {
        ReportCompileError(position, format, name);
    }
}
