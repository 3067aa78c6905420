// The untyped side of calls: argument lists and the call node the parser makes.
#pragma once

#include "platform/CString.h"
#include "script/compiler/UntypedNodes.h"
#include "script/nodes/Expression.h"

class CScriptFunction;

// One element of an argument (or initialiser) list, owning its expression and, through
// the chain, the elements behind it.
class CArgument : public CScriptObject {
public:
    CArgument* next = nullptr;
    CExpression* expression;  // owned

    explicit CArgument(CExpression* expression) : expression(expression) {}
    // Deletes its expression and the elements behind it while each is live, walking the
    // chain in a loop so that a long list never becomes stack depth.
    ~CArgument() override;

    // Clears the expression of every element of the list, then deletes the elements.
    static void ReleaseList(CArgument* first);
    // Appends a new element holding the expression to the list that runs from `first` to
    // `last` (both null for an empty list) and updates both.
    static void Append(CArgument*& first, CArgument*& last, CExpression* expression);
};

// A call as written: the name, the arguments, no callee yet. The check pass replaces it by
// a typed call through CreateFunctionCall.
class CFunctionCall final : public CUntypedExpression, public CNodeHeight {
public:
    CScriptFunction* function = nullptr;  // not owned; null until resolved
    CString name;
    int argumentCount = 0;
    CArgument* arguments = nullptr;  // owned

    CFunctionCall(const char* position, const CString& name);
    ~CFunctionCall() override;

    // Appends the expression as the last argument and counts it.
    void AddArgument(CExpression* expression);

    // The resolver answers the typed call; the argument elements (not the expressions it
    // consumed) are released here either way.
    CExpression* Optimize() override;
    void DumpSelf(int indent) override;

private:
    CArgument* m_lastArgument = nullptr;
};

// The untyped call of `name` at `position`, the first character of the name.
CFunctionCall* NewFunctionCall(const char* position, const CString& name);
