// The compile messages of the one-operand and assignment operator families.
#pragma once

#include "script/nodes/Expression.h"

// Format texts for ReportCompileError; '%s' is the operator text ("=", "%=", "cast", ...),
// so "%=" prints as itself without a doubled percent sign.
extern const char kErrorVoidOperand[];          // Error2001, operator
extern const char kErrorBadLeft[];              // Error2002, operator
extern const char kErrorBadRight[];             // Error2003, operator
extern const char kErrorNotLValueLeft[];        // Error2004, operator
extern const char kErrorPointerNeedsInteger[];  // Error2005, operator
extern const char kErrorCannotConvert[];        // Error2006, operator, from, to
extern const char kErrorNoLValue[];             // Error2009, operator
extern const char kErrorBadIndirection[];       // Error2010
extern const char kErrorBadOperand[];           // Error2011, operator
extern const char kErrorVoidPointer[];          // Error2012
extern const char kWarningLossy[];              // Warning0001, operator, from, to
extern const char kWarningLossyTight[];         // the same without the blank before "\n"

// Prints a message that names two types (Error2006, Warning0001) at the position.
void ReportTypePair(const char* position, const char* format, const char* op, TypeCode from,
                    TypeCode to);
