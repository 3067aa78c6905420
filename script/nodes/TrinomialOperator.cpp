// The conditional operator ?: : 168 classes over the condition kind and the branch pair.
#include <cstdio>
#include <type_traits>

#include "script/compiler/Resolvers.h"
#include "script/nodes/OperatorSupport.h"

namespace {

// The result kind of a branch pair, or Untyped for a pair that cannot be converted: numbers
// promote (char with char stays char), a string with anything gives a string, two pointers
// keep their kind (the resolver asks for identical TypeCodes).
constexpr Kind BranchResultKind(Kind then, Kind otherwise) {
    if (then == Kind::String || otherwise == Kind::String) return Kind::String;
    if (then == Kind::Pointer || otherwise == Kind::Pointer) {
        return then == otherwise ? Kind::Pointer : Kind::Untyped;
    }
    if (then == Kind::Char && otherwise == Kind::Char) return Kind::Char;
    return PromotedKind(then, otherwise);
}

// What every class shares: the three owned operands, their check pass and the dump.
template <Kind R>
class CTrinomialOperator : public KindTraits<R>::Base {
public:
    CExpression* condition;  // owned
    CExpression* then;       // owned
    CExpression* otherwise;  // owned

    CTrinomialOperator(TypeCode type, const char* position, CExpression* condition,
                       CExpression* then, CExpression* otherwise)
        : KindTraits<R>::Base(type, position),
          condition(condition),
          then(then),
          otherwise(otherwise) {}
    // Deletes each operand only while it is still live, so that deleting a whole compiled
    // program through the registry never deletes one twice.
    ~CTrinomialOperator() override {
        for (CExpression** operand : {&condition, &then, &otherwise}) {
            if (*operand != nullptr && IsLiveScriptObject(*operand)) delete *operand;
            *operand = nullptr;
        }
    }

