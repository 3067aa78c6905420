// The shared operations of the one-operand bases and their explicit instances.
#include "script/nodes/MonomialOperator.h"

#include <cstdio>

// Gives all one-operand nodes their operand ownership, constant test, optimization and dump,
// instantiated here for the kind pairs listed in the header. Optimize consumes the node: it
// optimizes the operand, has the concrete class rebuild itself around it, deletes the old node and
// folds the new one, so callers must continue with the returned pointer.
template <Kind R, Kind O>
CMonomialOperator<R, O>::~CMonomialOperator() {
    if (IsLiveScriptObject(operand)) delete operand;
    operand = nullptr;
}

template <Kind R, Kind O>
bool CMonomialOperator<R, O>::IsConstant() {
    return operand && operand->IsConstant();
}

template <Kind R, Kind O>
CExpression* CMonomialOperator<R, O>::Optimize() {
    // The Optimize of a typed operand answers a node of the same kind.
    CExpression* optimized = operand ? operand->Optimize() : nullptr;
    operand = static_cast<OperandType*>(optimized);
    // The field is already null here, so the destructor has no operand to delete.
    if (!optimized) {
        delete this;
        return nullptr;
    }
    CExpression* rebuilt = Rebuild();
    // The rebuilt node owns the operand now; without this the destructor would delete it too.
    if (rebuilt) operand = nullptr;
    delete this;
    return rebuilt ? rebuilt->FoldConstant() : nullptr;
}

template <Kind R, Kind O>
void CMonomialOperator<R, O>::DumpSelf(int indent) {
    std::printf("CMonomialOperator( %s )\n", GetOperatorName());
    CExpression::Dump(operand, indent + 1);
}

#define KESTU_MONOMIAL_INSTANTIATE(R, O) template class CMonomialOperator<Kind::R, Kind::O>;
KESTU_MONOMIAL_INSTANCES(KESTU_MONOMIAL_INSTANTIATE)
#define KESTU_MONOMIAL_LVALUE_INSTANTIATE(R, O) \
    template class CMonomialLValueOperator<Kind::R, Kind::O>;
KESTU_MONOMIAL_LVALUE_INSTANCES(KESTU_MONOMIAL_LVALUE_INSTANTIATE)

#define KESTU_MONOMIAL_COUNT(R, O) +1
static_assert(0 KESTU_MONOMIAL_INSTANCES(KESTU_MONOMIAL_COUNT) == 48 + 1);
static_assert(0 KESTU_MONOMIAL_LVALUE_INSTANCES(KESTU_MONOMIAL_COUNT) == 10);
