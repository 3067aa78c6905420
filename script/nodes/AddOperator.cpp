// The family +: numbers, a pointer and an integer in either order, a string and any value.
#include "script/compiler/Resolvers.h"
#include "script/nodes/ArithmeticOperator.h"
#include "script/nodes/StoredValue.h"

namespace {

// Types and evaluates the + operator. CreateAddOperator classifies both operand types, then either
// reports an error and returns null or picks a factory from one of four tables built from lists of
// kinds. Its index arithmetic must therefore agree with the order and length of those lists. This
// struct supplies the operation to the shared number and pointer-offset templates, while an
// integer before a pointer and a string on the left have classes of their own. Their Rebuild goes
// back through CreateAddOperator, so the operands are classified afresh.
struct AddFamily {
    static constexpr const char* kName = "+";
    static constexpr bool kCounterSubtract = false;
    // Every class takes its left operand first.
    static constexpr Order OrderOf(Kind, Kind) { return Order::LeftFirst; }
    static int32_t Apply(int32_t a, int32_t b) { return WrapAdd(a, b); }
    static float Apply(float a, float b) { return a + b; }
    static double Apply(double a, double b) { return a + b; }
    // Unsigned, so a step back works as its two's complement: 100 + 0xFFFFFFF8 gives 92.
    static uint32_t Apply(uint32_t address, uint32_t bytes) { return address + bytes; }
    static CExpression* Create(const char* position, CExpression* left, CExpression* right) {
        return CreateAddOperator(position, left, right);
    }
};

// An integer of kind I plus a pointer of kind P: the pointer moved by whole elements.
template <Kind I, Kind P>
class CIntegerPlusPointer final : public CBinomialOperator<P, I, P> {
public:
    static constexpr Kind kLeft = I;
    static constexpr Kind kRight = P;
    using CBinomialOperator<P, I, P>::CBinomialOperator;

    uint32_t Evaluate() override {
        // Fixes the order of the two evaluations, which a plain C++ sum would leave open; script
        // operands may have side effects.
        const OrderedValues<I, P, Order::LeftFirst> v(this->left, this->right);
        // Widened as signed first, so a negative integer keeps its sign: -1 becomes 0xFFFFFFFF,
        // and times an element size of 4 it is 0xFFFFFFFC, which moves the pointer back by 4.
        const uint32_t step = static_cast<uint32_t>(static_cast<int32_t>(v.left));
        return v.right + step * KindTraits<P>::kElementSize;
    }
    const char* GetOperatorName() override { return AddFamily::kName; }
    CExpression* Rebuild() override {
        return CreateAddOperator(this->position, this->left, this->right);
    }
};

// A string plus a value of kind Rt: the text of the left operand with the value appended as
// text: "%d" for char and int, "%f" for float (widened) and double, a string's text, and
// eight upper-case hex digits for a pointer.
template <Kind Rt>
class CStringPlusValue final : public CBinomialOperator<Kind::String, Kind::String, Rt> {
public:
    static constexpr Kind kLeft = Kind::String;
    static constexpr Kind kRight = Rt;
    CStringPlusValue(TypeCode type, const char* position, CStringExpression* left,
                     typename KindTraits<Rt>::Operand* right)
        : CBinomialOperator<Kind::String, Kind::String, Rt>(type, position, left, right) {
        // Decided once, when the node is made. Code that swaps the right operand must make a new
        // node, as Rebuild does, or Evaluate would cast by a stale flag.
        if constexpr (Rt == Kind::String) {
            m_rightConstant = StringSourceOf(right) == StringSource::Constant;
        }
    }

