// The shape shared by the eleven assignment families: node classes and resolver steps.
#pragma once

#include <utility>

#include "script/compiler/CompileError.h"
#include "script/nodes/BinomialOperator.h"
#include "script/nodes/CounterForm.h"
#include "script/nodes/DirectEvaluation.h"
#include "script/nodes/IntegerArithmetic.h"
#include "script/nodes/KindDispatch.h"
#include "script/nodes/OperatorMessages.h"
#include "script/nodes/OperatorSupport.h"
#include "script/nodes/StoredValue.h"
#include "script/runtime/FlatShape.h"

// A family is described by an Op:
//   kName                 the operator text
//   Resolve               the family's resolver, which Rebuild calls
//   kReadsLeft            false for "=", which stores the right value as it is
//   kEarlyLossyRead       the lossy classes read the left value before the right operand
//   Combine(l, r)         the computation in the pair's work type (compound families)
//   kPointerSign          +1 or -1 for the pointer classes of "+=" and "-="
//   kCounterSubtract      "+=" and "-=": which way the int class moves a loop's counter

constexpr bool IsElementPointerKind(Kind k) {
    return k >= Kind::CharPointer;
}

// The pairs whose conversion may lose data: char or int from floating, float from double.
template <class L, class R>
constexpr bool kIsLossyPair = (std::is_integral_v<L> && std::is_floating_point_v<R>) ||
                              (sizeof(L) < sizeof(R) && std::is_floating_point_v<L>);

// The arithmetic and pointer classes. The left operand's address comes first, so its side
// effects happen before the right operand's. Never constant, so the check pass stores
// nothing while it folds.
template <Kind L, Kind Rt, class Op>
class CAssignmentNode final : public CBinomialOperator<L, L, Rt> {
public:
    using CBinomialOperator<L, L, Rt>::CBinomialOperator;
    using Value = typename KindTraits<L>::Base::Value;
    using RightValue = typename KindTraits<Rt>::Base::Value;

    bool IsConstant() override { return false; }
    const char* GetOperatorName() override { return Op::kName; }
    CExpression* Rebuild() override { return Op::Resolve(this->position, this->left, this->right); }

    Value Evaluate() override {
        if constexpr (kLeafKind<Rt>) {
            // A variable given a variable or a constant: nothing to order, nothing to check.
            if (this->left->leaf == CExpression::Leaf::Cell && IsLeafOperand<Rt>(this->right)) {
                const ScriptAddr cell = this->left->cellVariable->CellAddress();
                Value old{};
                if constexpr (Op::kReadsLeft || IsElementPointerKind(L)) {
                    old = g_scriptMemory.LoadUnchecked<Value>(cell);
                }
                const Value value = Result(old, LeafValue<Rt>(this->right));
                g_scriptMemory.StoreUnchecked<Value>(cell, value);
                return value;
            }
        }
        // A variable given any other value: the right operand first, as the general order
        // has it too (a variable's address has no side effects to order), except for the
        // lossy compound pairs, which read the variable first.
        if (this->left->leaf == CExpression::Leaf::Cell) {
            if constexpr (!Op::kReadsLeft) {
                return AssignRightFirst();
            } else if constexpr (!(Op::kEarlyLossyRead && kIsLossyPair<Value, RightValue>)) {
                return AssignRightFirst();
            }
        }
        return AssignInOrder();
    }
    KESTU_DIRECT_EVALUATION(CAssignmentNode)
    // `i += k`, `i -= k`, and `i = i + k` or `i = i - k`: steps of a loop's counter.
    bool DescribeCounter(CCounterForm& form) override {
        if constexpr (L == Kind::Int && Rt == Kind::Int) {
            if (this->left->leaf != CExpression::Leaf::Cell) return false;
            if constexpr (!Op::kReadsLeft) {
                const CCounterForm sum = CCounterForm::Of(this->right, CCounterForm::Shape::Sum);
                if (sum.shape == CCounterForm::Shape::None ||
                    sum.counter != this->left->cellVariable) {
                    return false;
                }
                form = sum;
                form.shape = CCounterForm::Shape::Step;
                return true;
            } else if constexpr (requires { Op::kCounterSubtract; }) {
                form.subtract = Op::kCounterSubtract;
                return form.Take(CCounterForm::Shape::Step, this->left, this->right);
            }
        }
        return false;
    }
    // The int and double classes of an lvalue and a value of its own kind.
    bool DescribeFlat(CFlatShape& shape) override {
        if constexpr (L == Rt && (L == Kind::Int || L == Kind::Double)) {
            shape.family = FlatFamily::Assignment;
            shape.name = Op::kName;
            shape.result = L;
            shape.left = L;
            shape.right = Rt;
            shape.a = this->left;
            shape.b = this->right;
            shape.readsLeft = Op::kReadsLeft;
            if constexpr (L == Kind::Int) {
                shape.intApply = [](int32_t old, int32_t right) -> int32_t {
                    return Result(old, right);
                };
            } else {
                shape.doubleApply = [](double old, double right) -> double {
                    return Result(old, right);
                };
            }
            return true;
        } else {
            (void)shape;
            return false;
        }
    }

private:
    [[gnu::always_inline]] Value AssignRightFirst() {
        const RightValue right = ReadOperand<Rt>(this->right);
        const ScriptAddr cell = this->left->cellVariable->CellAddress();
        Value old{};
        if constexpr (Op::kReadsLeft || IsElementPointerKind(L)) {
            old = g_scriptMemory.LoadUnchecked<Value>(cell);
        }
        const Value value = Result(old, right);
        g_scriptMemory.StoreUnchecked<Value>(cell, value);
        return value;
    }

