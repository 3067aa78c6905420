// CAndAssignOperator, CXorAssignOperator, COrAssignOperator, CShiftLeftAssignOperator,
// CShiftRightAssignOperator, CModuloAssignOperator: four classes each, char or int by char or int.
#include "script/compiler/Resolvers.h"
#include "script/nodes/AssignmentNodes.h"

namespace {

// Both values are 32-bit signed (a char sign-extended); a char left keeps the low 8 bits of
// the result, which gives the 8-bit shifts and masks.
template <const char* Name, CExpression* (*ResolveFn)(const char*, CExpression*, CExpression*),
          int32_t (*Operation)(int32_t, int32_t)>
struct IntegerAssignOp {
    // The text that the resolver passes with every error it reports for this operator.
    static constexpr const char* kName = Name;
    // The family's public resolver, which leads back into ResolveIntegerAssignment with this same
    // struct.
    static constexpr auto Resolve = ResolveFn;
    // Combine takes the old left value as its first argument, so the target is read as well as
    // written.
    static constexpr bool kReadsLeft = true;
    static constexpr bool kEarlyLossyRead = false;
    // Works at full 32-bit width; narrowing for a char left comes afterwards. A char holding 100
    // shifted left by 1 gives 200 here, and its low 8 bits read back as -56.
    static int32_t Combine(int32_t l, int32_t r) { return Operation(l, r); }
};

// A char right of -1 arrives as 0xFFFFFFFF, so it leaves an int left unchanged instead of masking
// it to 8 bits.
int32_t BitAnd(int32_t l, int32_t r) {
    return l & r;
}
int32_t BitXor(int32_t l, int32_t r) {
    return l ^ r;
}
int32_t BitOr(int32_t l, int32_t r) {
    return l | r;
}

// The operator texts are named arrays because a string literal cannot be a template argument.
constexpr char kAndName[] = "&=";
constexpr char kXorName[] = "^=";
constexpr char kOrName[] = "|=";
constexpr char kShiftLeftName[] = "<<=";
constexpr char kShiftRightName[] = ">>=";
constexpr char kModuloName[] = "%=";

using AndAssignOp = IntegerAssignOp<kAndName, CreateAndAssignOperator, BitAnd>;
using XorAssignOp = IntegerAssignOp<kXorName, CreateXorAssignOperator, BitXor>;
using OrAssignOp = IntegerAssignOp<kOrName, CreateOrAssignOperator, BitOr>;
using ShiftLeftAssignOp =
    IntegerAssignOp<kShiftLeftName, CreateShiftLeftAssignOperator, ShiftLeftInt32>;
using ShiftRightAssignOp =
    IntegerAssignOp<kShiftRightName, CreateShiftRightAssignOperator, ShiftRightInt32>;
using ModuloAssignOp = IntegerAssignOp<kModuloName, CreateModuloAssignOperator, ModuloInt32>;

template <class Op>
CExpression* ResolveIntegerAssignment(const char* position, CExpression* left, CExpression* right) {
    // Comes before the first read of either operand's type; a refusal ends the resolution with
    // null.
    if (!CheckAssignmentOperands(position, Op::kName, left, right)) return nullptr;
    // Pointers and void come out as Untyped, so the integer tests below refuse them along with
    // float, double and string.
    const Kind rightKind = ScalarKindOf(right->type);
    const bool rightInteger = IsIntegerKind(rightKind);
    // A bad left does not hide a bad right: a float left with a string right gets both messages,
    // left first.
    if (!IsIntegerKind(ScalarKindOf(left->type))) {
        ReportCompileError(position, kErrorBadLeft, Op::kName);
        if (!rightInteger) ReportCompileError(position, kErrorBadRight, Op::kName);
        return nullptr;
    }
    if (!rightInteger) {
        ReportCompileError(position, kErrorBadRight, Op::kName);
        return nullptr;
    }
    // Both kinds are now Char or Int, so the pair is one of the four combinations that the two
    // IntegerKinds lists span.
    return MakeAssignmentPair<Op>(IntegerKinds{}, IntegerKinds{}, ScalarKindOf(left->type),
                                  rightKind, position, left, right);
}

}  // namespace

CExpression* CreateAndAssignOperator(const char* position, CExpression* left, CExpression* right) {
    return ResolveIntegerAssignment<AndAssignOp>(position, left, right);
}
CExpression* CreateXorAssignOperator(const char* position, CExpression* left, CExpression* right) {
    return ResolveIntegerAssignment<XorAssignOp>(position, left, right);
}
CExpression* CreateOrAssignOperator(const char* position, CExpression* left, CExpression* right) {
    return ResolveIntegerAssignment<OrAssignOp>(position, left, right);
}
CExpression* CreateShiftLeftAssignOperator(const char* position, CExpression* left,
                                           CExpression* right) {
    return ResolveIntegerAssignment<ShiftLeftAssignOp>(position, left, right);
}
CExpression* CreateShiftRightAssignOperator(const char* position, CExpression* left,
                                            CExpression* right) {
    return ResolveIntegerAssignment<ShiftRightAssignOp>(position, left, right);
}
CExpression* CreateModuloAssignOperator(const char* position, CExpression* left,
                                        CExpression* right) {
    return ResolveIntegerAssignment<ModuloAssignOp>(position, left, right);
}
