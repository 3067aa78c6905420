// CCastOperator: the 31 conversion classes, the explicit cast and the implicit conversion.
#include "script/nodes/CastOperator.h"

#include "script/compiler/CompileError.h"
#include "script/compiler/Resolvers.h"
#include "script/nodes/ConstantExpression.h"
#include "script/nodes/KindDispatch.h"
#include "script/nodes/MonomialOperator.h"
#include "script/nodes/OperatorMessages.h"
#include "script/nodes/StoredValue.h"
#include "script/runtime/FlatShape.h"

namespace {

// Builds and evaluates the conversions from one type to another. CreateCastOperator resolves an
// explicit cast and CreateConversion applies the narrower implicit rules; both finish in MakeCast,
// which turns the two runtime types into one CCastOperator class, or null where HasCastClass has
// none. The node built takes over the operand, evaluates it anew on each Evaluate and converts the
// result. Rebuild sends a node back through CreateCastOperator, so the class is chosen again from
// the operand's current type.
constexpr const char kCastName[] = "cast";

// The pairs that have a class: numbers and strings convert among themselves, char and int
// also to pointers, pointers to char, int, string and pointers.
constexpr bool HasCastClass(Kind to, Kind from) {
    // The 31 classes add up from here: char and int reach all six targets (12), pointers four, and
    // float, double and string five each, everything but a pointer.
    if (from == Kind::Char || from == Kind::Int) return true;
    if (from == Kind::Pointer) {
        return to == Kind::Char || to == Kind::Int || to == Kind::String || to == Kind::Pointer;
    }
    return to != Kind::Pointer;
}

// Holds what does not depend on the pair. Rebuild passes the node's own type on, not its kind,
// because all pointer types share one kind and the exact target would be lost.
template <Kind R, Kind O>
class CCastBase : public CMonomialOperator<R, O> {
public:
    using CMonomialOperator<R, O>::CMonomialOperator;
    const char* GetOperatorName() override { return kCastName; }
    CExpression* Rebuild() override {
        return CreateCastOperator(this->position, this->operand, this->type);
    }
};

// Targets char, int, float, double and the pointers.
template <Kind R, Kind O>
class CCastOperator final : public CCastBase<R, O> {
public:
    using CCastBase<R, O>::CCastBase;
    using Value = typename KindTraits<R>::Base::Value;
    Value Evaluate() override {
        if constexpr (O == Kind::String) {
            CString text;
            this->operand->Evaluate(text);
            if constexpr (R == Kind::Char) {
                return static_cast<Value>(text.FirstChar());
            } else if constexpr (R == Kind::Int) {
                return text.ToInt();
            } else if constexpr (R == Kind::Float) {
                return text.ToFloat();
            } else {
                // Only double gets here: HasCastClass gives a string no pointer target, so that
                // pair is never instantiated.
                return text.ToDouble();
            }
        } else if constexpr (R == Kind::Pointer && O == Kind::Char) {
            // The address of a char is its sign-extended value.
            return static_cast<uint32_t>(static_cast<int32_t>(this->operand->Evaluate()));
        } else {
            return ConvertValue<Value>(this->operand->Evaluate());
        }
    }
    // Offers only int from double and double from int as a flat step; other pairs answer false
    // before shape is touched. The lambdas use the same ConvertValue as Evaluate, so both ways
    // give the same result. The operand is lent to the shape and still belongs to this node.
    bool DescribeFlat(CFlatShape& shape) override {
        if constexpr (R == Kind::Int && O == Kind::Double) {
            shape.intFromDouble = [](double v) -> int32_t { return ConvertValue<int32_t>(v); };
        } else if constexpr (R == Kind::Double && O == Kind::Int) {
            shape.doubleFromInt = [](int32_t v) -> double { return ConvertValue<double>(v); };
        } else {
            return false;
        }
        shape.family = FlatFamily::Unary;
        shape.name = kCastName;
        shape.result = R;
        shape.left = O;
        shape.a = this->operand;
        return true;
    }
};

// Numbers and addresses become their text; a string is copied.
template <Kind O>
class CCastOperator<Kind::String, O> final : public CCastBase<Kind::String, O> {
public:
    using CCastBase<Kind::String, O>::CCastBase;
    void Evaluate(CString& out) override {
        if constexpr (O == Kind::String) {
            this->operand->Evaluate(out);
        } else if constexpr (O == Kind::Pointer) {
            // The wrapper marks the value as an address; without it the string would be assigned a
            // plain number.
            out = ScriptAddr{this->operand->Evaluate()};
        } else if constexpr (O == Kind::Char || O == Kind::Int) {
            // A char is widened to int, so it becomes its number and not a character: a char of 65
            // gives the text of 65.
            out = static_cast<int>(this->operand->Evaluate());
        } else {
            out = static_cast<double>(this->operand->Evaluate());
        }
    }
};

// The cast kinds of a TypeCode: every pointer is the generic pointer kind.
Kind CastKindOf(TypeCode type) {
    return IsPointerType(type) ? Kind::Pointer : ScalarKindOf(type);
}

// Builds the class of the pair, or answers null when the pair has none.
CExpression* MakeCast(const char* position, CExpression* operand, TypeCode target) {
    // Two nested dispatches turn the runtime kinds into the constants R and O, target first. The
    // pointer kind drops the exact type, so target is handed to the node as well. The constexpr
    // test keeps pairs without a class from being compiled. On null the operand has not been taken
    // and stays with the caller.
    return DispatchKind<Kind::Char, Kind::Int, Kind::Float, Kind::Double, Kind::String,
                        Kind::Pointer>(CastKindOf(target), [&](auto toTag) -> CExpression* {
        constexpr Kind R = decltype(toTag)::value;
        return DispatchKind<Kind::Char, Kind::Int, Kind::Float, Kind::Double, Kind::String,
                            Kind::Pointer>(
            CastKindOf(operand->type), [&](auto fromTag) -> CExpression* {
                constexpr Kind O = decltype(fromTag)::value;
                if constexpr (HasCastClass(R, O)) {
                    return new CCastOperator<R, O>(target, position, AsKind<O>(operand));
                } else {
                    return nullptr;
                }
            });
    });
}

void ReportCannotConvert(const char* position, TypeCode from, TypeCode to) {
    ReportTypePair(position, kErrorCannotConvert, kCastName, from, to);
}

// True for the implicit conversions of a number that may lose data.
bool IsLossy(TypeCode from, TypeCode to) {
    // Int to char and int to float are not counted, so they convert without a warning.
    if (to == TYPE_CHAR || to == TYPE_INT) return from == TYPE_FLOAT || from == TYPE_DOUBLE;
    return to == TYPE_FLOAT && from == TYPE_DOUBLE;
}

}  // namespace

