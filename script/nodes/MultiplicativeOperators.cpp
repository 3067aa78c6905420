// The families * and /: sixteen classes each over the pairs of numbers.
#include "script/compiler/Resolvers.h"
#include "script/nodes/ArithmeticOperator.h"

namespace {

// Multiplies and divides numbers, with one node class for each pair of char, int, float and
// double. A family supplies the evaluation order, the arithmetic per value type and the way back
// to its resolver. The resolvers refuse other operands, then pick the class from a table built at
// compile time.
struct MultiplyFamily {
    static constexpr const char* kName = "*";
    // The right operand goes first when its kind is narrower than the left one, and for char *
    // char; equal kinds otherwise start with the left.
    static constexpr Order OrderOf(Kind l, Kind r) {
        return IsPairOf(l, r,
                        {{Kind::Char, Kind::Char},
                         {Kind::Int, Kind::Char},
                         {Kind::Float, Kind::Char},
                         {Kind::Float, Kind::Int},
                         {Kind::Double, Kind::Char},
                         {Kind::Double, Kind::Int},
                         {Kind::Double, Kind::Float}})
                   ? Order::RightFirst
                   : Order::LeftFirst;
    }
    static int32_t Apply(int32_t a, int32_t b) { return WrapMultiply(a, b); }
    // Both arguments need the same type before the call, as an int with a float would make the
    // overloads ambiguous.
    static float Apply(float a, float b) { return a * b; }
    static double Apply(double a, double b) { return a * b; }
    static CExpression* Create(const char* position, CExpression* left, CExpression* right) {
        return CreateMultiplyOperator(position, left, right);
    }
};

struct DivideFamily {
    static constexpr const char* kName = "/";
    // Not the order of *: float / int evaluates the left operand first, float * int the right.
    static constexpr Order OrderOf(Kind l, Kind r) {
        return IsPairOf(l, r, {{Kind::Char, Kind::Char}, {Kind::Int, Kind::Char}})
                   ? Order::RightFirst
                   : Order::LeftFirst;
    }
    // Integer division by zero is undefined in C++, unlike the floating cases below, so it is left
    // to DivideInt32.
    static int32_t Apply(int32_t a, int32_t b) { return DivideInt32(a, b); }
    // IEEE: a zero divisor gives an infinity, 0 / 0 a NaN.
    static float Apply(float a, float b) { return a / b; }
    static double Apply(double a, double b) { return a / b; }
    static CExpression* Create(const char* position, CExpression* left, CExpression* right) {
        return CreateDivideOperator(position, left, right);
    }
};

template <Kind L, Kind R>
using CMultiplyOperator = CArithmeticOperator<MultiplyFamily, L, R>;
template <Kind L, Kind R>
using CDivideOperator = CArithmeticOperator<DivideFamily, L, R>;

// Left major with four kinds per row: float by int is entry 2 * 4 + 1 = 9.
constexpr auto kMultiplyClasses =
    kPairFactories<CMultiplyOperator, kArithmeticKinds, kArithmeticKinds>;
constexpr auto kDivideClasses = kPairFactories<CDivideOperator, kArithmeticKinds, kArithmeticKinds>;

}  // namespace

CExpression* CreateMultiplyOperator(const char* position, CExpression* left, CExpression* right) {
    if (!CheckOperandTypes(position, MultiplyFamily::kName, left, right, IsArithmeticClass)) {
        return nullptr;
    }
    return MakeArithmeticNode<4>(kMultiplyClasses, position, left, right);
}

CExpression* CreateDivideOperator(const char* position, CExpression* left, CExpression* right) {
    if (!CheckOperandTypes(position, DivideFamily::kName, left, right, IsArithmeticClass)) {
        return nullptr;
    }
    return MakeArithmeticNode<4>(kDivideClasses, position, left, right);
}