    // The new value from the old one and the right one.
    static Value Result(Value old, RightValue right) {
        if constexpr (IsElementPointerKind(L) && IsIntegerKind(Rt)) {
            const uint32_t offset =
                static_cast<uint32_t>(static_cast<int32_t>(right)) * KindTraits<L>::kElementSize;
            return Op::kPointerSign > 0 ? old + offset : old - offset;
        } else if constexpr (!Op::kReadsLeft) {
            return ConvertValue<Value>(right);
        } else {
            using W = WorkType<Value, RightValue>;
            return ConvertValue<Value>(Op::Combine(static_cast<W>(old), static_cast<W>(right)));
        }
    }

    // The general order: the left address, then the operands as the pair requires. Apart
    // from the leaves' path, so that it keeps its registers to itself.
    [[gnu::noinline]] Value AssignInOrder() {
        const LvalueCell<L> cell(this->left);
        Value value;
        if constexpr (IsElementPointerKind(L) && IsIntegerKind(Rt)) {
            // A pointer moves by whole elements, with 32-bit wrap-around.
            const int32_t count = ReadOperand<Rt>(this->right);
            const uint32_t offset = static_cast<uint32_t>(count) * KindTraits<L>::kElementSize;
            const uint32_t old = cell.Load(this);
            value = Op::kPointerSign > 0 ? old + offset : old - offset;
        } else if constexpr (!Op::kReadsLeft) {
            value = ConvertValue<Value>(ReadOperand<Rt>(this->right));
        } else {
            using W = WorkType<Value, RightValue>;
            W l, r;
            if constexpr (Op::kEarlyLossyRead && kIsLossyPair<Value, RightValue>) {
                l = static_cast<W>(cell.Load(this));
                r = static_cast<W>(ReadOperand<Rt>(this->right));
            } else {
                r = static_cast<W>(ReadOperand<Rt>(this->right));
                l = static_cast<W>(cell.Load(this));
            }
            value = ConvertValue<Value>(Op::Combine(l, r));
        }
        cell.Store(value, this);
        return value;
    }
};

// The string classes: the right value is computed completely first (so that a string
// assigned or appended to itself works), then the left cell's address is taken and the new
// text stored through the codec, which frees the old text.
template <Kind Rt, class Op>
class CStringAssignmentNode final : public CBinomialOperator<Kind::String, Kind::String, Rt> {
public:
    CStringAssignmentNode(TypeCode type, const char* position, CStringExpression* left,
                          typename KindTraits<Rt>::Operand* right)
        : CBinomialOperator<Kind::String, Kind::String, Rt>(type, position, left, right),
          m_leftVariable(StringSourceOf(left) == StringSource::Variable) {
        if constexpr (Rt == Kind::String) m_rightSource = StringSourceOf(right);
    }

