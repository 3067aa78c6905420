// Parse plus teardown of generated sources of each profile, at 1 MiB and 2 MiB (wall time).
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/script/GeneratedModule.h"
#include "../tests/script/ScriptSourceGenerator.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptSource.h"

namespace {

// One compile of `text` into a fresh module, then the shutdown order of teardown.
void ParseAndTearDown(const std::string& text) {
    auto* module = new CScript;
    module->root = new CScriptFolder(nullptr, "S");
    g_compilingScript = module;
    CScriptSource* source = module->root->AddSource("bench.ks");
    source->SetText(text.data(), static_cast<int32_t>(text.size()));
    source->ParseText();
    DeleteCompiledModule(module);
}

void BM_ParseSource(benchmark::State& state) {
    const auto profile = static_cast<SourceProfile>(state.range(0));
    const size_t bytes = static_cast<size_t>(state.range(1)) << 20;
    ScriptSourceGenerator generator(42);
    const std::string text = generator.Generate(profile, bytes);
    DeclareGeneratorBuiltIns();
    // One parse before the timed ones, so that every size meets a heap grown once already.
    ParseAndTearDown(text);
    for (auto _ : state) ParseAndTearDown(text);
    FreeGeneratorBuiltIns();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Profiles: 0 typical, 1 many declarations, 2 one huge function, 3 big switch, 4 comments
// only, 5 just below the nesting limits; sizes in MiB. The parse runs on a thread of its own, so
// the CPU column counts the whole process; Time is the wall time the targets are given in.
BENCHMARK(BM_ParseSource)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 2}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
