// The selection statements: if with its branches, switch with its case list and default.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "script/nodes/CounterForm.h"
#include "script/runtime/Statement.h"
#include "script/runtime/StatementItem.h"

class CExpression;
class CCaseStatement;
class CDefaultStatement;

class CSelectionStatement : public CStatement {
public:
    CExpression* condition;  // owned

    CSelectionStatement(const char* position, CExpression* condition)
        : CStatement(position), condition(condition) {}
    ~CSelectionStatement() override;
};

class CIfStatement : public CSelectionStatement {
public:
    CStatement* successor = nullptr;
    ExecMode successorMode = MODE_ENTER;
    CStatement* then;       // owned
    CStatement* otherwise;  // owned; null without else
    // The condition's counter form, of shape None when it has none; set by the check.
    CCounterForm counterTest;

    CIfStatement(const char* position, CExpression* condition, CStatement* then,
                 CStatement* otherwise)
        : CSelectionStatement(position, condition), then(then), otherwise(otherwise) {}
    ~CIfStatement() override;

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};

class CSwitchStatement : public CSelectionStatement {
public:
    CStatement* successor = nullptr;
    ExecMode successorMode = MODE_ENTER;
    CStatement* body = nullptr;                 // owned
    CDefaultStatement* defaultLabel = nullptr;  // owned by the block that holds it
    CStatementChain cases;                      // the case labels in source order, not owned
    // The case label of each value, built by the check (the first label of a value kept).
    std::unordered_map<int32_t, CCaseStatement*> caseIndex;
    // The same labels by value - caseBase when the values lie close together, so that a
    // run finds its label by one index; empty otherwise.
    std::vector<CCaseStatement*> caseTable;
    int32_t caseBase = 0;

    // No case, default or body yet.
    CSwitchStatement(const char* position, CExpression* condition)
        : CSelectionStatement(position, condition) {}
    ~CSwitchStatement() override;

    void SetBody(CStatement* statement) { body = statement; }
    // Appends the label to the case list; its value is tested by the check.
    void AddCase(CCaseStatement* label, const char* position);
    // Stores the first default and answers it; null after Error1012 for a second one.
    CDefaultStatement* SetDefault(CDefaultStatement* label, const char* position);

    // The label of that value among the cases the check has evaluated, or null.
    CCaseStatement* FindCase(int32_t value) const;
    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};
