// Script and system functions: return type, locals with the parameters first, body.
#pragma once

#include "script/nodes/Expression.h"
#include "script/runtime/Declaration.h"
#include "script/runtime/Scope.h"

class CBlockStatement;

// The function whose header or body is being parsed or checked.
extern class CScriptFunction* g_currentFunction;

class CScriptFunction : public CDeclaration {
public:
    using Handler = void (*)();

    TypeCode returnType;
    CVariableList locals;  // parameters first, then the autos of every block; count = locals
    int parameterCount = 0;
    CScope* parameterScope;           // over `locals`; the parameters are declared in it
    CBlockStatement* body = nullptr;  // null for a system function and until parsed
    Handler handler;                  // set for a system function only

    CScriptFunction(const CString& name, TypeCode returnType, const char* position,
                    Handler handler);
    ~CScriptFunction() override;

    // The parameter of that name (the first one when two share it), or null.
    CVariable* FindParameter(const CString& name) const { return parameterScope->Find(name); }
};
