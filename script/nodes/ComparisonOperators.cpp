// The six comparison families == != < > <= >=: eighteen classes each, all giving int 0 or 1.
#include <type_traits>

#include "script/compiler/Resolvers.h"
#include "script/nodes/BinomialOperator.h"
#include "script/nodes/CounterForm.h"
#include "script/nodes/DirectEvaluation.h"
#include "script/nodes/OperatorSupport.h"
#include "script/nodes/StoredValue.h"
#include "script/runtime/FlatShape.h"

namespace {

// A family F supplies kName, Holds(a, b) and its resolver Create. Numbers compare in their
// promoted kind (IEEE, so a NaN satisfies only !=), strings as unsigned bytes up to the first
// NUL, pointers as unsigned 32-bit addresses.
template <class F, Kind L, Kind Rt>
class CComparisonOperator final : public CBinomialOperator<Kind::Int, L, Rt> {
public:
    static constexpr Kind kLeft = L;
    static constexpr Kind kRight = Rt;
    // int - char, and two strings (right into its temporary, then left), go right first.
    static constexpr Order kOrder =
        IsPairOf(L, Rt, {{Kind::Int, Kind::Char}, {Kind::String, Kind::String}}) ? Order::RightFirst
                                                                                 : Order::LeftFirst;
    // For two strings, records once how each operand's text can be read. The answers belong to
    // these operand objects: Optimize may replace left and right, but it then builds a new node
    // through Rebuild, which classifies again. Changing the fields in place would leave the
    // answers stale.
    CComparisonOperator(TypeCode type, const char* position, typename KindTraits<L>::Operand* left,
                        typename KindTraits<Rt>::Operand* right)
        : CBinomialOperator<Kind::Int, L, Rt>(type, position, left, right) {
        if constexpr (kStrings) {
            m_leftSource = StringSourceOf(left);
            m_rightSource = StringSourceOf(right);
        }
    }

    int32_t Evaluate() override {
        if constexpr (kStrings) {
            // Right first. Texts are compared where they lie: the left one is the last thing
            // evaluated, and the right one stays as it was read unless the left operand
            // may have effects, when the right one is copied first.
            const StringOperand r(this->right, m_rightSource,
                                  m_leftSource != StringSource::Evaluated);
            // The order of these two declarations is the order of evaluation. Both objects must
            // live until CompareTexts has read their texts.
            const StringOperand l(this->left, m_leftSource, true);
            // The text order is reduced to a number whose relation to 0 is the operator's own: for
            // "a" < "b" it is negative, so Less holds and the answer is 1.
            return F::Holds(CompareTexts(l.text, r.text), 0) ? 1 : 0;
        } else {
            // kOrder decides which operand runs first, but the lambda still receives them as left
            // and right, so < and > keep their direction.
            return ApplyToOperands<L, Rt, kOrder>(
                this->left, this->right, [](const auto& l, const auto& r) -> int32_t {
                    // Equal kinds need no conversion; pointer pairs take this branch too and
                    // compare as addresses.
                    if constexpr (L == Rt) {
                        return F::Holds(l, r) ? 1 : 0;
                    } else {
                        using Common = KindValue<PromotedKind(L, Rt)>;
                        using Compared =
                            std::conditional_t<(L == Kind::Char || L == Kind::Int) &&
                                                   (Rt == Kind::Char || Rt == Kind::Int),
                                               int32_t, Common>;
                        // Holds takes one type for both sides, so mixed kinds are converted first.
                        // Char with int compares as int32_t: a char 5 against an int 300 compares
                        // 5 with 300, without cutting 300 down to a char.
                        return F::Holds(static_cast<Compared>(l), static_cast<Compared>(r)) ? 1 : 0;
                    }
                });
        }
    }
    KESTU_DIRECT_EVALUATION(CComparisonOperator)
    bool DescribeCounter(CCounterForm& form) override {
        // Only int against int can serve as a counter test. The relation is written before Take
        // decides, so the form counts only when the answer is true.
        if constexpr (L == Kind::Int && Rt == Kind::Int) {
            form.relation = F::kRelation;
            return form.Take(CCounterForm::Shape::Test, this->left, this->right);
        } else {
            return false;
        }
    }
    // Answers true for every pair, strings and pointers included, so the reader of the shape must
    // look at the kinds itself.
    bool DescribeFlat(CFlatShape& shape) override {
        shape.family = FlatFamily::Comparison;
        shape.name = F::kName;
        shape.result = Kind::Int;
        shape.left = L;
        shape.right = Rt;
        // Must agree with kOrder: operands with side effects would otherwise run in another order
        // than in Evaluate. The fields a and b stay left and right either way.
        shape.rightFirst = kOrder == Order::RightFirst;
        shape.a = this->left;
        shape.b = this->right;
        return true;
    }
    const char* GetOperatorName() override { return F::kName; }
    // Goes back to the family's resolver, which picks the class from the operands' present types.
    CExpression* Rebuild() override { return F::Create(this->position, this->left, this->right); }

private:
    static constexpr bool kStrings = L == Kind::String && Rt == Kind::String;
    // The defaults stay in place for pairs other than two strings, whose Evaluate does not read
    // them.
    StringSource m_leftSource = StringSource::Evaluated;
    StringSource m_rightSource = StringSource::Evaluated;
};

// One family name is used for three things: Less makes LessFamily, needs CounterRelation::Less and
// calls CreateLessOperator. The alias fixes the family and leaves the two kinds open, the form
// CreateComparison expects for its class template.
#define KESTU_COMPARISON_FAMILY(Family, text, op)                                   \
    struct Family##Family {                                                         \
        static constexpr const char* kName = text;                                  \
        static constexpr CounterRelation kRelation = CounterRelation::Family;       \
        template <class T>                                                          \
        static bool Holds(const T& a, const T& b) {                                 \
            return a op b;                                                          \
        }                                                                           \
        static CExpression* Create(const char* p, CExpression* l, CExpression* r) { \
            return Create##Family##Operator(p, l, r);                               \
        }                                                                           \
    };                                                                              \
    template <Kind L, Kind R>                                                       \
    using C##Family##Operator = CComparisonOperator<Family##Family, L, R>;
