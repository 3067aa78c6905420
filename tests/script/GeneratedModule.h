// The surroundings of a compile of generated sources outside the test fixtures (benchmarks,
// fuzz targets): the built-ins the sources call, and the teardown of a compiled module.
#pragma once

#include "script/compiler/CompileError.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptSource.h"

namespace generated_module {

inline void NoHandler() {}

}  // namespace generated_module

// Takes the compile messages and drops them, so that their formatting still runs.
class CDiscardLog : public CCompileLog {
public:
    void Write(const char*, size_t) override {}
};

// Declares Wait(int) and Message() int, which ScriptSourceGenerator's sources call, and
// selects the script objects' list again.
inline void DeclareGeneratorBuiltIns() {
    SetObjectRegistry(&g_systemObjects);
    AddSystemFunction("Wait", TYPE_VOID, generated_module::NoHandler);
    AddSystemParam(TYPE_INT);
    EndSystemFunction();
    AddSystemFunction("Message", TYPE_INT, generated_module::NoHandler);
    EndSystemFunction();
    SetObjectRegistry(&g_scriptObjects);
}

// Removes the built-ins again.
inline void FreeGeneratorBuiltIns() {
    FreeSystemFunctions();
    SetObjectRegistry(&g_scriptObjects);
}

// The shutdown order of a compiled module: the compiler's state cleared, the module deleted,
// then whatever the registry still holds.
inline void DeleteCompiledModule(CScript* module) {
    g_currentSource = nullptr;
    g_currentFunction = nullptr;
    g_currentBlock = nullptr;
    g_compilingScript = nullptr;
    g_compileLog = nullptr;
    delete module;
    DeleteScriptObjects();
}
