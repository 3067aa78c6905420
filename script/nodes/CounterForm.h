// The conditions and steps a loop statement runs in place, without evaluating their nodes:
// an int variable compared with an int variable or constant, and an int variable moved up
// or down by one. Nodes of these forms describe themselves (CExpression::DescribeCounter).
// Their operands are variables and constants, which have no side effects, so reading them
// here gives what evaluating the node gives: comparisons in int, moves with 32-bit
// wrap-around.
#pragma once

#include <cstdint>

#include "script/nodes/Expression.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/Variable.h"

enum class CounterRelation : uint8_t { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

class CCounterForm {
public:
    enum class Shape : uint8_t {
        None,
        Test,  // counter <relation> operand
        Step,  // counter = counter +/- operand
        Sum,   // counter +/- operand, the value only: what `i = i + k` stores
    };

    Shape shape = Shape::None;
    CounterRelation relation = CounterRelation::Less;  // of a test
    bool subtract = false;                             // of a step or a sum
    const CVariable* counter = nullptr;

    // The form of `node` if it is one of `wanted` shape; else one of shape None.
    static CCounterForm Of(CExpression* node, Shape wanted) {
        CCounterForm form;
        if (node == nullptr || !node->DescribeCounter(form) || form.shape != wanted) return {};
        return form;
    }

    // Makes this a form of `wanted` shape over the int nodes `counterNode` and `operand`:
    // false unless the counter is a variable and the operand a variable or a constant.
    bool Take(Shape wanted, const CExpression* counterNode, const CExpression* operand);
    // The same with a constant operand.
    bool TakeConstant(Shape wanted, const CExpression* counterNode, int32_t operand);

    [[gnu::always_inline]] bool Holds() const {
        const int32_t value = Read(counter);
        const int32_t operand = Operand();
        switch (relation) {
            case CounterRelation::Less:
                return value < operand;
            case CounterRelation::LessEqual:
                return value <= operand;
            case CounterRelation::Greater:
                return value > operand;
            case CounterRelation::GreaterEqual:
                return value >= operand;
            case CounterRelation::Equal:
                return value == operand;
            case CounterRelation::NotEqual:
                return value != operand;
        }
        return false;
    }

    // The truth of `condition`, whose form this is: read in place for a test, else
    // evaluated.
    [[gnu::always_inline]] bool TruthOf(CExpression* condition) const {
        return shape == Shape::Test ? Holds() : condition->EvaluateBool();
    }

    [[gnu::always_inline]] void Apply() const {
        const uint32_t value = uint32_t(Read(counter));
        const uint32_t operand = uint32_t(Operand());
        g_scriptMemory.StoreUnchecked<int32_t>(
            counter->CellAddress(), int32_t(subtract ? value - operand : value + operand));
    }

private:
    const CVariable* m_operandVariable = nullptr;  // null: the operand is m_operandConstant
    int32_t m_operandConstant = 0;

    static int32_t Read(const CVariable* variable) {
        return g_scriptMemory.LoadUnchecked<int32_t>(variable->CellAddress());
    }
    int32_t Operand() const {
        return m_operandVariable != nullptr ? Read(m_operandVariable) : m_operandConstant;
    }
};
