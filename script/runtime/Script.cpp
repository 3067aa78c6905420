// The script module's declarations and their lookups: globals, functions, map functions.
#include "script/runtime/Script.h"

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/Variable.h"

// Enters declarations into the module's three chains and looks them up by name. The Declare
// methods go through CheckRedefinition and append only when the name is free; the Add methods
// append directly and leave uniqueness to the caller. Lookups cast what a chain returns without a
// check, so each chain must hold only its own kind of declaration.
CScript* g_compilingScript = nullptr;
CDeclarationChain g_systemFunctions;

CScript::~CScript() {
    globals.Delete();
    functions.Delete();
    mapFunctions.Delete();
    delete root;
    root = nullptr;
}

CVariable* CScript::DeclareVariable(CVariable* variable, const char* position) {
    // On a clash the variable is neither linked nor deleted here, so it stays with the caller.
    if (CheckRedefinition(variable, position) != nullptr) return nullptr;
    return AddVariable(variable);
}

CScriptFunction* CScript::DeclareFunction(CScriptFunction* function, const char* position) {
    if (CheckRedefinition(function, position) != nullptr) return nullptr;
    return AddFunction(function);
}

CScriptFunction* CScript::DeclareMapFunction(CScriptFunction* function, const char* position) {
    if (CheckRedefinition(function, position) != nullptr) return nullptr;
    return AddMapFunction(function);
}

CDeclaration* CScript::CheckRedefinition(CDeclaration* declaration, const char* position) {
    const CString& name = declaration->name;
    CDeclaration* clash = globals.Find(name);
    if (clash == nullptr) clash = functions.Find(name);
    if (clash == nullptr) clash = mapFunctions.Find(name);
    if (clash != nullptr) {
        // A clash without a source has no path to print, so it takes the same-file message; this
        // test also keeps the other branch from dereferencing null.
        if (clash->source == declaration->source || clash->source == nullptr) {
            ReportCompileError(position, kErrorSameFile, name.text);
        } else {
            ReportCompileError(position, kErrorOtherFile, name.text,
                               clash->source->GetFullPath().text);
        }
        return clash;
    }
    clash = g_systemFunctions.Find(name);
    if (clash != nullptr) ReportCompileError(position, kErrorSystemFunction, name.text);
    return clash;
}

CVariable* CScript::AddVariable(CVariable* variable) {
    // Read before Append, so the index is the number of globals already there: the first gets 0.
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
    // The module's own function wins over a system function of the same name, which AddFunction
    // would let in untested.
    if (CDeclaration* found = functions.Find(name)) return static_cast<CScriptFunction*>(found);
    return static_cast<CScriptFunction*>(g_systemFunctions.Find(name));
}

CScriptFunction* CScript::FindMapFunction(const CString& name) const {
    return static_cast<CScriptFunction*>(mapFunctions.Find(name));
}
