// The expression statement and the empty statement.
#pragma once

#include "script/runtime/Statement.h"

class CExpression;

class CExpressionStatement : public CStatement {
public:
    CExpression* expression;  // owned; null for the empty statement `;`
    CStatement* successor = nullptr;
    ExecMode successorMode = MODE_ENTER;

    CExpressionStatement(const char* position, CExpression* expression)
        : CStatement(position), expression(expression) {}
    ~CExpressionStatement() override;

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};
