// The labels: the common base, default, case and named labels.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "script/runtime/Statement.h"

class CExpression;

// A label and the one statement it stands before; the block that holds the label owns it.
class CLabelStatement : public CStatement {
public:
    CStatement* statement = nullptr;  // owned

    explicit CLabelStatement(const char* position) : CStatement(position) {}
    ~CLabelStatement() override;

    void SetStatement(CStatement* labelled) { statement = labelled; }

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};

// Checks and runs as every label does.
class CDefaultStatement : public CLabelStatement {
public:
    using CLabelStatement::CLabelStatement;
    ~CDefaultStatement() override = default;
};

class CCaseStatement : public CLabelStatement {
public:
    int32_t value = 0;        // set by the switch's check
    CExpression* expression;  // owned; the case value until the switch's check takes it

    CCaseStatement(const char* position, CExpression* expression)
        : CLabelStatement(position), expression(expression) {}
    ~CCaseStatement() override;
};

// The target of goto.
class CNamedLabelStatement : public CLabelStatement {
public:
    CString name;

    CNamedLabelStatement(const char* position, const CString& name)
        : CLabelStatement(position), name(name) {}
    ~CNamedLabelStatement() override = default;
};
