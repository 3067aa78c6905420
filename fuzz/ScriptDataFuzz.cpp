// Fuzz target: any bytes as the script data file's payload, read, compiled, checked, torn down.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/DataFile.h"
#include "script/compiler/CompileError.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptSource.h"

namespace {

// Takes the messages, so that their formatting runs too.
class CDiscardLog : public CCompileLog {
public:
    void Write(const char*, size_t) override {}
};

void NoHandler() {}

// Larger payloads only make the parser's runs slower, not the reader's paths different.
constexpr size_t kMaxInput = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    SetObjectRegistry(&g_systemObjects);
    AddSystemFunction("Wait", TYPE_VOID, NoHandler);
    AddSystemParam(TYPE_INT);
    EndSystemFunction();
    AddSystemFunction("Message", TYPE_INT, NoHandler);
    EndSystemFunction();
    SetObjectRegistry(&g_scriptObjects);

    // The steps of the module's load after the envelope: version, tree, then compile and
    // check only a tree that loaded whole, as the loader does.
    CDiscardLog log;
    auto* module = new CScript;
    CDataFile file;
    file.OpenMemory(std::vector<uint8_t>(data, data + size));
    uint32_t version = 0;
    if (file.Read32(version) && version == kScriptDataVersion) {
        module->root = new CScriptFolder(nullptr, "");
        if (LoadScriptTree(module->root, file)) CompileScriptTree(*module, &log);
    }
    file.Close();

    g_currentSource = nullptr;
    g_currentFunction = nullptr;
    g_currentBlock = nullptr;
    g_compilingScript = nullptr;
    g_compileLog = nullptr;
    delete module;
    DeleteScriptObjects();
    FreeSystemFunctions();
    SetObjectRegistry(&g_scriptObjects);
    return 0;
}
