// The jumps (goto, continue, break) and return.
#pragma once

#include "platform/CString.h"
#include "script/runtime/Statement.h"

class CExpression;
class CLoopStatement;
class CNamedLabelStatement;

// Their targets belong to the tree elsewhere; a jump owns nothing.
class CJumpStatement : public CStatement {
public:
    using CStatement::CStatement;
};

class CGotoStatement : public CJumpStatement {
public:
    CString name;
    CNamedLabelStatement* target = nullptr;  // found by the check

    CGotoStatement(const char* position, const CString& name)
        : CJumpStatement(position), name(name) {}

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};

class CContinueStatement : public CJumpStatement {
public:
    CLoopStatement* target;  // the innermost loop

    CContinueStatement(const char* position, CLoopStatement* target)
        : CJumpStatement(position), target(target) {}

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};

class CBreakStatement : public CJumpStatement {
public:
    CStatement* target;  // the innermost loop or switch

    CBreakStatement(const char* position, CStatement* target)
        : CJumpStatement(position), target(target) {}

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};

class CReturnStatement : public CStatement {
public:
    CExpression* expression;  // owned; null for `return;`

    CReturnStatement(const char* position, CExpression* expression)
        : CStatement(position), expression(expression) {}
    ~CReturnStatement() override;

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};
