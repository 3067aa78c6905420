// The message handler that every operator family's resolver reports through.
#include "script/nodes/OperatorSupport.h"

#include "script/compiler/CompileError.h"
#include "script/nodes/OperatorMessages.h"

namespace {

// The messages of the two-operand families that the one-operand ones do not share; '%s' is
// the operator text, which therefore prints as it stands ('%' included).

// "Error2007: '%s': '%s' は '%s' と間接操作のレベルが異なります。\n"
constexpr char kErrorLevelsDiffer[] =
    "Error2007: '%s': '%s' \x82\xCD '%s' \x82\xC6\x8A\xD4\x90\xDA\x91\x80\x8D\xEC\x82\xCC\x83\x8C"
    "\x83x\x83\x8B\x82\xAA\x88\xD9\x82\xC8\x82\xE8\x82\xDC\x82\xB7\x81"
    "B\n";
// "Error2008: '%s': 異なる型を間接参照しています。\n"
constexpr char kErrorDifferentTypes[] =
    "Error2008: '%s': \x88\xD9\x82\xC8\x82\xE9\x8C^\x82\xF0\x8A\xD4\x90\xDA\x8EQ\x8F\xC6\x82\xB5"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
    "B\n";
// "Error2015: '%s': ポインタを減算するには整数かポインタのオペランドが必要です。\n"
constexpr char kErrorSubtractNeedsInteger[] =
    "Error2015: '%s': \x83|\x83"
    "C\x83\x93\x83^\x82\xF0\x8C\xB8\x8EZ\x82\xB7\x82\xE9\x82\xC9\x82\xCD\x90\xAE\x90\x94\x82\xA9"
    "\x83|\x83"
    "C\x83\x93\x83^\x82\xCC\x83I\x83y\x83\x89\x83\x93\x83h\x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81"
    "B\n";
// "Error2016: '%s': ポインタ以外からポインタを減算することはできません。\n"
constexpr char kErrorSubtractFromNonPointer[] =
    "Error2016: '%s': \x83|\x83"
    "C\x83\x93\x83^\x88\xC8\x8AO\x82\xA9\x82\xE7\x83|\x83"
    "C\x83\x93\x83^\x82\xF0\x8C\xB8\x8EZ\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB"
    "\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error2017: '%s': 'void *': サイズが定義されていません。\n"
constexpr char kErrorVoidPointerSize[] =
    "Error2017: '%s': 'void *': \x83T\x83"
    "C\x83Y\x82\xAA\x92\xE8\x8B`\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error2019: '%s': ポインタに整数でない値を加えようとしました。\n"
constexpr char kErrorAddNonInteger[] =
    "Error2019: '%s': \x83|\x83"
    "C\x83\x93\x83^\x82\xC9\x90\xAE\x90\x94\x82\xC5\x82\xC8\x82\xA2\x92l\x82\xF0\x89\xC1\x82\xA6"
    "\x82\xE6\x82\xA4\x82\xC6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n";
// "Error2020: '%s': ポインタにポインタを加えようとしました。\n"
constexpr char kErrorAddPointer[] =
    "Error2020: '%s': \x83|\x83"
    "C\x83\x93\x83^\x82\xC9\x83|\x83"
    "C\x83\x93\x83^\x82\xF0\x89\xC1\x82\xA6\x82\xE6\x82\xA4\x82\xC6\x82\xB5\x82\xDC\x82\xB5\x82"
    "\xBD\x81"
    "B\n";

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
