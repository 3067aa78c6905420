// Our script engine against lua5.4 on five workloads (loops, fib, sieve, switch loop, calls).
//
// Each case compiles its source once and times whole runs of main(); the same workload runs
// in the lua5.4 interpreter as a separate process, its start-up (an empty script) subtracted.
// Counters: ours_ms, lua_ms and ratio (ours / lua, target at most 2.0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "script/compiler/CompileError.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptObject.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/Variable.h"

namespace {

struct Workload {
    const char* name;
    int32_t expected;  // main() leaves this in `result`; a mismatch fails the case
    const char* ours;
    const char* lua;
};

// Sizes chosen so one Lua run takes tens of milliseconds, well above process start-up noise.
const Workload kWorkloads[] = {
    {"loops", 499500000,
     "int result;\n"
     "void main() { int i; int j; int s; s = 0;\n"
     "  for (i = 0; i < 1000; i++) { for (j = 0; j < 1000; j++) { s = s + j; } }\n"
     "  result = s; }\n",
     "local s = 0\n"
     "for i = 0, 999 do for j = 0, 999 do s = (s + j) & 0xffffffff end end\n"},
    {"fib", 46368,
     "int result;\n"
     "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
     "void main() { result = fib(24); }\n",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local r = fib(24)\n"},
    {"sieve", 9592,
     "int result;\n"
     "int flags[100001];\n"
     "void main() { int i; int j; int k; int c;\n"
     "  for (k = 0; k < 5; k++) { c = 0;\n"
     "    for (i = 0; i <= 100000; i++) flags[i] = 1;\n"
     "    for (i = 2; i <= 100000; i++) { if (flags[i]) { c++;\n"
     "      for (j = i + i; j <= 100000; j = j + i) flags[j] = 0; } } }\n"
     "  result = c; }\n",
     "local flags = {}\nlocal c\n"
     "for k = 0, 4 do c = 0\n"
     "  for i = 0, 100000 do flags[i] = true end\n"
     "  for i = 2, 100000 do if flags[i] then c = c + 1\n"
     "    for j = i + i, 100000, i do flags[j] = false end end end end\n"},
    {"switch", 375000,
     "int result;\n"
     "void main() { int i; int s; s = 0;\n"
     "  for (i = 0; i < 300000; i++) {\n"
     "    switch (i % 4) { case 0: s = s + 1; break; case 1: s = s + 3; break;\n"
     "      case 2: s = s - 1; break; default: s = s + 2; break; } }\n"
     "  result = s; }\n",
     "local s = 0\n"
     "for i = 0, 299999 do local m = i % 4\n"
     "  if m == 0 then s = s + 1 elseif m == 1 then s = s + 3\n"
     "  elseif m == 2 then s = s - 1 else s = s + 2 end end\n"},
    {"calls", int32_t(19999900000LL & 0xffffffff),
     "int result;\n"
     "int add(int a, int b) { return a + b; }\n"
     "void main() { int i; int s; s = 0;\n"
     "  for (i = 0; i < 200000; i++) s = add(s, i);\n"
     "  result = s; }\n",
     "local function add(a, b) return (a + b) & 0xffffffff end\n"
     "local s = 0\nfor i = 0, 199999 do s = add(s, i) end\n"},
};

class CQuietLog : public CCompileLog {
public:
    std::string bytes;
    void Write(const char* text, size_t length) override { bytes.append(text, length); }
};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Best of a few runs of the interpreter on `code`, in seconds.
double TimeLua(const std::string& code, int runs) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "kestu_script_vs_lua.lua";
    std::ofstream(file) << code;
    const std::string command = "lua5.4 " + file.string() + " >/dev/null 2>&1";
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) return -1.0;
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    std::filesystem::remove(file);
    return best;
}

// One process runs the workload this many times, so start-up and scheduling noise shrink
// against the work.
constexpr int kLuaRepeats = 10;

// Seconds of one Lua run of the workload; negative when the interpreter failed.
double LuaWorkloadSeconds(const Workload& w) {
    static const double startup = TimeLua("", 10);
    const std::string code =
        "for rep = 1, " + std::to_string(kLuaRepeats) + " do\n" + w.lua + "end\n";
    const double whole = TimeLua(code, 3);
    if (whole < 0) return -1.0;
    return std::max(whole - startup, 1e-6) / kLuaRepeats;
}

void BM_Script(benchmark::State& state, const Workload* w) {
    g_scriptMemory.Reset();
    SetObjectRegistry(&g_scriptObjects);
    CQuietLog log;
    g_compileLog = &log;
    auto* module = new CScript;
    module->root = new CScriptFolder(nullptr, "S");
    g_compilingScript = module;
    const std::string text = w->ours;
    CScriptSource* source = module->root->AddSource("bench.ks");
    source->SetText(text.data(), static_cast<int32_t>(text.size()));
    source->ParseText();
    for (CDeclaration* d = module->globals.head; d; d = d->next) {
        static_cast<CVariable*>(d)->Check();
    }
    for (CDeclaration* d = module->functions.head; d; d = d->next) {
        static_cast<CScriptFunction*>(d)->CheckBody();
    }
    module->InitVariables();
    auto* main = static_cast<CScriptFunction*>(module->functions.Find(CString("main")));
    if (main == nullptr || !log.bytes.empty()) {
        state.SkipWithError(("compile failed: " + log.bytes).c_str());
    } else {
        double total = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            RunInNewFrame(main);
            total += Seconds(std::chrono::steady_clock::now() - start);
        }
        auto* result = module->FindVariable(CString("result"));
        const int32_t got =
            g_scriptMemory.LoadUnchecked<int32_t>(ScriptAddr{ToOffset(result->CellAddress())});
        if (got != w->expected) state.SkipWithError("wrong result");
        const double ours = total / double(state.iterations());
        const double lua = LuaWorkloadSeconds(*w);
        if (lua < 0) state.SkipWithError("lua5.4 failed");
        state.counters["ours_ms"] = ours * 1e3;
        state.counters["lua_ms"] = lua * 1e3;
        state.counters["ratio"] = lua > 0 ? ours / lua : -1.0;
    }
    DeleteCallFrames();
    module->FreeVariables();
    g_currentSource = nullptr;
    g_currentFunction = nullptr;
    g_currentBlock = nullptr;
    g_compilingScript = nullptr;
    g_compileLog = nullptr;
    delete module;
    DeleteScriptObjects();
    g_scriptMemory.Reset();
}

const bool kRegistered = [] {
    for (const Workload& w : kWorkloads) {
        benchmark::RegisterBenchmark((std::string("ScriptVsLua/") + w.name).c_str(), BM_Script, &w)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
