// The compound statement: its two scopes of locals, its statements and the lookup of names.
#pragma once

#include "script/runtime/Scope.h"
#include "script/runtime/Statement.h"
#include "script/runtime/StatementItem.h"

class CVariable;

class CBlockStatement : public CStatement {
public:
    CScope* autoScope;                    // over the local list of g_currentFunction
    CScope* staticScope;                  // over the static-local list of g_currentSource
    CStatementItem* firstItem = nullptr;  // owned chain, in source order
    CBlockStatement* parent;              // null for a function's outermost block
    CStatement* successor = nullptr;
    ExecMode successorMode = MODE_ENTER;

    // Opens both scopes at the current ends of their lists, so that this block's
    // declarations follow those of the blocks parsed before it. The scopes are left to the
    // registry.
    CBlockStatement(const char* position, CBlockStatement* parent);
    ~CBlockStatement() override;

    // Declare the variable into the auto or static-local scope after CheckRedefinition;
    // answer it, or null on a clash (the variable is then not entered).
    CVariable* DeclareAuto(CVariable* variable, const char* position);
    CVariable* DeclareStatic(CVariable* variable, const char* position);
    // The declaration the variable's name clashes with, after Error1009 at `position`: one
    // of this block's scopes, or for a function's outermost block a parameter. Null when
    // the name is free here (it may hide an outer one).
    CVariable* CheckRedefinition(CVariable* variable, const char* position);

    // Appends the statement as the block's last item.
    void AddStatement(CStatement* statement);

    // What the name means inside this block: each block's static locals before its
    // autos, from this block outwards, then the parameters of g_currentFunction. With no
    // block (null `block`) only the parameters are searched.
    static CVariable* FindVariable(const CBlockStatement* block, const CString& name);
    CVariable* FindVariable(const CString& name) const { return FindVariable(this, name); }

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;

private:
    CStatementItem* m_lastItem = nullptr;
};

// The innermost block being parsed; null outside function bodies. Names are looked up from
// here outwards while the text is parsed.
extern CBlockStatement* g_currentBlock;
