// CComplementOperator, CNegateOperator, CNotOperator, CUnaryPlusOperator: `~`, `-`, `!`, `+`.
#include "script/compiler/CompileError.h"
#include "script/compiler/Resolvers.h"
#include "script/nodes/DirectEvaluation.h"
#include "script/nodes/IntegerArithmetic.h"
#include "script/nodes/KindDispatch.h"
#include "script/nodes/MonomialOperator.h"
#include "script/nodes/OperatorMessages.h"
#include "script/nodes/OperatorSupport.h"
#include "script/nodes/ValueRules.h"
#include "script/runtime/FlatShape.h"

namespace {

// One template for the four families; Op gives the text, the resolver and the computation.
template <Kind R, Kind O, class Op>
class CUnaryOperator final : public CMonomialOperator<R, O> {
public:
    using CMonomialOperator<R, O>::CMonomialOperator;
    // A string node has no value to return, so its text is read into a local first. The type of
    // what was read then picks the Op::Apply overload, and that overload fixes the rule for the
    // kind.
    typename KindTraits<R>::Base::Value Evaluate() override {
        if constexpr (O == Kind::String) {
            CString text;
            this->operand->Evaluate(text);
            return Op::Apply(text);
        } else {
            return Op::Apply(ReadOperand<O>(this->operand));
        }
    }
    KESTU_DIRECT_EVALUATION(CUnaryOperator)
    bool DescribeFlat(CFlatShape& shape) override {
        // Just three kind pairs have a flat form: int to int, double to double, and double to int.
        // The last arises for `!` alone, since kUnaryResult gives int for a double only there.
        // Char, float, string and pointer operands answer false, and the shape is then left
        // unwritten.
        if constexpr (O == Kind::Int && R == Kind::Int) {
            shape.intUnary = [](int32_t v) -> int32_t { return Op::Apply(v); };
        } else if constexpr (O == Kind::Double && R == Kind::Double) {
            shape.doubleUnary = [](double v) -> double { return Op::Apply(v); };
        } else if constexpr (O == Kind::Double && R == Kind::Int) {
            shape.intFromDouble = [](double v) -> int32_t { return Op::Apply(v); };
        } else {
            return false;
        }
        shape.family = FlatFamily::Unary;
        shape.name = Op::kName;
        shape.result = R;
        shape.left = O;
        shape.a = this->operand;
        return true;
    }
    const char* GetOperatorName() override { return Op::kName; }
    // Goes back through the resolver, so R and O are chosen again from the type the operand has
    // now. The result is null if the operator does not accept that type.
    CExpression* Rebuild() override { return Op::Resolve(this->position, this->operand); }
};

// A char operand is sign-extended to int before every operator.
struct ComplementOp {
    static constexpr const char* kName = "~";
    static constexpr auto Resolve = CreateComplementOperator;
    static int32_t Apply(int32_t v) { return ~v; }
};
struct NegateOp {
    static constexpr const char* kName = "-";
    static constexpr auto Resolve = CreateNegateOperator;
    // Negating -2147483648 overflows int32_t, which C++ leaves undefined for a plain `-v`, hence
    // WrapNegate.
    static int32_t Apply(int32_t v) { return WrapNegate(v); }
    // Flips the sign bit, so 0.0 becomes -0.0; `0 - v` would give 0.0 instead.
    static float Apply(float v) { return -v; }
    static double Apply(double v) { return -v; }
};
// NaN counts as false like 0.0 and -0.0, so `!NaN` is 1.
struct NotOp {
    static constexpr const char* kName = "!";
    static constexpr auto Resolve = CreateNotOperator;
    static int32_t Apply(int32_t v) { return v == 0; }
    static int32_t Apply(uint32_t address) { return address == 0; }
    // Serves float operands as well: there is no float overload, and widening to double is exact,
    // so zero and NaN stay what they were.
    static int32_t Apply(double v) { return !IsTrue(v); }
    // Only emptiness counts and the text is not read as a number: `!""` is 1, but `!"0"` is 0.
    static int32_t Apply(const CString& text) { return text.text[0] == '\0'; }
};
struct UnaryPlusOp {
    static constexpr const char* kName = "+";
    static constexpr auto Resolve = CreateUnaryPlusOperator;
    static int32_t Apply(int32_t v) { return v; }
    static float Apply(float v) { return v; }
    static double Apply(double v) { return v; }
};

// Integers give an int; floating operands keep their kind (and give int for `!`).
template <Kind O, class Op>
constexpr Kind kUnaryResult = (O == Kind::Float || O == Kind::Double) && !std::is_same_v<Op, NotOp>
                                  ? O
                                  : Kind::Int;

// Accepted lists the operand kinds the operator takes. DispatchKind turns the runtime kind into a
// compile-time tag, so a CUnaryOperator is instantiated just for those kinds. On a refusal the
// operand is not deleted here and stays with the caller.
template <class Op, Kind... Accepted>
CExpression* ResolveUnary(const char* position, CExpression* operand) {
    const Kind kind = IsPointerType(operand->type) ? Kind::Pointer : ScalarKindOf(operand->type);
    CExpression* node = DispatchKind<Accepted...>(kind, [&](auto tag) -> CExpression* {
        constexpr Kind O = decltype(tag)::value;
        constexpr Kind R = kUnaryResult<O, Op>;
        // When R is not Int it equals O, so the operand's own type code fits. For `-c` with a char
        // c, O is Char and R is Int, giving TYPE_INT; for a float operand both are Float and the
        // type is kept.
        const TypeCode type = R == Kind::Int ? TYPE_INT : operand->type;
        return new CUnaryOperator<R, O, Op>(type, position, AsKind<O>(operand));
    });
    if (node == nullptr) ReportCompileError(position, kErrorBadOperand, Op::kName);
    return node;
}

}  // namespace

CExpression* CreateComplementOperator(const char* position, CExpression* operand) {
    return ResolveUnary<ComplementOp, Kind::Char, Kind::Int>(position, operand);
}
CExpression* CreateNegateOperator(const char* position, CExpression* operand) {
    return ResolveUnary<NegateOp, Kind::Char, Kind::Int, Kind::Float, Kind::Double>(position,
                                                                                    operand);
}
// The one unary operator that also accepts strings and pointers, because it asks only for truth
// and needs no arithmetic on the value.
CExpression* CreateNotOperator(const char* position, CExpression* operand) {
    return ResolveUnary<NotOp, Kind::Char, Kind::Int, Kind::Float, Kind::Double, Kind::String,
                        Kind::Pointer>(position, operand);
}
CExpression* CreateUnaryPlusOperator(const char* position, CExpression* operand) {
    return ResolveUnary<UnaryPlusOp, Kind::Char, Kind::Int, Kind::Float, Kind::Double>(position,
                                                                                       operand);
}