// Reports one error for each failure: a void operand returns early with its own message, while a
// void target or a pair without a class, such as float to pointer, falls through to the null test.
// Unlike CreateConversion it gives no warning for lost data.
CExpression* CreateCastOperator(const char* position, CExpression* operand, TypeCode target) {
    if (operand->type == TYPE_VOID) {
        ReportCompileError(position, kErrorVoidOperand, kCastName);
        return nullptr;
    }
    CExpression* node = target == TYPE_VOID ? nullptr : MakeCast(position, operand, target);
    if (node == nullptr) ReportCannotConvert(position, operand->type, target);
    return node;
}

// Stricter than the explicit cast: a numeric target takes only numeric sources. A source that
// already has the target type still gets a cast node, so a successful answer is a new node and
// never the operand itself.
CExpression* CreateConversion(const char* position, CExpression* operand, TypeCode target) {
    const TypeCode from = operand->type;
    const bool fromInteger = from == TYPE_CHAR || from == TYPE_INT;
    bool accepted = false;
    switch (target) {
        case TYPE_CHAR:
        case TYPE_INT:
        case TYPE_FLOAT:
        case TYPE_DOUBLE:
            accepted = IsIntegerScalar(from) || IsFloatingScalar(from);
            // A source without a kind has no cast class, so it must be refused before MakeCast.
            accepted = accepted && ScalarKindOf(from) != Kind::Untyped;
            break;
        case TYPE_STRING:
            accepted = ScalarKindOf(from) != Kind::Untyped;
            break;
        default: {
            // A pointer type or void.
            if (target == TYPE_VOID + 1 && IsPointerType(from)) {
                return MakeCast(position, operand, target);
            }
            if (fromInteger && operand->IsConstant()) {
                if (operand->EvaluateConstant() != 0) return nullptr;
                CExpression* zero = new CIntConstant(TYPE_INT, position, 0);
                // Zero is cast twice: int to target here, which makes its type equal target, then
                // target to target in the branch below.
                operand = CreateCastOperator(position, zero, target);
                if (operand == nullptr) {
                    // A void target ends here: CreateCastOperator has reported it and did not take
                    // zero, so nothing else would free it.
                    delete zero;
                    return nullptr;
                }
            }
            if (operand->type == target) {
                if (target == TYPE_VOID) {
                    // A void value (a void call, of the int kind) passes through as it is.
                    return new CCastOperator<Kind::Int, Kind::Int>(TYPE_VOID, position,
                                                                   AsKind<Kind::Int>(operand));
                }
                return MakeCast(position, operand, target);
            }
            ReportCannotConvert(position, operand->type, target);
            return nullptr;
        }
    }
    if (!accepted) {
        ReportCannotConvert(position, from, target);
        return nullptr;
    }
    // Only a warning; the conversion is still built.
    if (IsLossy(from, target)) ReportTypePair(position, kWarningLossy, kCastName, from, target);
    return MakeCast(position, operand, target);
}
