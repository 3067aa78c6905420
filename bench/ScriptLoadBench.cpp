// The whole load of generated scripts: "DATA\Script.dat" written once, then read, compiled,
// checked and torn down, each phase timed (ms per load beside the total).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "../tests/script/GeneratedModule.h"
#include "../tests/script/ScriptSourceGenerator.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/host/Host.h"
#include "platform/host/headless/HeadlessHost.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/SourceTreeWalk.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kKey[] = "load bench key";

// Counts the compile messages: a generated source is valid and should give none.
class CCountingLog : public CCompileLog {
public:
    int64_t writes = 0;
    void Write(const char*, size_t) override { ++writes; }
};

// A project folder of its own, removed at the end.
class CProjectFolder {
public:
    CProjectFolder() {
        std::string pattern = (fs::temp_directory_path() / "kestu-load-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~CProjectFolder() {
        std::error_code ignored;
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The tree the writer stores: one folder "Script" holding the text as "Bench.txt".
bool WriteScriptData(const std::string& text) {
    auto* root = new CScriptFolder(nullptr, "Script");
    root->AddSource("Bench.txt")->SetText(text.data(), static_cast<int32_t>(text.size()));
    GetPathResolver().EnterProjectFolder();
    CDataFile file;
    const bool written = file.Open("DATA\\Script.dat", true) && SaveScriptTree(root, file) &&
                         file.Scramble(kKey) && file.Close();
    delete root;
    DeleteScriptObjects();
    return written;
}

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Phases {
    double load = 0, compile = 0, check = 0, teardown = 0;
};

// Reads the module from the data file, compiles each source as its own compile does, checks
// the module and tears it down, adding each phase's time to `total`.
bool LoadOnce(CCountingLog& log, Phases& total) {
    const Clock::time_point start = Clock::now();
    auto* module = new CScript;
    if (!ReadScriptData(*module, kKey)) {
        delete module;
        return false;
    }
    const Clock::time_point read = Clock::now();
    g_compileLog = &log;
    g_compilingScript = module;
    ForEachSource(module->root, [](CScriptSource* source) { source->ParseText(); });
    const Clock::time_point compiled = Clock::now();
    CheckScript(*module);
    const Clock::time_point checked = Clock::now();
    DeleteCompiledModule(module);
    const Clock::time_point done = Clock::now();
    total.load += Milliseconds(start, read);
    total.compile += Milliseconds(read, compiled);
    total.check += Milliseconds(compiled, checked);
    total.teardown += Milliseconds(checked, done);
    return true;
}

void BM_LoadScripts(benchmark::State& state) {
    const auto profile = static_cast<SourceProfile>(state.range(0));
    const size_t bytes = static_cast<size_t>(state.range(1)) << 20;
    kestu::HeadlessHost host;
    kestu::ScopedHost scopedHost(host);
    CProjectFolder project;
    if (project.Path().empty() || !fs::create_directories(fs::path(project.Path()) / "DATA")) {
        state.SkipWithError("no project folder");
        return;
    }
    GetPathResolver().SetProjectFolder(project.Path());
    ScriptSourceGenerator generator(42);
    if (!WriteScriptData(generator.Generate(profile, bytes))) {
        state.SkipWithError("Script.dat not written");
        return;
    }
    DeclareGeneratorBuiltIns();

    CCountingLog log;
    Phases total;
    // One load before the timed ones, so that every size is measured on a heap that has
    // already grown once, not 1 MiB over several loads and 2 MiB on a fresh heap.
    if (!LoadOnce(log, total)) {
        state.SkipWithError("Script.dat not read");
        return;
    }
    total = Phases{};
    log.writes = 0;
    for (auto _ : state) {
        if (!LoadOnce(log, total)) {
            state.SkipWithError("Script.dat not read");
            break;
        }
    }
    FreeGeneratorBuiltIns();
    using Counter = benchmark::Counter;
    state.counters["load_ms"] = Counter(total.load, Counter::kAvgIterations);
    state.counters["compile_ms"] = Counter(total.compile, Counter::kAvgIterations);
    state.counters["check_ms"] = Counter(total.check, Counter::kAvgIterations);
    state.counters["teardown_ms"] = Counter(total.teardown, Counter::kAvgIterations);
    state.counters["messages"] = Counter(static_cast<double>(log.writes), Counter::kAvgIterations);
}

// Profiles as the parser benchmark: 0 typical, 1 many declarations, 2 one huge function,
// 3 big switch; sizes in MiB. Targets: 1 MiB within 200 ms in all, 2 MiB at most 2.5 times
// as long.
BENCHMARK(BM_LoadScripts)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
