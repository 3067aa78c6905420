// The compound statement: its two scopes of locals and the lookup of names inside it.
#pragma once

#include "script/runtime/Scope.h"
#include "script/runtime/Statement.h"

class CStatementItem;
class CVariable;

class CBlockStatement : public CStatement {
public:
    CScope* autoScope;    // over the local list of g_currentFunction
    CScope* staticScope;  // over the static-local list of g_currentSource
    CStatementItem* firstItem = nullptr;
    CBlockStatement* parent;  // null for a function's outermost block
    CStatement* successor = nullptr;
    ExecMode successorMode = MODE_ENTER;

    // Opens both scopes at the current ends of their lists.
    CBlockStatement(const char* position, CBlockStatement* parent);

    // What the name means inside this block: each block's static locals before its
    // autos, from this block outwards, then the parameters of g_currentFunction. With no
    // block (null `block`) only the parameters are searched.
    static CVariable* FindVariable(const CBlockStatement* block, const CString& name);
    CVariable* FindVariable(const CString& name) const { return FindVariable(this, name); }

    bool Check(CStatement* next, ExecMode nextMode) override;
    void Execute(ExecMode mode) override;
};

// The innermost block being parsed; null outside function bodies. Names are looked up from
// here outwards while the text is parsed.
extern CBlockStatement* g_currentBlock;
