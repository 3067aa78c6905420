// The node templates of the arithmetic families: two numbers, and a pointer moved by an integer.
#pragma once

#include "script/nodes/BinomialOperator.h"
#include "script/nodes/CounterForm.h"
#include "script/nodes/DirectEvaluation.h"
#include "script/nodes/IntegerArithmetic.h"
#include "script/nodes/OperatorSupport.h"
#include "script/runtime/FlatShape.h"

// A family F supplies kName, OrderOf(L, R), Apply over the promoted value type and its
// resolver Create; + and - also kCounterSubtract, for the sums a loop's step may be. Each class
// converts both values to the promoted kind (a char is sign-extended) and applies the one
// operation; there is no type test at run time.
template <class F, Kind L, Kind Rt>
class CArithmeticOperator final : public CBinomialOperator<PromotedKind(L, Rt), L, Rt> {
public:
    static constexpr Kind kLeft = L;
    static constexpr Kind kRight = Rt;
    static constexpr Kind kResult = PromotedKind(L, Rt);
    using Value = KindValue<kResult>;
    using CBinomialOperator<kResult, L, Rt>::CBinomialOperator;

    Value Evaluate() override {
        return ApplyToOperands<L, Rt, F::OrderOf(L, Rt)>(
            this->left, this->right,
            [](auto l, auto r) { return F::Apply(static_cast<Value>(l), static_cast<Value>(r)); });
    }
    KESTU_DIRECT_EVALUATION(CArithmeticOperator)
    bool DescribeCounter(CCounterForm& form) override {
        if constexpr (L == Kind::Int && Rt == Kind::Int && requires { F::kCounterSubtract; }) {
            form.subtract = F::kCounterSubtract;
            return form.Take(CCounterForm::Shape::Sum, this->left, this->right);
        } else {
            return false;
        }
    }
    bool DescribeFlat(CFlatShape& shape) override {
        shape.family = FlatFamily::Arithmetic;
        shape.name = F::kName;
        shape.result = kResult;
        shape.left = L;
        shape.right = Rt;
        shape.rightFirst = F::OrderOf(L, Rt) == Order::RightFirst;
        shape.a = this->left;
        shape.b = this->right;
        if constexpr (kResult == Kind::Int) {
            shape.intApply = [](int32_t l, int32_t r) -> int32_t { return F::Apply(l, r); };
        } else if constexpr (kResult == Kind::Double) {
            shape.doubleApply = [](double l, double r) -> double { return F::Apply(l, r); };
        }
        return true;
    }
    const char* GetOperatorName() override { return F::kName; }
    CExpression* Rebuild() override { return F::Create(this->position, this->left, this->right); }
};

// A pointer of kind P moved by an integer of kind I, in whole elements: F::Apply gets the
// address and the integer times the element size, both as 32-bit wrapping values.
template <class F, Kind P, Kind I>
class CPointerOffsetOperator final : public CBinomialOperator<P, P, I> {
public:
    static constexpr Kind kLeft = P;
    static constexpr Kind kRight = I;
    using CBinomialOperator<P, P, I>::CBinomialOperator;

    uint32_t Evaluate() override {
        return ApplyToOperands<P, I, F::OrderOf(P, I)>(
            this->left, this->right, [](uint32_t address, auto count) {
                const uint32_t step = static_cast<uint32_t>(static_cast<int32_t>(count));
                return F::Apply(address, step * KindTraits<P>::kElementSize);
            });
    }
    KESTU_DIRECT_EVALUATION(CPointerOffsetOperator)
    const char* GetOperatorName() override { return F::kName; }
    CExpression* Rebuild() override { return F::Create(this->position, this->left, this->right); }
};

// The operand check of the families that take only some value types (numbers, or integers):
// the void test first, then the left operand, then the right one; a bad left operand is
// followed by the right operand's message when that one is bad as well. Answers true when
// both pass; otherwise the messages are reported.
bool CheckOperandTypes(const char* position, const char* name, CExpression* left,
                       CExpression* right, bool (*accepts)(OperandClass));

// The kinds of the integer-only families, indexed as the classes Char and Int.
constexpr Kind kIntegerKinds[] = {Kind::Char, Kind::Int};

// The typed node of an accepted pair of numbers from a square factory table over `kinds`.
template <size_t N>
CExpression* MakeArithmeticNode(const std::array<NodeFactory, N * N>& table, const char* position,
                                CExpression* left, CExpression* right) {
    const int l = ArithmeticIndex(ClassifyOperand(left->type));
    const int r = ArithmeticIndex(ClassifyOperand(right->type));
    const TypeCode type = TypeCodeOfKind(PromotedKind(kArithmeticKinds[l], kArithmeticKinds[r]));
    return table[l * N + r](type, position, left, right);
}
