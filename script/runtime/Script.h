// The script module's declarations and their lookups: globals, functions, map functions.
#pragma once

#include "script/runtime/Declaration.h"

class CScriptFunction;
class CVariable;

class CScript {
public:
    CDeclarationChain globals;
    CDeclarationChain functions;  // the non-static functions
    CDeclarationChain mapFunctions;

    CScript() = default;
    ~CScript();

    // Appends without any test; the declaring side checks names first. A global's
    // storage index is its place in the chain.
    CVariable* AddVariable(CVariable* variable);
    CScriptFunction* AddFunction(CScriptFunction* function);
    CScriptFunction* AddMapFunction(CScriptFunction* function);

    CVariable* FindVariable(const CString& name) const;
    // A non-static function of the module, else a system function, else null.
    CScriptFunction* FindFunction(const CString& name) const;
    CScriptFunction* FindMapFunction(const CString& name) const;
};

// The module that receives module-wide declarations and answers global lookups.
extern CScript* g_compilingScript;
// The built-in functions, in the order of their table.
extern CDeclarationChain g_systemFunctions;
