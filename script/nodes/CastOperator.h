// The implicit conversion of the language (arguments, returned values, const initial values).
#pragma once

#include "script/nodes/Expression.h"

// A typed cast node converting `operand` to `target`, owning it; or null, after Error2006
// for a pair the language does not convert implicitly. Float and double to char or int and
// double to float print Warning0001 and convert. An integer constant for a pointer or void
// target is consumed: 0 becomes a null pointer of the target type, any other value answers
// null without a message (the caller reports its own error).
CExpression* CreateConversion(const char* position, CExpression* operand, TypeCode target);
