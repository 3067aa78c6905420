// The compile messages of the one-operand and assignment operator families.
#pragma once

#include "script/ScriptTexts.h"
#include "script/nodes/Expression.h"

// The format texts of these families (Error2001 to Error2012, Warning0001) are in
// script/ScriptTexts.h; '%s' is the operator text ("=", "%=", "cast", ...), so "%=" prints as
// itself without a doubled percent sign. kWarningLossyTight is kWarningLossy without the
// blank before "\n".

// Prints a message that names two types (Error2006, Warning0001) at the position.
void ReportTypePair(const char* position, const char* format, const char* op, TypeCode from,
                    TypeCode to);
