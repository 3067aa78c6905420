// The expression parser: one routine per precedence level over the source text.
#pragma once

#include "script/ScriptTexts.h"
#include "script/nodes/Expression.h"

// Every routine takes a cursor and an out node and answers the cursor behind the
// expression and the blanks after it, or null. A failed alternative leaves the nodes it
// made to the registry of live objects.

// Comma expression: statements, parentheses, subscripts, the middle of ?:.
const char* ParseExpression(const char* p, CExpression*& node);
// Assignment expression: call arguments, right sides, the else part of ?:, initialisers.
const char* ParseAssignment(const char* p, CExpression*& node);
// Conditional expression: array sizes, initialisers, case values.
const char* ParseConditional(const char* p, CExpression*& node);
// A conditional expression that must be constant, answered folded (Error1032 otherwise).
const char* ParseConstantExpression(const char* p, CExpression*& node);

const char* ParseLogicalOr(const char* p, CExpression*& node);
const char* ParseLogicalAnd(const char* p, CExpression*& node);
const char* ParseXor(const char* p, CExpression*& node);
const char* ParseOr(const char* p, CExpression*& node);
const char* ParseAnd(const char* p, CExpression*& node);
const char* ParseEquality(const char* p, CExpression*& node);
const char* ParseRelational(const char* p, CExpression*& node);
const char* ParseShift(const char* p, CExpression*& node);
const char* ParseAdditive(const char* p, CExpression*& node);
const char* ParseMultiplicative(const char* p, CExpression*& node);
const char* ParseCast(const char* p, CExpression*& node);
const char* ParseUnary(const char* p, CExpression*& node);
const char* ParsePostfix(const char* p, CExpression*& node);
const char* ParsePrimary(const char* p, CExpression*& node);

// The parser recurses once per nested construct (parenthesis, prefix operator, cast,
// sizeof, part of ?:, right side of =, call argument, subscript), each through the whole
// chain of levels: some 12 KiB of stack per construct in the sanitizer build, which the
// parse stack (ParseStack.h) holds many times over. Beyond this depth it reports Error3005
// once and fails, well before that stack runs out.
constexpr int kMaxExpressionNesting = 1024;

// kErrorSyntaxComma (Error1028 for a ','), and kErrorExpected (Error1029) with the character
// that must stand before the token found (DescribeToken).
