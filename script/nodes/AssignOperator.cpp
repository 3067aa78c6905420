// CAssignOperator: `=`, 16 arithmetic classes, 5 string classes and the pointer class.
#include "script/compiler/Resolvers.h"
#include "script/nodes/AssignmentNodes.h"
#include "script/nodes/ConstantExpression.h"

namespace {

struct AssignOp {
    static constexpr const char* kName = "=";
    static constexpr auto Resolve = CreateAssignOperator;
    // With false here the node converts and stores the right value without naming Combine, which
    // is why this Op can do without one.
    static constexpr bool kReadsLeft = false;
};

template <Kind R, Kind Rt>
using CAssignOperator = CAssignmentNode<R, Rt, AssignOp>;

CExpression* MakePointerAssignment(const char* position, CExpression* left, CExpression* right) {
    // A plain store needs no element size, so one generic class serves every pointer type; the
    // node keeps the exact type through left->type.
    return new CAssignOperator<Kind::Pointer, Kind::Pointer>(
        left->type, position, AsKind<Kind::Pointer>(left), AsKind<Kind::Pointer>(right));
}

}  // namespace

CExpression* CreateAssignOperator(const char* position, CExpression* left, CExpression* right) {
    if (!CheckAssignmentOperands(position, AssignOp::kName, left, right)) return nullptr;
    const TypeCode leftType = left->type;
    CExpression* node = nullptr;
    if (IsArithmeticKind(ScalarKindOf(leftType))) {
        node = MakeArithmeticAssignment<AssignOp>(position, left, right, kWarningLossy);
    } else if (leftType == TYPE_STRING) {
        // MakeStringAssignment would take a pointer too, so this test is what sends `s = p` to the
        // conversion error below.
        if (ScalarKindOf(right->type) != Kind::Untyped) {
            node = MakeStringAssignment<AssignOp>(position, left, right);
        }
    } else if (leftType == TYPE_VOID + 1 && IsPointerType(right->type)) {
        return MakePointerAssignment(position, left, right);
    } else {
        // The pointer rule: an integer constant 0 becomes a null pointer of the left type;
        // any other integer constant fails without a message.
        if ((right->type == TYPE_CHAR || right->type == TYPE_INT) && right->IsConstant()) {
            // `p = 0` goes on to the cast. A variable on the right skips this block and ends in
            // the conversion error, even if it holds 0.
            if (right->EvaluateConstant() != 0) return nullptr;
            // A fresh int zero lets a char constant 0 take the same cast as an int one.
            CExpression* zero = new CIntConstant(TYPE_INT, position, 0);
            right = CreateCastOperator(position, zero, leftType);
            if (right == nullptr) {
                // The failed cast left no node holding the new constant, so it is freed here.
                delete zero;
                return nullptr;
            }
        }
        if (right->type == leftType && IsPointerType(leftType)) {
            return MakePointerAssignment(position, left, right);
        }
    }
    // Pointer assignments have already returned, so a null node here means that no class accepts
    // the pair.
    if (node == nullptr) {
        ReportTypePair(position, kErrorCannotConvert, AssignOp::kName, right->type, leftType);
    }
    return node;
}
