// The loop statements: the common base and while, do and for.
#pragma once

#include "script/runtime/Statement.h"

class CExpression;

class CLoopStatement : public CStatement {
public:
    CExpression* condition;      // owned; null only for a for statement without one
    CStatement* body = nullptr;  // owned
    CStatement* successor = nullptr;
    ExecMode successorMode = MODE_ENTER;

    CLoopStatement(const char* position, CExpression* condition)
        : CStatement(position), condition(condition) {}
    ~CLoopStatement() override;

    void SetBody(CStatement* statement) { body = statement; }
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

    CForStatement(const char* position, CExpression* initial, CExpression* condition,
                  CExpression* step)
        : CLoopStatement(position, condition), initial(initial), step(step) {}
    ~CForStatement() override;

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};
