// Fuzz target: any bytes read as the variable section of both storage classes over loaded scripts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SavedVariablesModule.h"
#include "platform/DataFile.h"
#include "script/runtime/SavedVariables.h"
#include "script/runtime/Variable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CScript* module = SavedVariablesModule();
    for (StorageClass c : {SC_GLOBALSAVE, SC_LOCALSAVE}) {
        CDataFile file;
        file.OpenMemory(std::vector<uint8_t>(data, data + size));
        try {
            module->LoadVariables(file, c);
        } catch (const CScriptLoadErrorHandler&) {
        }
    }
    // Back to the initial values, as a refused global save does; string texts are freed.
    module->FreeVariables();
    module->InitVariables();
    return 0;
}
