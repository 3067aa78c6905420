// Fuzz target: a whole scenario payload (key text first) read by the root, then resolved and
// deleted; a newer version ends in the version exception.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/DataFile.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/ScenarioData.h"

namespace {

kestu::HeadlessHost* g_fuzzHost = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Version messages go to a host that answers every box at once and prints nothing.
    g_fuzzHost = new kestu::HeadlessHost;
    g_fuzzHost->SetBoxSink([](const std::string&) {});
    kestu::SetHost(g_fuzzHost);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDataFile file;
    file.OpenMemory(std::vector<uint8_t>(data, data + size));
    CScenarioData root;
    try {
        if (root.scenarioKey.Load(file) && root.Load(file)) root.ResolveReferences();
    } catch (const CVersionErrorHandler&) {
    }
    return 0;
}
