#include "script/nodes/CounterForm.h"

#include "script/nodes/ConstantExpression.h"

bool CCounterForm::SetOperand(const CExpression* node) {
    if (node->type != TYPE_INT) return false;
    if (node->leaf == CExpression::Leaf::Cell) {
        m_operandVariable = node->cellVariable;
        return true;
    }
    if (node->leaf == CExpression::Leaf::Constant) {
        m_operandVariable = nullptr;
        m_operandConstant = static_cast<const CConstantExpression<Kind::Int>*>(node)->value;
        return true;
    }
    return false;
}
