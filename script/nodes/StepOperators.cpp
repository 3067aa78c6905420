// CPostDecrementOperator, CPostIncrementOperator, CPreDecrementOperator, CPreIncrementOperator.
#include "script/compiler/CompileError.h"
#include "script/compiler/Resolvers.h"
#include "script/nodes/CounterForm.h"
#include "script/nodes/DirectEvaluation.h"
#include "script/nodes/IntegerArithmetic.h"
#include "script/nodes/KindDispatch.h"
#include "script/nodes/MonomialOperator.h"
#include "script/nodes/OperatorMessages.h"
#include "script/nodes/StoredValue.h"
#include "script/runtime/FlatShape.h"

namespace {

// The value after one step of +1 or -1: integers wrap (a char in 8 bits), floating values
// step by 1.0 in their own precision, addresses by one element with 32-bit wrap-around.
template <Kind K, int Direction>
typename KindTraits<K>::Base::Value Stepped(typename KindTraits<K>::Base::Value v) {
    using Value = typename KindTraits<K>::Base::Value;
    // A float step can be lost to rounding: 16777216.0f plus 1 is still 16777216.0f.
    if constexpr (std::is_floating_point_v<Value>) {
        return v + static_cast<Value>(Direction);
    } else if constexpr (K == Kind::Char || K == Kind::Int) {
        // The sum is made as an int and cut back to the value's own width, so a char of 127
        // stepped up gives 128, which is stored as -128.
        return static_cast<Value>(WrapAdd(v, Direction));
    } else {
        // A step down becomes an unsigned addition: -1 converts to 0xFFFFFFFF, and times an
        // element size of 4 that is 0xFFFFFFFC, which added modulo 2^32 takes 4 away.
        return v + static_cast<uint32_t>(Direction) * KindTraits<K>::kElementSize;
    }
}

// Every step node is an lvalue: used as storage it steps once and names its operand's cell.
// Never constant, so the check pass performs no step while it folds.
template <Kind K, int Direction, bool Prefix>
class CStepOperator final : public CMonomialLValueOperator<K, K> {
public:
    using CMonomialLValueOperator<K, K>::CMonomialLValueOperator;
    using Value = typename KindTraits<K>::Base::Value;

    bool IsConstant() override { return false; }
    Value Evaluate() override {
        // A plain variable is stepped here without asking the operand for an address; every other
        // lvalue takes the checked path in StepThrough.
        if (this->operand->leaf == CExpression::Leaf::Cell) {
            const ScriptAddr cell = this->operand->cellVariable->CellAddress();
            const Value old = g_scriptMemory.LoadUnchecked<Value>(cell);
            const Value stepped = Stepped<K, Direction>(old);
            g_scriptMemory.StoreUnchecked<Value>(cell, stepped);
            // The postfix forms answer the value read before the store, so a char of 127 under X++
            // yields 127 while its cell already holds -128.
            return Prefix ? stepped : old;
        }
        return StepThrough();
    }
    KESTU_DIRECT_EVALUATION(CStepOperator)
    bool DescribeCounter(CCounterForm& form) override {
        // Only int steps are offered as counters. The amount is always 1 and the direction travels
        // in the subtract flag; whether the form is prefix or postfix is not passed on.
        if constexpr (K == Kind::Int) {
            form.subtract = Direction < 0;
            return form.TakeConstant(CCounterForm::Shape::Step, this->operand, 1);
        } else {
            return false;
        }
    }
    bool DescribeFlat(CFlatShape& shape) override {
        shape.family = FlatFamily::Step;
        shape.name = GetOperatorName();
        shape.result = K;
        shape.left = K;
        shape.a = this->operand;
        // The step is counted in elements, +1 or -1, and is not yet multiplied by the element size
        // of a pointer kind.
        shape.step = Direction;
        shape.prefix = Prefix;
        return true;
    }
    // Asking for the address performs the step, so a caller must ask once per evaluation. Prefix
    // plays no part: even X++ names a cell that already holds the new value. In ++(++x) with x at
    // 5, the inner node stores 6 and hands over its cell, and the outer one then stores 7.
    uint32_t GetAddress() override {
        const LvalueCell<K> cell(this->operand);
        cell.Store(Stepped<K, Direction>(cell.Load(this)), this);
        return cell.Address();
    }
    const char* GetOperatorName() override {
        if constexpr (Prefix) {
            return Direction > 0 ? "++X" : "--X";
        } else {
            return Direction > 0 ? "X++" : "X--";
        }
    }
    CExpression* Rebuild() override;

private:
    // Any other lvalue: its address, then the checked access. Apart from the variables'
    // path, so that it keeps its registers to itself.
    [[gnu::noinline]] Value StepThrough() {
        // The address is taken once and used for both load and store. Taking it again would repeat
        // the operand's side effects: p[i++]++ would move i twice and write to another element
        // than it read.
        const LvalueCell<K> cell(this->operand);
        const Value old = cell.Load(this);
        const Value stepped = Stepped<K, Direction>(old);
        cell.Store(stepped, this);
        return Prefix ? stepped : old;
    }
};

// Picks the node class from the operand's type, which is also the type of the result. On failure
// it reports the error and returns null, leaving the operand undeleted.
template <int Direction, bool Prefix>
CExpression* ResolveStep(const char* position, CExpression* operand) {
    const TypeCode type = operand->type;
    const Kind kind = IsPointerType(type) ? ElementPointerKindOf(type) : ScalarKindOf(type);
    CExpression* node = nullptr;
    // Tested before the dispatch because the step has to write back; a value without storage
    // leaves the node null and falls through to the error below.
    if (operand->IsLValue()) {
        node = DispatchKind<Kind::Char, Kind::Int, Kind::Float, Kind::Double, Kind::CharPointer,
                            Kind::IntPointer, Kind::FloatPointer, Kind::DoublePointer,
                            Kind::StringPointer, Kind::PointerPointer>(
            kind, [&](auto tag) -> CExpression* {
                constexpr Kind K = decltype(tag)::value;
                return new CStepOperator<K, Direction, Prefix>(type, position, AsKind<K>(operand));
            });
    }
    // No lvalue, or void or string.
    if (node == nullptr) ReportCompileError(position, kErrorNoLValue, Direction > 0 ? "++" : "--");
    return node;
}

template <Kind K, int Direction, bool Prefix>
CExpression* CStepOperator<K, Direction, Prefix>::Rebuild() {
    // Resolving again chooses the class from the operand's present type, so a rebuild can also end
    // in the compile error and null.
    return ResolveStep<Direction, Prefix>(this->position, this->operand);
}

}  // namespace

// The four creators differ only in their template arguments: the direction, then whether the
// result is the value after the step.
CExpression* CreatePostDecrementOperator(const char* position, CExpression* operand) {
    return ResolveStep<-1, false>(position, operand);
}
CExpression* CreatePostIncrementOperator(const char* position, CExpression* operand) {
    return ResolveStep<+1, false>(position, operand);
}
CExpression* CreatePreDecrementOperator(const char* position, CExpression* operand) {
    return ResolveStep<-1, true>(position, operand);
}
CExpression* CreatePreIncrementOperator(const char* position, CExpression* operand) {
    return ResolveStep<+1, true>(position, operand);
}
