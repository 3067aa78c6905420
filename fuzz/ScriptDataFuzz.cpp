// Fuzz target: any bytes as the script data file's payload, read, compiled, checked, torn down.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/script/GeneratedModule.h"
#include "platform/DataFile.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"

namespace {

// Larger payloads only make the parser's runs slower, not the reader's paths different.
constexpr size_t kMaxInput = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    DeclareGeneratorBuiltIns();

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

    DeleteCompiledModule(module);
    FreeGeneratorBuiltIns();
    return 0;
}