    bool IsConstant() override { return false; }
    const char* GetOperatorName() override { return Op::kName; }
    CExpression* Rebuild() override { return Op::Resolve(this->position, this->left, this->right); }

    void Evaluate(CString& out) override { Assign(&out); }
    // As a statement the new value is stored only, not copied out as well: the texts are
    // read where they lie and joined straight into the new one.
    void Execute() override {
        if constexpr (Op::kReadsLeft) {
            Append();
        } else if constexpr (Rt == Kind::String) {
            // A variable's text stays as it was read while a variable's address is taken.
            const StringOperand right(this->right, m_rightSource, m_leftVariable);
            StringCell::Store(ScriptAddr{this->left->GetAddress()}, right.text, kNoText, this);
        } else {
            Assign(nullptr);
        }
    }

private:
    static constexpr StringCell::Text kNoText{"", 0, true};

    // A variable's address has no effects to order; any other left operand's may change a
    // variable.
    bool m_leftVariable;
    StringSource m_rightSource = StringSource::Evaluated;

    void Append() {
        if constexpr (Rt == Kind::String) {
            const StringOperand right(this->right, m_rightSource, m_leftVariable);
            AppendText(right.text, right.text.length);
        } else {
            char number[CString::kNumberTextSize];
            int length;
            if constexpr (Rt == Kind::Pointer) {
                length = CString::FormatAddr(number, ScriptAddr{ReadOperand<Rt>(this->right)});
            } else if constexpr (Rt == Kind::Char || Rt == Kind::Int) {
                length = CString::FormatInt(number, static_cast<int>(ReadOperand<Rt>(this->right)));
            } else {
                length = CString::FormatDouble(number,
                                               static_cast<double>(ReadOperand<Rt>(this->right)));
            }
            const StringCell::Text text{number, uint32_t(length), true};
            AppendText(text, CString::kNumberTextSize);
        }
    }

    // `bound` is the most bytes the right value can add to the text.
    void AppendText(const StringCell::Text& right, uint64_t bound) {
        const ScriptAddr cell{this->left->GetAddress()};
        const StringCell::Text old = StringCell::View(cell, this);
        CheckScriptTextLength(uint64_t(old.length) + bound, this);
        StringCell::Store(cell, old, right, this);
    }

    void Assign(CString* out) {
        if constexpr (Rt == Kind::String) {
            CString right;
            this->right->Evaluate(right);
            Finish(out, right, right.length);
        } else if constexpr (Rt == Kind::Pointer) {
            Finish(out, ScriptAddr{ReadOperand<Rt>(this->right)}, CString::kNumberTextSize);
        } else if constexpr (Rt == Kind::Char || Rt == Kind::Int) {
            Finish(out, static_cast<int>(ReadOperand<Rt>(this->right)), CString::kNumberTextSize);
        } else {
            Finish(out, static_cast<double>(ReadOperand<Rt>(this->right)),
                   CString::kNumberTextSize);
        }
    }

    // `bound` is the most bytes the right value can add to the text.
    template <class V>
    void Finish(CString* out, const V& right, uint64_t bound) {
        const uint32_t address = this->left->GetAddress();
        if constexpr (!Op::kReadsLeft && std::is_same_v<V, CString>) {
            // A text stored as it is: the right value's own copy goes into the cell.
            StoredValue<Kind::String>::Store(address, right, this);
            if (out != nullptr) *out = right;
            return;
        }
        CString value;
        if constexpr (Op::kReadsLeft) {
            StoredValue<Kind::String>::Load(address, value, this);
            CheckScriptTextLength(uint64_t(value.length) + bound, this);
            value += right;
        } else {
            value = right;
        }
        StoredValue<Kind::String>::Store(address, value, this);
        if (out != nullptr) *out = std::move(value);
    }
};