    void Evaluate(CString& out) override {
        // The left text is built straight into the result, then the right value appended.
        this->left->Evaluate(out);
        if constexpr (Rt == Kind::String) {
            if (m_rightConstant) {
                // A constant's own text is appended without a copy of it.
                const CString& value = static_cast<CStringConstant*>(this->right)->value;
                // Both lengths are widened before the sum so that it cannot wrap, and the check
                // comes before the text grows.
                CheckScriptTextLength(uint64_t(out.length) + uint64_t(value.length), this);
                out += value;
                return;
            }
        }
        // The right value gets its own object because out already holds the left text.
        KindValue<Rt> value;
        EvaluateOperand<Rt>(this->right, value);
        if constexpr (Rt == Kind::String) {
            CheckScriptTextLength(uint64_t(out.length) + uint64_t(value.length), this);
            out += value;
        } else {
            // The number's real length is not known before it is formatted, so kNumberTextSize is
            // counted in its place.
            CheckScriptTextLength(uint64_t(out.length) + CString::kNumberTextSize, this);
            // The casts choose the overload of +=. A char goes in as its number, so "n" plus the
            // char 65 gives "n65", and 1.5 is appended as 1.500000.
            if constexpr (Rt == Kind::Char || Rt == Kind::Int) {
                out += static_cast<int>(value);
            } else if constexpr (Rt == Kind::Float || Rt == Kind::Double) {
                out += static_cast<double>(value);
            } else {
                // The wrapper selects the address form: 0x1A2B is appended as 00001A2B.
                out += ScriptAddr{value};
            }
        }
    }
    const char* GetOperatorName() override { return AddFamily::kName; }
    CExpression* Rebuild() override {
        return CreateAddOperator(this->position, this->left, this->right);
    }

private:
    bool m_rightConstant = false;
};

template <Kind L, Kind R>
using CAddNumbers = CArithmeticOperator<AddFamily, L, R>;
template <Kind P, Kind I>
using CPointerPlusInteger = CPointerOffsetOperator<AddFamily, P, I>;
// The left kind is always String and is dropped; it is there only to give the alias the two
// parameters that kPairFactories passes.
template <Kind, Kind R>
using CStringPlus = CStringPlusValue<R>;

constexpr Kind kStringKind[] = {Kind::String};

constexpr auto kNumberClasses = kPairFactories<CAddNumbers, kArithmeticKinds, kArithmeticKinds>;
constexpr auto kPointerIntegerClasses =
    kPairFactories<CPointerPlusInteger, kElementPointerKinds, kIntegerKinds>;
constexpr auto kIntegerPointerClasses =
    kPairFactories<CIntegerPlusPointer, kIntegerKinds, kElementPointerKinds>;
constexpr auto kStringClasses = kPairFactories<CStringPlus, kStringKind, kValueKinds>;

}  // namespace

// On failure the operands are left untouched and remain the caller's to free.
CExpression* CreateAddOperator(const char* position, CExpression* left, CExpression* right) {
    const OperandClass l = ClassifyOperand(left->type);
    const OperandClass r = ClassifyOperand(right->type);
    OperatorError error;
    // Comes first so that a string plus void is an error and does not reach the string table.
    if (l == OperandClass::Void || r == OperandClass::Void) {
        error = OperatorError::VoidOperand;
    } else if (l == OperandClass::String) {
        // A string on the left takes any value, but not the reverse: "n" + 5 is text, 5 + "n" is
        // reported as BadRight.
        return kStringClasses[ValueKindIndex(right->type)](TYPE_STRING, position, left, right);
    } else if (IsArithmeticClass(l)) {
        if (IsArithmeticClass(r))
            return MakeArithmeticNode<4>(kNumberClasses, position, left, right);
        if (r == OperandClass::String) {
            // The order of these tests decides which error is reported: a float plus a void
            // pointer gives AddNonInteger, not VoidPointerSize.
            error = OperatorError::BadRight;
        } else if (!IsIntegerClass(l)) {
            error = OperatorError::AddNonInteger;
        } else if (r == OperandClass::VoidPointer) {
            error = OperatorError::VoidPointerSize;
        } else {
            // One row per integer kind, six pointer kinds to a row: integer 1 with pointer 2 is
            // entry 8. The 6 must follow the length of kElementPointerKinds.
            const int index = ArithmeticIndex(l) * 6 + ElementPointerIndex(r);
            return kIntegerPointerClasses[index](right->type, position, left, right);
        }
    } else if (IsPointerClass(r)) {
        // From here on the left operand is a pointer, and only an integer may be added to it.
        error = OperatorError::AddPointer;
    } else if (!IsIntegerClass(r)) {
        error = OperatorError::AddNonInteger;
    } else if (l == OperandClass::VoidPointer) {
        error = OperatorError::VoidPointerSize;
    } else {
        // Rows and columns are the other way round here, with two integer kinds to a row: pointer
        // 2 with integer 1 is entry 5.
        const int index = ElementPointerIndex(l) * 2 + ArithmeticIndex(r);
        return kPointerIntegerClasses[index](left->type, position, left, right);
    }
    // Reached only by the branches that set error; the others have returned a node.
    ReportOperatorError(position, AddFamily::kName, error);
    return nullptr;
}
