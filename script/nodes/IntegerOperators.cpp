// The integer-only families & ^ | << >> %: four classes each over char and int.
#include "script/compiler/Resolvers.h"
#include "script/nodes/ArithmeticOperator.h"

namespace {

// Every integer-only family but >> takes the right operand first when it is a char.
struct RightCharFirst {
    // The left kind has no say: int & char evaluates the right operand first, char & int the left
    // one. Scripts can notice this when both operands have side effects.
    static constexpr Order OrderOf(Kind, Kind r) {
        return r == Kind::Char ? Order::RightFirst : Order::LeftFirst;
    }
};

struct AndFamily : RightCharFirst {
    static constexpr const char* kName = "&";
    static int32_t Apply(int32_t a, int32_t b) { return a & b; }
    // Goes back to the public resolver, so the operand types are checked again and the class is
    // chosen afresh from them.
    static CExpression* Create(const char* p, CExpression* l, CExpression* r) {
        return CreateAndOperator(p, l, r);
    }
};
struct XorFamily : RightCharFirst {
    static constexpr const char* kName = "^";
    static int32_t Apply(int32_t a, int32_t b) { return a ^ b; }
    static CExpression* Create(const char* p, CExpression* l, CExpression* r) {
        return CreateXorOperator(p, l, r);
    }
};
struct OrFamily : RightCharFirst {
    static constexpr const char* kName = "|";
    static int32_t Apply(int32_t a, int32_t b) { return a | b; }
    static CExpression* Create(const char* p, CExpression* l, CExpression* r) {
        return CreateOrOperator(p, l, r);
    }
};
struct ShiftLeftFamily : RightCharFirst {
    static constexpr const char* kName = "<<";
    // C++ leaves a shift by a negative count, or by 32 or more, undefined, so the result for such
    // counts rests with ShiftLeftInt32 and not with a bare shift.
    static int32_t Apply(int32_t a, int32_t b) { return ShiftLeftInt32(a, b); }
    static CExpression* Create(const char* p, CExpression* l, CExpression* r) {
        return CreateShiftLeftOperator(p, l, r);
    }
};
struct ShiftRightFamily {
    static constexpr const char* kName = ">>";
    // Differs from RightCharFirst in one pair only: char >> int evaluates the right operand first
    // here, while char << int starts with the left. Deriving this family from RightCharFirst would
    // change that order.
    static constexpr Order OrderOf(Kind l, Kind r) {
        return l == Kind::Int && r == Kind::Int ? Order::LeftFirst : Order::RightFirst;
    }
    static int32_t Apply(int32_t a, int32_t b) { return ShiftRightInt32(a, b); }
    static CExpression* Create(const char* p, CExpression* l, CExpression* r) {
        return CreateShiftRightOperator(p, l, r);
    }
};
struct ModuloFamily : RightCharFirst {
    static constexpr const char* kName = "%";
    // C++ leaves a remainder by zero, and that of the smallest int by -1, undefined; both cases
    // are left to ModuloInt32.
    static int32_t Apply(int32_t a, int32_t b) { return ModuloInt32(a, b); }
    static CExpression* Create(const char* p, CExpression* l, CExpression* r) {
        return CreateModuloOperator(p, l, r);
    }
};

// These aliases fix the family, because kPairFactories takes a class template with just the two
// kinds as parameters.
template <Kind L, Kind R>
using CAndOperator = CArithmeticOperator<AndFamily, L, R>;
template <Kind L, Kind R>
using CXorOperator = CArithmeticOperator<XorFamily, L, R>;
template <Kind L, Kind R>
using COrOperator = CArithmeticOperator<OrFamily, L, R>;
template <Kind L, Kind R>
using CShiftLeftOperator = CArithmeticOperator<ShiftLeftFamily, L, R>;
template <Kind L, Kind R>
using CShiftRightOperator = CArithmeticOperator<ShiftRightFamily, L, R>;
template <Kind L, Kind R>
using CModuloOperator = CArithmeticOperator<ModuloFamily, L, R>;

// F supplies the operator text for errors and N the classes, so both arguments must name the same
// family; the compiler does not check that they match.
template <class F, template <Kind, Kind> class N>
CExpression* CreateIntegerOperator(const char* position, CExpression* left, CExpression* right) {
    // Built at compile time, left major: entry i pairs left kind i / 2 with right kind i % 2, so
    // entry 1 holds the first left kind with the second right kind.
    static constexpr auto kClasses = kPairFactories<N, kIntegerKinds, kIntegerKinds>;
    // Must precede the lookup, since the table has entries for integer kinds only.
    if (!CheckOperandTypes(position, F::kName, left, right, IsIntegerClass)) return nullptr;
    // The 2 is the number of right kinds, the length of one table row; it has to follow
    // kIntegerKinds if that list grows.
    return MakeArithmeticNode<2>(kClasses, position, left, right);
}

}  // namespace

CExpression* CreateAndOperator(const char* position, CExpression* left, CExpression* right) {
    return CreateIntegerOperator<AndFamily, CAndOperator>(position, left, right);
}
CExpression* CreateXorOperator(const char* position, CExpression* left, CExpression* right) {
    return CreateIntegerOperator<XorFamily, CXorOperator>(position, left, right);
}
CExpression* CreateOrOperator(const char* position, CExpression* left, CExpression* right) {
    return CreateIntegerOperator<OrFamily, COrOperator>(position, left, right);
}
CExpression* CreateShiftLeftOperator(const char* position, CExpression* left, CExpression* right) {
    return CreateIntegerOperator<ShiftLeftFamily, CShiftLeftOperator>(position, left, right);
}
CExpression* CreateShiftRightOperator(const char* position, CExpression* left, CExpression* right) {
    return CreateIntegerOperator<ShiftRightFamily, CShiftRightOperator>(position, left, right);
}
CExpression* CreateModuloOperator(const char* position, CExpression* left, CExpression* right) {
    return CreateIntegerOperator<ModuloFamily, CModuloOperator>(position, left, right);
}