// Steps 1 and 2 of every assignment resolver: Error2001 for a void operand, then Error2004
// for a left operand that is no lvalue. True when both pass.
inline bool CheckAssignmentOperands(const char* position, const char* op, CExpression* left,
                                    CExpression* right) {
    if (left->type == TYPE_VOID || right->type == TYPE_VOID) {
        ReportCompileError(position, kErrorVoidOperand, op);
        return false;
    }
    if (!left->IsLValue()) {
        ReportCompileError(position, kErrorNotLValueLeft, op);
        return false;
    }
    return true;
}

inline bool IsLossyAssignment(TypeCode left, TypeCode right) {
    if (left == TYPE_CHAR || left == TYPE_INT) return right == TYPE_FLOAT || right == TYPE_DOUBLE;
    return left == TYPE_FLOAT && right == TYPE_DOUBLE;
}

template <Kind... Ks>
struct KindList {};

// The class of the pair (leftKind, rightKind) among the kinds each side accepts; null when
// either kind is not among them.
template <class Op, Kind... Ls, Kind... Rs>
CExpression* MakeAssignmentPair(KindList<Ls...>, KindList<Rs...>, Kind leftKind, Kind rightKind,
                                const char* position, CExpression* left, CExpression* right) {
    return DispatchKind<Ls...>(leftKind, [&](auto leftTag) -> CExpression* {
        constexpr Kind L = decltype(leftTag)::value;
        return DispatchKind<Rs...>(rightKind, [&](auto rightTag) -> CExpression* {
            constexpr Kind R = decltype(rightTag)::value;
            return new CAssignmentNode<L, R, Op>(left->type, position, AsKind<L>(left),
                                                 AsKind<R>(right));
        });
    });
}

using ArithmeticKinds = KindList<Kind::Char, Kind::Int, Kind::Float, Kind::Double>;
using IntegerKinds = KindList<Kind::Char, Kind::Int>;
using ElementPointerKinds =
    KindList<Kind::CharPointer, Kind::IntPointer, Kind::FloatPointer, Kind::DoublePointer,
             Kind::StringPointer, Kind::PointerPointer>;

// The class of an arithmetic pair (both operands char, int, float or double), after the
// pair's Warning0001 in the given text; null when the right operand is not arithmetic.
template <class Op>
CExpression* MakeArithmeticAssignment(const char* position, CExpression* left, CExpression* right,
                                      const char* lossyFormat) {
    const Kind rightKind = ScalarKindOf(right->type);
    if (!IsArithmeticKind(rightKind)) return nullptr;
    if (IsLossyAssignment(left->type, right->type)) {
        ReportTypePair(position, lossyFormat, Op::kName, right->type, left->type);
    }
    return MakeAssignmentPair<Op>(ArithmeticKinds{}, ArithmeticKinds{}, ScalarKindOf(left->type),
                                  rightKind, position, left, right);
}

// The string class for any right operand that is not void (every pointer as the generic
// kind); `=` passes only numbers and strings.
template <class Op>
CExpression* MakeStringAssignment(const char* position, CExpression* left, CExpression* right) {
    const Kind rightKind = IsPointerType(right->type) ? Kind::Pointer : ScalarKindOf(right->type);
    return DispatchKind<Kind::Char, Kind::Int, Kind::Float, Kind::Double, Kind::String,
                        Kind::Pointer>(rightKind, [&](auto tag) -> CExpression* {
        constexpr Kind R = decltype(tag)::value;
        return new CStringAssignmentNode<R, Op>(left->type, position, AsKind<Kind::String>(left),
                                                AsKind<R>(right));
    });
}

// The pointer classes of `+=` and `-=`: a char or int count; null for any other right operand.
template <class Op>
CExpression* MakePointerStep(const char* position, CExpression* left, CExpression* right) {
    return MakeAssignmentPair<Op>(ElementPointerKinds{}, IntegerKinds{},
                                  ElementPointerKindOf(left->type), ScalarKindOf(right->type),
                                  position, left, right);
}
