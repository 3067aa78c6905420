// The family -: numbers, an integer taken from a pointer, and the distance of two pointers.
#include "script/compiler/Resolvers.h"
#include "script/nodes/ArithmeticOperator.h"

namespace {

// Builds the nodes for subtraction. CreateSubtractOperator sorts both operands into classes, then
// either reports why the pair is refused or picks a factory from one of three tables: number
// pairs, pointer minus integer, pointer minus pointer. The first two tables use shared templates
// that are given this struct for what is particular to subtraction, such as the name, the
// evaluation order and the arithmetic. Pointer differences have their own class, which evaluates
// the left operand first and goes back to CreateSubtractOperator when rebuilt.
struct SubtractFamily {
    static constexpr const char* kName = "-";
    static constexpr bool kCounterSubtract = true;
    // Right first: char - char, int - char and every pointer - integer class but char* - int.
    static constexpr Order OrderOf(Kind l, Kind r) {
        // The order shows when an operand has side effects. With a char c of 5, c - c++ reads the
        // right side first as 5, then the left as 6, and gives 1; left first would give 0.
        if (IsPairOf(l, r, {{Kind::Char, Kind::Char}, {Kind::Int, Kind::Char}})) {
            return Order::RightFirst;
        }
        // Relies on the order of the Kind enumeration: whatever stands at or after CharPointer is
        // treated as a pointer here.
        if (l >= Kind::CharPointer && !(l == Kind::CharPointer && r == Kind::Int)) {
            return Order::RightFirst;
        }
        return Order::LeftFirst;
    }
    static int32_t Apply(int32_t a, int32_t b) { return WrapSubtract(a, b); }
    static float Apply(float a, float b) { return a - b; }
    static double Apply(double a, double b) { return a - b; }
    // The amount is in bytes and is not scaled here. Unsigned wrap-around lets a negative offset
    // work: subtracting 0xFFFFFFFC adds 4.
    static uint32_t Apply(uint32_t address, uint32_t bytes) { return address - bytes; }
    static CExpression* Create(const char* position, CExpression* left, CExpression* right) {
        return CreateSubtractOperator(position, left, right);
    }
};

// Every size other than 8 and 4 gives no shift, which fits one-byte elements only; a new element
// size needs its own case.
constexpr int ElementShift(uint32_t elementSize) {
    return elementSize == 8 ? 3 : elementSize == 4 ? 2 : 0;
}

// The number of elements from right to left: the byte difference shifted right
// arithmetically, so a difference that is not a whole number of elements rounds down.
template <Kind P, Kind>
class CPointerDifference final : public CBinomialOperator<Kind::Int, P, P> {
public:
    static constexpr Kind kLeft = P;
    static constexpr Kind kRight = P;
    using CBinomialOperator<Kind::Int, P, P>::CBinomialOperator;

    int32_t Evaluate() override {
        const OrderedValues<P, P, Order::LeftFirst> v(this->left, this->right);
        // The unsigned difference is reread as signed, so a left address below the right one gives
        // a negative count: 100 - 108 is -8 bytes, or -2 ints. A shift takes -6 bytes to -2 where
        // division would give -1.
        const int32_t bytes = static_cast<int32_t>(v.left - v.right);
        return bytes >> ElementShift(KindTraits<P>::kElementSize);
    }
    const char* GetOperatorName() override { return SubtractFamily::kName; }
    CExpression* Rebuild() override {
        return CreateSubtractOperator(this->position, this->left, this->right);
    }
};

template <Kind L, Kind R>
using CSubtractNumbers = CArithmeticOperator<SubtractFamily, L, R>;
template <Kind P, Kind I>
using CPointerMinusInteger = CPointerOffsetOperator<SubtractFamily, P, I>;

constexpr auto kNumberClasses =
    kPairFactories<CSubtractNumbers, kArithmeticKinds, kArithmeticKinds>;
constexpr auto kPointerIntegerClasses =
    kPairFactories<CPointerMinusInteger, kElementPointerKinds, kIntegerKinds>;
// Only the diagonal (both operands of one kind) is used.
constexpr NodeFactory kDifferenceClasses[] = {
    &MakeBinaryNode<CPointerDifference<Kind::CharPointer, Kind::CharPointer>>,
    &MakeBinaryNode<CPointerDifference<Kind::IntPointer, Kind::IntPointer>>,
    &MakeBinaryNode<CPointerDifference<Kind::FloatPointer, Kind::FloatPointer>>,
    &MakeBinaryNode<CPointerDifference<Kind::DoublePointer, Kind::DoublePointer>>,
    &MakeBinaryNode<CPointerDifference<Kind::StringPointer, Kind::StringPointer>>,
    &MakeBinaryNode<CPointerDifference<Kind::PointerPointer, Kind::PointerPointer>>,
};

}  // namespace

// The tests run from general to specific and the first match decides the error, so their order
// matters. On refusal the result is null and the operands are not deleted.
CExpression* CreateSubtractOperator(const char* position, CExpression* left, CExpression* right) {
    const OperandClass l = ClassifyOperand(left->type);
    const OperandClass r = ClassifyOperand(right->type);
    OperatorError error;
    if (l == OperandClass::Void || r == OperandClass::Void) {
        error = OperatorError::VoidOperand;
    } else if (l == OperandClass::VoidPointer || r == OperandClass::VoidPointer) {
        // Comes before the number and string cases, so even a number minus a void pointer is
        // reported this way.
        error = OperatorError::VoidPointerSize;
    } else if (IsArithmeticClass(l)) {
        if (IsArithmeticClass(r))
            return MakeArithmeticNode<4>(kNumberClasses, position, left, right);
        error = r == OperandClass::String ? OperatorError::BadRight
                                          : OperatorError::SubtractFromNonPointer;
    } else if (l == OperandClass::String) {
        error = OperatorError::BadLeft;
    } else if (IsIntegerClass(r)) {
        // Each pointer kind owns two neighbouring entries, one per integer kind; int* has pointer
        // index 1 and so uses entries 2 and 3.
        const int index = ElementPointerIndex(l) * 2 + ArithmeticIndex(r);
        return kPointerIntegerClasses[index](left->type, position, left, right);
    } else if (!IsPointerClass(r)) {
        // Reached when a float, double or string is taken from a pointer.
        error = OperatorError::SubtractNeedsInteger;
    } else if (PointerLevelOf(left->type) != PointerLevelOf(right->type)) {
        error = OperatorError::LevelsDiffer;
    } else if (left->type != right->type) {
        // Compares full types, since int** and float** share a level and the kind PointerPointer
        // but must not be subtracted.
        error = OperatorError::DifferentTypes;
    } else {
        // Both types are equal here, so the left class alone selects the entry; the result is an
        // int, not a pointer.
        return kDifferenceClasses[ElementPointerIndex(l)](TYPE_INT, position, left, right);
    }
    ReportOperatorError(position, SubtractFamily::kName, error, left->type, right->type);
    return nullptr;
}
