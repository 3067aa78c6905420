// The compile messages of the one-operand and assignment operator families.
#include "script/nodes/OperatorMessages.h"

#include "script/compiler/CompileError.h"

// "Error2001: '%s': void 型のオペランドを持っています。\n"
const char kErrorVoidOperand[] =
    "Error2001: '%s': void "
    "\x8C^"
    "\x82\xCC\x83I\x83y\x83\x89\x83\x93\x83h\x82\xF0\x8E\x9D\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82"
    "\xB7\x81"
    "B\n";
// "Error2002: '%s': 不正な左オペランドです。\n"
const char kErrorBadLeft[] =
    "Error2002: '%s': "
    "\x95s\x90\xB3\x82\xC8\x8D\xB6\x83I\x83y\x83\x89\x83\x93\x83h\x82\xC5\x82\xB7\x81"
    "B\n";
// "Error2003: '%s': 不正な右オペランドです。\n"
const char kErrorBadRight[] =
    "Error2003: '%s': \x95s\x90\xB3\x82\xC8\x89"
    "E\x83I\x83y\x83\x89\x83\x93\x83h\x82\xC5\x82\xB7\x81"
    "B\n";
// "Error2004: '%s': 左のオペランドが左辺値になっていません。\n"
const char kErrorNotLValueLeft[] =
    "Error2004: '%s': "
    "\x8D\xB6\x82\xCC\x83I\x83y\x83\x89\x83\x93\x83h\x82\xAA\x8D\xB6\x95\xD3\x92l\x82\xC9\x82\xC8"
    "\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error2005: '%s': 左オペランドがポインタなので、右オペランドは整数値でなければなりません。\n"
const char kErrorPointerNeedsInteger[] =
    "Error2005: '%s': \x8D\xB6\x83I\x83y\x83\x89\x83\x93\x83h\x82\xAA\x83|\x83"
    "C\x83\x93\x83^\x82\xC8\x82\xCC\x82\xC5\x81"
    "A\x89"
    "E\x83I\x83y\x83\x89\x83\x93\x83h\x82\xCD\x90\xAE\x90\x94\x92l\x82\xC5\x82\xC8\x82\xAF\x82\xEA"
    "\x82\xCE\x82\xC8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error2006: '%s': '%s' から '%s' に変換することはできません。\n"
const char kErrorCannotConvert[] =
    "Error2006: '%s': '%s' \x82\xA9\x82\xE7 '%s' "
    "\x82\xC9\x95\xCF\x8A\xB7\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82"
    "\xB9\x82\xF1\x81"
    "B\n";
// "Error2009: '%s': 左辺値がありません。\n"
const char kErrorNoLValue[] =
    "Error2009: '%s': \x8D\xB6\x95\xD3\x92l\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error2010: '*': 間接指定演算子の使い方が不正です。\n"
const char kErrorBadIndirection[] =
    "Error2010: '*': "
    "\x8A\xD4\x90\xDA\x8Ew\x92\xE8\x89\x89\x8EZ\x8Eq\x82\xCC\x8Eg\x82\xA2\x95\xFB\x82\xAA\x95s\x90"
    "\xB3\x82\xC5\x82\xB7\x81"
    "B\n";
// "Error2011: '%s': オペランドが不正です。\n"
const char kErrorBadOperand[] =
    "Error2011: '%s': \x83I\x83y\x83\x89\x83\x93\x83h\x82\xAA\x95s\x90\xB3\x82\xC5\x82\xB7\x81"
    "B\n";
// "Error2012: '*': void ポインタを逆参照しようとしました。\n"
const char kErrorVoidPointer[] =
    "Error2012: '*': void \x83|\x83"
    "C\x83\x93\x83^"
    "\x82\xF0\x8Bt\x8EQ\x8F\xC6\x82\xB5\x82\xE6\x82\xA4\x82\xC6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n";
// "Warning0001: '%s': '%s' から '%s' に変換しました。データが失われているかもしれません。"
#define KESTU_LOSSY_TEXT                                                                           \
    "Warning0001: '%s': '%s' \x82\xA9\x82\xE7 '%s' "                                               \
    "\x82\xC9\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"                                 \
    "B\x83"                                                                                        \
    "f\x81[\x83^"                                                                                  \
    "\x82\xAA\x8E\xB8\x82\xED\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xA9\x82\xE0\x82\xB5\x82\xEA\x82" \
    "\xDC\x82\xB9\x82\xF1\x81"                                                                     \
    "B"
// The usual form ends with a blank before the line feed; a few messages have none.
const char kWarningLossy[] = KESTU_LOSSY_TEXT " \n";
const char kWarningLossyTight[] = KESTU_LOSSY_TEXT "\n";
#undef KESTU_LOSSY_TEXT

void ReportTypePair(const char* position, const char* format, const char* op, TypeCode from,
                    TypeCode to) {
    const CString fromName = GetTypeName(from);
    const CString toName = GetTypeName(to);
    ReportCompileError(position, format, op, fromName.text, toName.text);
}
