// The operand check shared by the families that take numbers only or integers only.
#include "script/nodes/ArithmeticOperator.h"

// Both operand types are reduced to classes, and the caller's predicate judges the classes, so one
// routine serves every family. The predicate is never asked about Void. If it takes integers only,
// 1.5 with a string gives two messages, 1.5 with 2 one.
bool CheckOperandTypes(const char* position, const char* name, CExpression* left,
                       CExpression* right, bool (*accepts)(OperandClass)) {
    const OperandClass l = ClassifyOperand(left->type);
    const OperandClass r = ClassifyOperand(right->type);
    if (l == OperandClass::Void || r == OperandClass::Void) {
        ReportOperatorError(position, name, OperatorError::VoidOperand);
        return false;
    }
    if (!accepts(l)) {
        ReportOperatorError(position, name, OperatorError::BadLeft);
        if (!accepts(r)) ReportOperatorError(position, name, OperatorError::BadRight);
        return false;
    }
    if (!accepts(r)) {
        ReportOperatorError(position, name, OperatorError::BadRight);
        return false;
    }
    return true;
}
