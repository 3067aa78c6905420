// The script module's declarations and their lookups: globals, functions, map functions.
#pragma once

#include <cstdint>

#include "script/runtime/Declaration.h"

class CDataFile;
class CScriptFolder;
class CScriptFunction;
class CVariable;
enum StorageClass : int32_t;  // Variable.h

class CScript {
public:
    CDeclarationChain globals;
    CDeclarationChain functions;  // the non-static functions
    CDeclarationChain mapFunctions;
    CScriptFolder* root = nullptr;  // owned: the whole source tree

    CScript() = default;
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;
    ~CScript();

    // Declare into the module after CheckRedefinition; answer the declaration, or null on
    // a clash (it is then not entered).
    CVariable* DeclareVariable(CVariable* variable, const char* position);
    CScriptFunction* DeclareFunction(CScriptFunction* function, const char* position);
    CScriptFunction* DeclareMapFunction(CScriptFunction* function, const char* position);
    // The module's globals, functions and map functions share one name space with the
    // system functions. Answers the clashing declaration after Error1006 (same source),
    // Error1007 (another source, by its full path) or Error1008 (a system function) at
    // `position`; null when the name is free.
    CDeclaration* CheckRedefinition(CDeclaration* declaration, const char* position);

    // Appends without any test. A global's storage index is its place in the chain.
    CVariable* AddVariable(CVariable* variable);
    CScriptFunction* AddFunction(CScriptFunction* function);
    CScriptFunction* AddMapFunction(CScriptFunction* function);

    CVariable* FindVariable(const CString& name) const;
    // A non-static function of the module, else a system function, else null.
    CScriptFunction* FindFunction(const CString& name) const;
    CScriptFunction* FindMapFunction(const CString& name) const;

    // The storage of every static and global variable: one STATIC block of the arena,
    // laid out at the first InitVariables (per source in tree order its file statics, then
    // its static locals; then the globals), so that each keeps one address for the run.
    // InitVariables makes the cells addressable, zeroes them and runs the initialisers;
    // FreeVariables frees the string texts and poisons the cells. Freeing before the first
    // initialisation, or twice, does nothing.
    void InitVariables();
    void FreeVariables();
    // Whether InitVariables made the storage and FreeVariables has not freed it since.
    bool VariablesLive() const { return m_variablesLive; }

    // Runs a non-static void function without parameters (or such a system function) by
    // name, in a frame of its own without result cell; a map function by name. False after
    // the message box of a missing or unsuitable function. A function whose check failed,
    // or that has no body, counts as missing.
    bool RunFunction(const CString& name);
    bool RunMapFunction(const CString& name);

    // The variable section of one storage class (SavedVariables.cpp): every folder and
    // source name in tree order with the file statics of that class, the marker, then the
    // globals of that class. LoadVariables throws CScriptLoadErrorHandler when a name or
    // the marker does not fit the loaded scripts; the values read before stay.
    void SaveVariables(CDataFile& file, StorageClass storageClass) const;
    void LoadVariables(CDataFile& file, StorageClass storageClass);

private:
    uint32_t m_staticBlock = 0;  // script address of the STATIC block; 0 until laid out
    uint32_t m_staticSize = 0;
    bool m_variablesLive = false;
};

// The module that receives module-wide declarations and answers global lookups.
extern CScript* g_compilingScript;
// The built-in functions, in registration order; their number is its count.
extern CDeclarationChain g_systemFunctions;
