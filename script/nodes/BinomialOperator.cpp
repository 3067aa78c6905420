// The shared operations of the two-operand bases and their explicit instances.
#include "script/nodes/BinomialOperator.h"

#include <cstdio>

template <Kind R, Kind L, Kind Rt>
CBinomialOperator<R, L, Rt>::~CBinomialOperator() {
    if (IsLiveScriptObject(left)) delete left;
    left = nullptr;
    if (IsLiveScriptObject(right)) delete right;
    right = nullptr;
}

template <Kind R, Kind L, Kind Rt>
bool CBinomialOperator<R, L, Rt>::IsConstant() {
    return left && right && left->IsConstant() && right->IsConstant();
}

template <Kind R, Kind L, Kind Rt>
CExpression* CBinomialOperator<R, L, Rt>::Optimize() {
    // Each answer goes into its field at once, so the destructor owns it if this node fails.
    // The Optimize of a typed operand answers a node of the same kind.
    CExpression* optimizedLeft = left ? left->Optimize() : nullptr;
    left = static_cast<LeftType*>(optimizedLeft);
    CExpression* optimizedRight = right ? right->Optimize() : nullptr;
    right = static_cast<RightType*>(optimizedRight);
    if (!optimizedLeft || !optimizedRight) {
        delete this;
        return nullptr;
    }
    CExpression* rebuilt = Rebuild();
    if (rebuilt) {
        left = nullptr;
        right = nullptr;
    }
    delete this;
    return rebuilt ? rebuilt->FoldConstant() : nullptr;
}

template <Kind R, Kind L, Kind Rt>
void CBinomialOperator<R, L, Rt>::DumpSelf(int indent) {
    std::printf("CBinomialOperator( %s )\n", GetOperatorName());
    CExpression::Dump(left, indent + 1);
    CExpression::Dump(right, indent + 1);
}

#define KESTU_BINOMIAL_INSTANTIATE(R, L, Rt) \
    template class CBinomialOperator<Kind::R, Kind::L, Kind::Rt>;
KESTU_BINOMIAL_INSTANCES(KESTU_BINOMIAL_INSTANTIATE)

// The typed triples the operator families use, besides the parser's untyped one.
#define KESTU_BINOMIAL_COUNT(R, L, Rt) +1
static_assert(0 KESTU_BINOMIAL_INSTANCES(KESTU_BINOMIAL_COUNT) == 122 + 1);
