// The script module's declarations and their lookups: globals, functions, map functions.
#include "script/runtime/Script.h"

#include "script/runtime/ScriptFunction.h"
#include "script/runtime/Variable.h"

CScript* g_compilingScript = nullptr;
CDeclarationChain g_systemFunctions;

CScript::~CScript() {
    globals.Delete();
    functions.Delete();
    mapFunctions.Delete();
}

CVariable* CScript::AddVariable(CVariable* variable) {
    variable->storageIndex = globals.count;
    globals.Append(variable);
    return variable;
}

CScriptFunction* CScript::AddFunction(CScriptFunction* function) {
    functions.Append(function);
    return function;
}

CScriptFunction* CScript::AddMapFunction(CScriptFunction* function) {
    mapFunctions.Append(function);
    return function;
}

CVariable* CScript::FindVariable(const CString& name) const {
    return static_cast<CVariable*>(globals.Find(name));
}

CScriptFunction* CScript::FindFunction(const CString& name) const {
    if (CDeclaration* found = functions.Find(name)) return static_cast<CScriptFunction*>(found);
    return static_cast<CScriptFunction*>(g_systemFunctions.Find(name));
}

CScriptFunction* CScript::FindMapFunction(const CString& name) const {
    return static_cast<CScriptFunction*>(mapFunctions.Find(name));
}
