/*
 * Fills a counter form from two int nodes by reading their leaf marks, evaluating neither; Take
 * hands over to TakeConstant, which checks the counter before it writes, so a refused form stays
 * unchanged.
 */
#include "script/nodes/CounterForm.h"

#include "script/nodes/ConstantExpression.h"

bool CCounterForm::TakeConstant(Shape wanted, const CExpression* counterNode, int32_t operand) {
    if (counterNode->type != TYPE_INT || counterNode->leaf != CExpression::Leaf::Cell) return false;
    shape = wanted;
    counter = counterNode->cellVariable;
    m_operandVariable = nullptr;
    m_operandConstant = operand;
    return true;
}

bool CCounterForm::Take(Shape wanted, const CExpression* counterNode, const CExpression* operand) {
    if (operand->type != TYPE_INT) return false;
    if (operand->leaf == CExpression::Leaf::Constant) {
        return TakeConstant(wanted, counterNode,
                            static_cast<const CConstantExpression<Kind::Int>*>(operand)->value);
    }
    if (operand->leaf != CExpression::Leaf::Cell || !TakeConstant(wanted, counterNode, 0)) {
        return false;
    }
    // Set after the call because TakeConstant clears this field; once non-null it overrides the
    // constant 0.
    m_operandVariable = operand->cellVariable;
    return true;
}
