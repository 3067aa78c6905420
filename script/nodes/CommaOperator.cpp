// The family ,: 36 classes; the left value is dropped, the right one is the result.
#include "script/compiler/Resolvers.h"
#include "script/nodes/BinomialOperator.h"
#include "script/nodes/OperatorSupport.h"

namespace {

// The right operand's kind decides the result base; the node's TypeCode is the right
// operand's own, so an int* right operand gives an int* comma. A string left value lives in
// a temporary until the comma's evaluation ends.
template <Kind L, Kind Rt>
class CCommaOperator final : public CBinomialOperator<Rt, L, Rt> {
public:
    static constexpr Kind kLeft = L;
    static constexpr Kind kRight = Rt;
    using CBinomialOperator<Rt, L, Rt>::CBinomialOperator;

    KindValue<Rt> Evaluate() override {
        KindValue<L> dropped;
        EvaluateOperand<L>(this->left, dropped);
        return this->right->Evaluate();
    }
    const char* GetOperatorName() override { return ","; }
    CExpression* Rebuild() override {
        return CreateCommaOperator(this->position, this->left, this->right);
    }
};

template <Kind L>
class CCommaOperator<L, Kind::String> final
    : public CBinomialOperator<Kind::String, L, Kind::String> {
public:
    static constexpr Kind kLeft = L;
    static constexpr Kind kRight = Kind::String;
    using CBinomialOperator<Kind::String, L, Kind::String>::CBinomialOperator;

    void Evaluate(CString& out) override {
        KindValue<L> dropped;
        EvaluateOperand<L>(this->left, dropped);
        this->right->Evaluate(out);
    }
    const char* GetOperatorName() override { return ","; }
    CExpression* Rebuild() override {
        return CreateCommaOperator(this->position, this->left, this->right);
    }
};

// The kind an operand's node has. A call of a function without result is an int node of
// TypeCode void, so void counts as int here; every pointer is the generic pointer.
int CommaKindIndex(TypeCode type) {
    return type == TYPE_VOID ? 1 : ValueKindIndex(type);
}

constexpr auto kClasses = kPairFactories<CCommaOperator, kValueKinds, kValueKinds>;

}  // namespace

CExpression* CreateCommaOperator(const char* position, CExpression* left, CExpression* right) {
    const int index = CommaKindIndex(left->type) * 6 + CommaKindIndex(right->type);
    return kClasses[index](right->type, position, left, right);
}