    bool IsConstant() override {
        return condition->IsConstant() && then->IsConstant() && otherwise->IsConstant();
    }
    // All three operands first, so each reports its errors; then the resolver, folded.
    CExpression* Optimize() override {
        condition = condition->Optimize();
        then = then->Optimize();
        otherwise = otherwise->Optimize();
        CExpression* typed = nullptr;
        if (condition != nullptr && then != nullptr && otherwise != nullptr) {
            typed = CreateTrinomialOperator(this->position, condition, then, otherwise);
        }
        if (typed != nullptr) condition = then = otherwise = nullptr;
        delete this;
        return typed != nullptr ? typed->FoldConstant() : nullptr;
    }
    void DumpSelf(int indent) override {
        std::printf("CTrinomialOperator( ? : )\n");
        CExpression::Dump(condition, indent + 1);
        CExpression::Dump(then, indent + 1);
        CExpression::Dump(otherwise, indent + 1);
    }
};

// The chosen branch of kind B as a value of the number or pointer kind R.
template <Kind R, Kind B>
KindValue<R> BranchValue(CExpression* branch) {
    return static_cast<KindValue<R>>(AsKind<B>(branch)->Evaluate());
}

// The chosen branch of kind B as text. With RuleA (a string then-branch against a number
// else-branch of kind Other) the text is first read as that number and then formatted.
template <Kind B, Kind Other, bool RuleA>
void BranchText(CExpression* branch, CString& out) {
    if constexpr (B == Kind::String) {
        if constexpr (RuleA && Other != Kind::String && Other != Kind::Pointer) {
            CString text;
            AsKind<B>(branch)->Evaluate(text);
            if constexpr (Other == Kind::Char) {
                out = text.FirstChar();
            } else if constexpr (Other == Kind::Int) {
                out = text.ToInt();
            } else if constexpr (Other == Kind::Float) {
                out = static_cast<double>(text.ToFloat());
            } else {
                out = text.ToDouble();
            }
        } else {
            AsKind<B>(branch)->Evaluate(out);
        }
    } else if constexpr (B == Kind::Char || B == Kind::Int) {
        out = static_cast<int>(AsKind<B>(branch)->Evaluate());
    } else if constexpr (B == Kind::Float || B == Kind::Double) {
        out = static_cast<double>(AsKind<B>(branch)->Evaluate());
    } else {
        out = ScriptAddr{AsKind<B>(branch)->Evaluate()};  // "(ぬるぽ)" for null
    }
}

// Tests the condition by its kind, evaluates only the chosen branch and converts it.
template <Kind C, Kind Th, Kind El, Kind R = BranchResultKind(Th, El)>
class CConditional final : public CTrinomialOperator<R> {
public:
    using CTrinomialOperator<R>::CTrinomialOperator;
    KindValue<R> Evaluate() override {
        return TestOperand<C>(AsKind<C>(this->condition)) ? BranchValue<R, Th>(this->then)
                                                          : BranchValue<R, El>(this->otherwise);
    }
};

template <Kind C, Kind Th, Kind El>
class CConditional<C, Th, El, Kind::String> final : public CTrinomialOperator<Kind::String> {
public:
    using CTrinomialOperator<Kind::String>::CTrinomialOperator;
    void Evaluate(CString& out) override {
        if (TestOperand<C>(AsKind<C>(condition))) {
            BranchText<Th, El, true>(then, out);
        } else {
            BranchText<El, Th, false>(otherwise, out);
        }
    }
};

using TrinomialFactory = CExpression* (*)(TypeCode type, const char* position,
                                          CExpression* condition, CExpression* then,
                                          CExpression* otherwise);

template <Kind C, Kind Th, Kind El>
CExpression* MakeConditional(TypeCode type, const char* position, CExpression* condition,
                             CExpression* then, CExpression* otherwise) {
    return new CConditional<C, Th, El>(type, position, condition, then, otherwise);
}

// Indexed by condition kind, then-kind and else-kind (each as kValueKinds); null for the
// pairs that cannot be converted.
template <size_t I>
constexpr TrinomialFactory ConditionalEntry() {
    constexpr Kind c = kValueKinds[I / 36];
    constexpr Kind th = kValueKinds[I / 6 % 6];
    constexpr Kind el = kValueKinds[I % 6];
    if constexpr (BranchResultKind(th, el) == Kind::Untyped) {
        return nullptr;
    } else {
        return &MakeConditional<c, th, el>;
    }
}
template <size_t... I>
constexpr std::array<TrinomialFactory, sizeof...(I)> MakeConditionalTable(
    std::index_sequence<I...>) {
    return {{ConditionalEntry<I>()...}};
}
constexpr auto kConditionalClasses = MakeConditionalTable(std::make_index_sequence<6 * 6 * 6>());

constexpr char kName[] = "?:";

}  // namespace

CExpression* CreateTrinomialOperator(const char* position, CExpression* condition,
                                     CExpression* then, CExpression* otherwise) {
    if (condition->type == TYPE_VOID || then->type == TYPE_VOID || otherwise->type == TYPE_VOID) {
        ReportOperatorError(position, kName, OperatorError::VoidOperand);
        return nullptr;
    }
    const int th = ValueKindIndex(then->type);
    const int el = ValueKindIndex(otherwise->type);
    const TrinomialFactory make =
        kConditionalClasses[ValueKindIndex(condition->type) * 36 + th * 6 + el];
    // Two pointers pair only when their TypeCodes are identical.
    const bool pointers = kValueKinds[th] == Kind::Pointer && kValueKinds[el] == Kind::Pointer;
    if (make == nullptr || (pointers && then->type != otherwise->type)) {
        ReportOperatorError(position, kName, OperatorError::CannotConvert, then->type,
                            otherwise->type);
        return nullptr;
    }
    const Kind result = BranchResultKind(kValueKinds[th], kValueKinds[el]);
    const TypeCode type = result == Kind::Pointer ? then->type : TypeCodeOfKind(result);
    return make(type, position, condition, then, otherwise);
}
