// CAddAssignOperator, CSubtractAssignOperator, CMultiplyAssignOperator, CDivideAssignOperator.
#include "script/compiler/Resolvers.h"
#include "script/nodes/AssignmentNodes.h"

namespace {

// Integer pairs combine in 32-bit wrap-around arithmetic, floating ones in their own type.
template <class W>
W Add(W l, W r) {
    if constexpr (std::is_integral_v<W>) {
        // Signed overflow is undefined in C++, so integers must not reach the plain `+` of the
        // other branch.
        return WrapAdd(l, r);
    } else {
        return l + r;
    }
}

// Combine serves the arithmetic pairs alone: a pointer class moves by kPointerSign, and the string
// node appends because kReadsLeft is true.
struct AddAssignOp {
    static constexpr const char* kName = "+=";
    static constexpr auto Resolve = CreateAddAssignOperator;
    static constexpr bool kReadsLeft = true;
    static constexpr bool kEarlyLossyRead = false;
    // The node scales the count by the element size and then adds or subtracts by this sign. With
    // 4-byte elements, `p += 3` adds 12; a count of -1 becomes the offset 0xFFFFFFFC, which wraps
    // round to 4 bytes back.
    static constexpr int kPointerSign = +1;
    static constexpr bool kCounterSubtract = false;
    template <class W>
    static W Combine(W l, W r) {
        return Add(l, r);
    }
};

// The lossy classes of `-=` and `/=` read the left value before the right operand.
struct SubtractAssignOp {
    static constexpr const char* kName = "-=";
    static constexpr auto Resolve = CreateSubtractAssignOperator;
    static constexpr bool kReadsLeft = true;
    // This decides what a right operand that changes the left variable does. Take an int i of 10
    // and a right operand that sets i to 4 and yields the double 1.5: `-=` subtracts from 10,
    // while `+=` would add to the 4 it reads afterwards.
    static constexpr bool kEarlyLossyRead = true;
    static constexpr int kPointerSign = -1;
    static constexpr bool kCounterSubtract = true;
    template <class W>
    static W Combine(W l, W r) {
        if constexpr (std::is_integral_v<W>) {
            return WrapSubtract(l, r);
        } else {
            return l - r;
        }
    }
};

// The missing kCounterSubtract matters: DescribeCounter tests for the member with `requires`, so
// declaring it here would let `i *= k` pass as an additive step of a loop's counter.
struct MultiplyAssignOp {
    static constexpr const char* kName = "*=";
    static constexpr auto Resolve = CreateMultiplyAssignOperator;
    static constexpr bool kReadsLeft = true;
    static constexpr bool kEarlyLossyRead = false;
    template <class W>
    static W Combine(W l, W r) {
        if constexpr (std::is_integral_v<W>) {
            return WrapMultiply(l, r);
        } else {
            return l * r;
        }
    }
};

struct DivideAssignOp {
    static constexpr const char* kName = "/=";
    static constexpr auto Resolve = CreateDivideAssignOperator;
    static constexpr bool kReadsLeft = true;
    static constexpr bool kEarlyLossyRead = true;
    template <class W>
    static W Combine(W l, W r) {
        if constexpr (std::is_integral_v<W>) {
            // Plain `/` on ints is undefined for a zero divisor and for the lowest int divided by
            // -1, so integer pairs must stay out of the floating branch.
            return DivideInt32(l, r);
        } else {
            return l / r;
        }
    }
};

// Of the `/=` warnings only the one for char with float ends with a blank before "\n".
const char* LossyFormatOf(const char* op, CExpression* left, CExpression* right) {
    // The first character is enough to tell `/=` from the other three operators. An int `/=`
    // double gets the tight text, a char `/=` float the ordinary one; for a pair that loses
    // nothing the chosen text goes unused.
    if (op[0] != '/' || (left->type == TYPE_CHAR && right->type == TYPE_FLOAT)) {
        return kWarningLossy;
    }
    return kWarningLossyTight;
}

enum class Fault { None, BadLeft, BadRight, PointerNeedsInteger };

// The typing of the four families; `+=` accepts a string left operand, `+=` and `-=`
// pointers.
template <class Op, bool Strings, bool Pointers>
CExpression* ResolveArithmeticAssignment(const char* position, CExpression* left,
                                         CExpression* right) {
    // The check reports its own error, so no second message follows. Past this point neither
    // operand is void and the left one is an lvalue.
    if (!CheckAssignmentOperands(position, Op::kName, left, right)) return nullptr;
    const bool rightArithmetic = IsArithmeticKind(ScalarKindOf(right->type));
    Fault fault = Fault::None;
    CExpression* node = nullptr;
    if (IsArithmeticKind(ScalarKindOf(left->type))) {
        node = MakeArithmeticAssignment<Op>(position, left, right,
                                            LossyFormatOf(Op::kName, left, right));
        // Null here means only that the right operand is no number; a lossy pair still gets its
        // node, after a warning.
        if (node == nullptr) fault = Fault::BadRight;
    } else if (left->type == TYPE_STRING) {
        // The string node never looks at Combine, so without this guard `s *= 2` would build a
        // node that appends.
        if constexpr (Strings) {
            node = MakeStringAssignment<Op>(position, left, right);
        }
        if (node == nullptr) fault = Fault::BadLeft;
    } else if (Pointers && IsPointerType(left->type)) {
        // The guard has to be `if constexpr`: `*=` and `/=` have no kPointerSign, and
        // instantiating the pointer classes for them would not compile.
        if constexpr (Pointers) node = MakePointerStep<Op>(position, left, right);
        // Either the count is not char or int, or the left pointer's kind is not in
        // ElementPointerKinds.
        if (node == nullptr) fault = Fault::PointerNeedsInteger;
    } else {
        fault = Fault::BadLeft;
    }
    switch (fault) {
        case Fault::None:
            break;
        case Fault::BadLeft:
            ReportCompileError(position, kErrorBadLeft, Op::kName);
            // `*=` and `/=` report a bad right operand too; `-=` of a string only the left.
            if (!Pointers && !rightArithmetic) {
                // A string `*=` string gives both messages, a string `*=` 2 just the one for the
                // left.
                ReportCompileError(position, kErrorBadRight, Op::kName);
            }
            break;
        case Fault::BadRight:
            ReportCompileError(position, kErrorBadRight, Op::kName);
            break;
        case Fault::PointerNeedsInteger:
            ReportCompileError(position, kErrorPointerNeedsInteger, Op::kName);
            break;
    }
    // Null goes back only after an error was reported; the operands are not deleted on that path.
    return node;
}

}  // namespace

CExpression* CreateAddAssignOperator(const char* position, CExpression* left, CExpression* right) {
    return ResolveArithmeticAssignment<AddAssignOp, true, true>(position, left, right);
}
CExpression* CreateSubtractAssignOperator(const char* position, CExpression* left,
                                          CExpression* right) {
    return ResolveArithmeticAssignment<SubtractAssignOp, false, true>(position, left, right);
}
CExpression* CreateMultiplyAssignOperator(const char* position, CExpression* left,
                                          CExpression* right) {
    return ResolveArithmeticAssignment<MultiplyAssignOp, false, false>(position, left, right);
}
CExpression* CreateDivideAssignOperator(const char* position, CExpression* left,
                                        CExpression* right) {
    return ResolveArithmeticAssignment<DivideAssignOp, false, false>(position, left, right);
}
