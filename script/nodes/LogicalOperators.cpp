// The families && and ||: 36 classes each over every pair of value kinds, giving int 0 or 1.
#include "script/compiler/Resolvers.h"
#include "script/nodes/BinomialOperator.h"
#include "script/nodes/DirectEvaluation.h"
#include "script/nodes/OperatorSupport.h"
#include "script/runtime/FlatShape.h"

namespace {

// Evaluates && and || on any two non-void operands and stops after the left one when it settles
// the answer. The resolver refuses void, turns the two operand types into an index and lets the
// factory found there build the typed node. Both families share one node template, in which
// kDecidedBy is the only difference in evaluation. Rebuild returns to the resolver through the
// family's Create, so a node is typed anew from its current operands.
struct LogicalAndFamily {
    static constexpr const char* kName = "&&";
    static constexpr bool kDecidedBy = false;  // a false left operand decides
    static CExpression* Create(const char* p, CExpression* l, CExpression* r) {
        return CreateLogicalAndOperator(p, l, r);
    }
};
struct LogicalOrFamily {
    static constexpr const char* kName = "||";
    static constexpr bool kDecidedBy = true;  // a true left operand decides
    static CExpression* Create(const char* p, CExpression* l, CExpression* r) {
        return CreateLogicalOrOperator(p, l, r);
    }
};

// The right operand is evaluated only when the left one does not decide the result.
template <class F, Kind L, Kind Rt>
class CLogicalOperator final : public CBinomialOperator<Kind::Int, L, Rt> {
public:
    // MakeBinaryNode reads kLeft and kRight to cast the untyped operands to the types the
    // constructor takes.
    static constexpr Kind kLeft = L;
    static constexpr Kind kRight = Rt;
    using CBinomialOperator<Kind::Int, L, Rt>::CBinomialOperator;

    int32_t Evaluate() override {
        // With &&, a left of 0 tests false, equals kDecidedBy and gives 0; with ||, a left of 5
        // gives 1. The side effects of the right operand then do not happen.
        if (TestOperand<L>(this->left) == F::kDecidedBy) return F::kDecidedBy ? 1 : 0;
        return TestOperand<Rt>(this->right) ? 1 : 0;
    }
    KESTU_DIRECT_EVALUATION(CLogicalOperator)
    bool DescribeFlat(CFlatShape& shape) override {
        shape.family = FlatFamily::Logical;
        shape.name = F::kName;
        shape.result = Kind::Int;
        shape.left = L;
        shape.right = Rt;
        shape.a = this->left;
        shape.b = this->right;
        // Both operators report the same flat family, so this flag carries the difference in
        // behaviour between them.
        shape.decidedBy = F::kDecidedBy;
        return true;
    }
    const char* GetOperatorName() override { return F::kName; }
    CExpression* Rebuild() override { return F::Create(this->position, this->left, this->right); }
};

template <Kind L, Kind R>
using CLogicalAndOperator = CLogicalOperator<LogicalAndFamily, L, R>;
template <Kind L, Kind R>
using CLogicalOrOperator = CLogicalOperator<LogicalOrFamily, L, R>;

template <class F, template <Kind, Kind> class N>
CExpression* CreateLogical(const char* position, CExpression* left, CExpression* right) {
    static constexpr auto kClasses = kPairFactories<N, kValueKinds, kValueKinds>;
    // Void has to be refused before indexing, because its ValueKindIndex is -1: void with char
    // would give -6, outside the table, and int with void 5, the entry for char with a pointer.
    if (ClassifyOperand(left->type) == OperandClass::Void ||
        ClassifyOperand(right->type) == OperandClass::Void) {
        ReportOperatorError(position, F::kName, OperatorError::VoidOperand);
        return nullptr;
    }
    // The 6 is the size of kValueKinds. Int with string gives 1 * 6 + 4 = 10; every pointer type
    // shares index 5, so char* with double gives 33.
    const int index = ValueKindIndex(left->type) * 6 + ValueKindIndex(right->type);
    return kClasses[index](TYPE_INT, position, left, right);
}

}  // namespace

CExpression* CreateLogicalAndOperator(const char* position, CExpression* left, CExpression* right) {
    return CreateLogical<LogicalAndFamily, CLogicalAndOperator>(position, left, right);
}

CExpression* CreateLogicalOrOperator(const char* position, CExpression* left, CExpression* right) {
    return CreateLogical<LogicalOrFamily, CLogicalOrOperator>(position, left, right);
}