// Each family listed here also needs its KESTU_COMPARISON_RESOLVER line at the end, which defines
// the function its Create calls.
KESTU_COMPARISON_FAMILY(Equal, "==", ==)
KESTU_COMPARISON_FAMILY(NotEqual, "!=", !=)
KESTU_COMPARISON_FAMILY(Less, "<", <)
KESTU_COMPARISON_FAMILY(Greater, ">", >)
KESTU_COMPARISON_FAMILY(LessEqual, "<=", <=)
KESTU_COMPARISON_FAMILY(GreaterEqual, ">=", >=)
#undef KESTU_COMPARISON_FAMILY

// The resolver of every comparison family: void, then by the left operand.
template <class F, template <Kind, Kind> class N>
CExpression* CreateComparison(const char* position, CExpression* left, CExpression* right) {
    // Sixteen number classes, four kinds by four; with one class for pointers and one for strings
    // they make the eighteen of a family.
    static constexpr auto kNumberClasses = kPairFactories<N, kArithmeticKinds, kArithmeticKinds>;
    const OperandClass l = ClassifyOperand(left->type);
    const OperandClass r = ClassifyOperand(right->type);
    // Has no value yet: each branch below must either return a node or set it, because the report
    // at the end reads it.
    OperatorError error;
    // Tested before the pointer rules, so a pointer compared with void is reported as a void
    // operand and not as a difference in levels.
    if (l == OperandClass::Void || r == OperandClass::Void) {
        error = OperatorError::VoidOperand;
    } else if (IsPointerClass(l)) {
        // Only identical TypeCodes pair; there is no rule for a null constant.
        if (PointerLevelOf(left->type) != PointerLevelOf(right->type)) {
            // The level is checked first, so int* with int** gets this error, while int* with
            // char* gets the one for different types.
            error = OperatorError::LevelsDiffer;
        } else if (left->type != right->type) {
            error = OperatorError::DifferentTypes;
        } else {
            using Pointers = N<Kind::PointerPointer, Kind::PointerPointer>;
            // One class serves all pointer types: the TypeCodes are already known to match, and
            // only the addresses are compared.
            return MakeBinaryNode<Pointers>(TYPE_INT, position, left, right);
        }
    } else if (IsPointerClass(r)) {
        // The left operand is no pointer here, so the levels cannot match. A constant 0 on the
        // left is refused as well.
        error = OperatorError::LevelsDiffer;
    } else if (IsArithmeticClass(l) && IsArithmeticClass(r)) {
        // The table runs row by row with the left kind first: left index 1 and right index 2
        // choose entry 1 * 4 + 2 = 6. The indexes must follow the order of kArithmeticKinds.
        const int index = ArithmeticIndex(l) * 4 + ArithmeticIndex(r);
        return kNumberClasses[index](TYPE_INT, position, left, right);
    } else if (l == OperandClass::String && r == OperandClass::String) {
        return MakeBinaryNode<N<Kind::String, Kind::String>>(TYPE_INT, position, left, right);
    } else {
        error = OperatorError::BadRight;  // a number with a string, either way round
    }
    // No node was built, so both operands still belong to the caller.
    ReportOperatorError(position, F::kName, error, left->type, right->type);
    return nullptr;
}

}  // namespace

// Defines the public resolver of a family, outside the unnamed namespace so that other files can
// link to it. The family supplies the name for error messages, the alias the classes to build.
#define KESTU_COMPARISON_RESOLVER(Family)                                                    \
    CExpression* Create##Family##Operator(const char* position, CExpression* left,           \
                                          CExpression* right) {                              \
        return CreateComparison<Family##Family, C##Family##Operator>(position, left, right); \
    }
KESTU_COMPARISON_RESOLVER(Equal)
KESTU_COMPARISON_RESOLVER(NotEqual)
KESTU_COMPARISON_RESOLVER(Less)
KESTU_COMPARISON_RESOLVER(Greater)
KESTU_COMPARISON_RESOLVER(LessEqual)
KESTU_COMPARISON_RESOLVER(GreaterEqual)
#undef KESTU_COMPARISON_RESOLVER
