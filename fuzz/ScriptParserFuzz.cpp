// Fuzz target: any bytes as one script source, parsed into a module, checked and torn down.
#include <cstddef>
#include <cstdint>

#include "../tests/script/GeneratedModule.h"
#include "script/compiler/CompileError.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    DeclareGeneratorBuiltIns();

    CDiscardLog log;
    g_compileLog = &log;
    auto* module = new CScript;
    module->root = new CScriptFolder(nullptr, "S");
    g_compilingScript = module;
    CScriptSource* source = module->root->AddSource("fuzz.ks");
    source->SetText(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    source->ParseText();
    // The module's whole check pass, as the loader runs it after compiling: file statics,
    // static functions, globals, functions and map functions.
    CheckScript(*module);

    DeleteCompiledModule(module);
    FreeGeneratorBuiltIns();
    return 0;
}
