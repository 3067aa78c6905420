// The loop statements: the common base and while, do and for.
#pragma once

#include "script/nodes/CounterForm.h"
#include "script/runtime/Statement.h"

class CExpression;
class CExpressionStatement;

class CLoopStatement : public CStatement {
public:
    CExpression* condition;      // owned; null only for a for statement without one
    CStatement* body = nullptr;  // owned
    CStatement* successor = nullptr;
    ExecMode successorMode = MODE_ENTER;
    // Set by the check when the body comes down to one expression statement that hands
    // straight back to the loop: the loop then runs its turns itself, without going through
    // the executor for each. A jump into the body still runs that statement as usual.
    CExpressionStatement* bodyInPlace = nullptr;
    // The condition's counter form, of shape None when it has none; set by the check.
    CCounterForm counterTest;
    // Set by the check when the loop's own parts (the condition, a for's step) are counter
    // forms or absent, which read and write engine cells only and so can never fault: a body
    // run in place is then the frame's statement for all its turns, not set anew each turn.
    bool quietHeader = false;

    CLoopStatement(const char* position, CExpression* condition)
        : CStatement(position), condition(condition) {}
    ~CLoopStatement() override;

    void SetBody(CStatement* statement) { body = statement; }

protected:
    // The condition's truth, read in place when it has a counter form.
    [[gnu::always_inline]] bool ConditionHolds() const { return counterTest.TruthOf(condition); }
};

class CWhileStatement : public CLoopStatement {
public:
    using CLoopStatement::CLoopStatement;
    ~CWhileStatement() override = default;

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};

// Made before its body is parsed, so it starts without position and condition; both come
// with its while part.
class CDoStatement : public CLoopStatement {
public:
    CDoStatement() : CLoopStatement(nullptr, nullptr) {}
    ~CDoStatement() override = default;

    // Stores the condition; the statement's position becomes that of the word while.
    void SetCondition(CExpression* expression, const char* whilePosition) {
        condition = expression;
        position = whilePosition;
    }

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};

// Each of the three parts may be null when the source omits it.
class CForStatement : public CLoopStatement {
public:
    CExpression* initial;  // owned
    CExpression* step;     // owned
    // The step's counter form, of shape None when it has none; set by the check.
    CCounterForm counterStep;

    CForStatement(const char* position, CExpression* initial, CExpression* condition,
                  CExpression* step)
        : CLoopStatement(position, condition), initial(initial), step(step) {}
    ~CForStatement() override;

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;

private:
    // An absent condition is true.
    [[gnu::always_inline]] bool ForConditionHolds() const {
        return condition == nullptr || ConditionHolds();
    }
    [[gnu::always_inline]] void RunStep() {
        if (counterStep.shape == CCounterForm::Shape::Step) {
            counterStep.Apply();
        } else if (step != nullptr) {
            step->Execute();
        }
    }
};
