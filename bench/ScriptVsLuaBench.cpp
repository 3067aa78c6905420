// Our script engine against lua5.4, case by case, with checksums compared to Lua's.
//
// Two sets run side by side. "Hand" writes each workload with the operators a script writer
// reaches for (a switch for fib's base case, `--` and `+=`, countdown loops): fib(30), an
// integer loop sum, string concatenation and a switch loop. "Natural" writes them in the
// plain forms (`for (i = 0; i < n; i++)`, `fib(n - 1) + fib(n - 2)`) and adds the sieve, a
// loop of small calls, a loop that builds keys by concatenation and compares each with the one
// before, and records of four ints moved through an `int*` with a `double*` of weights beside
// them. Each case compiles once; then five rounds each time main() five times
// (processor time) and run the Lua script, which runs the same workload five times in one
// process, timing each run with os.clock, and prints its best time and its checksum. Each
// side keeps its best run. No workload overflows 32 bits, so the Lua side needs no masking.
//
// Where the host stack lies against the data a tight loop touches can make the loop take up
// to twice as long (seen at about one stack depth in four; most likely loads stalled behind
// stores that share their low 12 address bits), and it varies from process to process. Lua
// runs in a new process each round, so it meets a new placement each round; our rounds each
// run at a new random stack depth, so both sides see the same spread. The machine is shared
// and one CPU can be slowed for a while by work beside it; each round therefore runs both
// sides on one CPU, the next round on the next, so that a slowed CPU weighs on both alike.
// Counters: ours_ms, lua_ms and ratio (ours / lua, target at most 2.0 each).
#include <alloca.h>
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "script/compiler/CompileError.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptObject.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/StringCell.h"
#include "script/runtime/Variable.h"
#include "tests/script/GeneratedModule.h"

namespace {

// Our script leaves its checksum in the global `result`, and a text case also in the global
// `text` ("<result> <text>"). The Lua part is the body of a function that returns the same
// checksum.
struct Workload {
    const char* name;  // "<set>/<case>"
    const char* ours;
    const char* lua;
    bool hasText;
};

const Workload kWorkloads[] = {
    // --- written with the operators at hand ---
    {"hand/fib",
     "int result;\n"
     "int fib(int n) { int r;\n"
     "  switch (n) { case 0: return 0; case 1: return 1; }\n"
     "  n--; r = fib(n); n--; r += fib(n); return r; }\n"
     "void main() { result = fib(30); }\n",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "return fib(30)\n",
     false},
    {"hand/loop_sum",
     "int result;\n"
     "void main() { int i; int j; int s; s = 0; i = 3000;\n"
     "  while (i--) { j = 1000; while (j--) s += j; }\n"
     "  result = s; }\n",
     "local s = 0\n"
     "for i = 2999, 0, -1 do for j = 999, 0, -1 do s = s + j end end\n"
     "return s\n",
     false},
    {"hand/concat",
     "int result; string text;\n"
     "void main() { int i; int c; string t; c = 0; i = 200000;\n"
     "  while (i--) { t = \"n\"; t += i; t += \"-\"; t += i % 10; if (t < \"n5\") c++; }\n"
     "  result = c; text = t; }\n",
     "local c = 0 local t\n"
     "for i = 199999, 0, -1 do t = \"n\" t = t .. i t = t .. \"-\" t = t .. (i % 10)\n"
     "  if t < \"n5\" then c = c + 1 end end\n"
     "return c .. \" \" .. t\n",
     true},
    {"hand/switch",
     "int result;\n"
     "void main() { int i; int s; s = 0; i = 1000000;\n"
     "  while (i--) {\n"
     "    switch (i % 4) { case 0: s += 1; break; case 1: s += 3; break;\n"
     "      case 2: s -= 1; break; default: s += 2; break; } }\n"
     "  result = s; }\n",
     "local s = 0\n"
     "for i = 999999, 0, -1 do local m = i % 4\n"
     "  if m == 0 then s = s + 1 elseif m == 1 then s = s + 3\n"
     "  elseif m == 2 then s = s - 1 else s = s + 2 end end\n"
     "return s\n",
     false},
    // --- natural forms ---
    {"natural/loops",
     "int result;\n"
     "void main() { int i; int j; int s; s = 0;\n"
     "  for (i = 0; i < 3000; i++) { for (j = 0; j < 1000; j++) { s = s + j; } }\n"
     "  result = s; }\n",
     "local s = 0\n"
     "for i = 0, 2999 do for j = 0, 999 do s = s + j end end\n"
     "return s\n",
     false},
    {"natural/fib",
     "int result;\n"
     "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
     "void main() { result = fib(30); }\n",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "return fib(30)\n",
     false},
    {"natural/sieve",
     "int result;\n"
     "int flags[100001];\n"
     "void main() { int i; int j; int k; int c;\n"
     "  for (k = 0; k < 10; k++) { c = 0;\n"
     "    for (i = 0; i <= 100000; i++) flags[i] = 1;\n"
     "    for (i = 2; i <= 100000; i++) { if (flags[i]) { c++;\n"
     "      for (j = i + i; j <= 100000; j = j + i) flags[j] = 0; } } }\n"
     "  result = c; }\n",
     "local flags = {} local c\n"
     "for k = 0, 9 do c = 0\n"
     "  for i = 0, 100000 do flags[i] = true end\n"
     "  for i = 2, 100000 do if flags[i] then c = c + 1\n"
     "    for j = i + i, 100000, i do flags[j] = false end end end end\n"
     "return c\n",
     false},
    {"natural/switch",
     "int result;\n"
     "void main() { int i; int s; s = 0;\n"
     "  for (i = 0; i < 1000000; i++) {\n"
     "    switch (i % 4) { case 0: s = s + 1; break; case 1: s = s + 3; break;\n"
     "      case 2: s = s - 1; break; default: s = s + 2; break; } }\n"
     "  result = s; }\n",
     "local s = 0\n"
     "for i = 0, 999999 do local m = i % 4\n"
     "  if m == 0 then s = s + 1 elseif m == 1 then s = s + 3\n"
     "  elseif m == 2 then s = s - 1 else s = s + 2 end end\n"
     "return s\n",
     false},
    {"natural/calls",
     "int result;\n"
     "int add(int a, int b) { return a + b; }\n"
     "void main() { int i; int s; s = 0;\n"
     "  for (i = 0; i < 500000; i++) s = add(s, i % 1000);\n"
     "  result = s; }\n",
     "local function add(a, b) return a + b end\n"
     "local s = 0\nfor i = 0, 499999 do s = add(s, i % 1000) end\n"
     "return s\n",
     false},
    {"natural/strings",
     "int result; string text;\n"
     "void main() { int i; int c; string key; string last; c = 0; last = \"\";\n"
     "  for (i = 0; i < 100000; i++) {\n"
     "    key = \"item\" + (i % 1000) + \":\" + (i % 7);\n"
     "    if (key == last) c = c + 1000;\n"
     "    if (key < last) c = c + 1; else if (key > last) c = c + 2;\n"
     "    last = key; }\n"
     "  result = c; text = last; }\n",
     "local c = 0 local last = \"\" local key\n"
     "for i = 0, 99999 do\n"
     "  key = \"item\" .. (i % 1000) .. \":\" .. (i % 7)\n"
     "  if key == last then c = c + 1000 end\n"
     "  if key < last then c = c + 1 elseif key > last then c = c + 2 end\n"
     "  last = key end\n"
     "return c .. \" \" .. last\n",
     true},
    {"natural/records",
     "int result;\n"
     "int cells[4000]; double weights[1000];\n"
     "void main() { int* p; double* q; int i; int k; int step; int s; double e;\n"
     "  p = cells; q = weights;\n"
     "  for (i = 0; i < 1000; i++) { k = i * 4; p[k] = i; p[k + 1] = i * 7 % 1000;\n"
     "    p[k + 2] = i % 7 - 3; p[k + 3] = i % 5 - 2; q[i] = i * 0.25; }\n"
     "  e = 0.0;\n"
     "  for (step = 0; step < 300; step++) {\n"
     "    for (i = 0; i < 1000; i++) { k = i * 4;\n"
     "      p[k] = p[k] + p[k + 2]; p[k + 1] = p[k + 1] + p[k + 3];\n"
     "      if (p[k] < 0 || p[k] > 1000) p[k + 2] = -p[k + 2];\n"
     "      if (p[k + 1] < 0 || p[k + 1] > 1000) p[k + 3] = -p[k + 3];\n"
     "      e = e + q[i] * p[k + 2]; } }\n"
     "  s = 0; for (i = 0; i < 4000; i++) s = s + p[i];\n"
     "  result = s + (int)(e * 4.0); }\n",
     "local p, q = {}, {}\n"
     "for i = 0, 999 do local k = i * 4 p[k] = i p[k + 1] = i * 7 % 1000\n"
     "  p[k + 2] = i % 7 - 3 p[k + 3] = i % 5 - 2 q[i] = i * 0.25 end\n"
     "local e = 0.0\n"
     "for step = 0, 299 do\n"
     "  for i = 0, 999 do local k = i * 4\n"
     "    p[k] = p[k] + p[k + 2] p[k + 1] = p[k + 1] + p[k + 3]\n"
     "    if p[k] < 0 or p[k] > 1000 then p[k + 2] = -p[k + 2] end\n"
     "    if p[k + 1] < 0 or p[k + 1] > 1000 then p[k + 3] = -p[k + 3] end\n"
     "    e = e + q[i] * p[k + 2] end end\n"
     "local s = 0 for i = 0, 3999 do s = s + p[i] end\n"
     "return s + math.tointeger(e * 4.0)\n",
     false},
};

// Best of this many timed runs, on both sides, in each of kRounds rounds.
constexpr int kRuns = 5;
constexpr int kRounds = 5;

class CQuietLog : public CCompileLog {
public:
    std::string bytes;
    void Write(const char* text, size_t length) override { bytes.append(text, length); }
};

// Processor time of the process, as Lua's os.clock counts it: other work on the machine
// does not count against either side.
double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct LuaAnswer {
    bool ok = false;
    double seconds = 0;
    std::string checksum;
};

// Runs the workload in lua5.4: best os.clock time of kRuns runs, and the checksum of the last.
LuaAnswer RunLua(const Workload& w) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "kestu_script_vs_lua.lua";
    std::ofstream(file) << "local function workload()\n"
                        << w.lua << "end\n"
                        << "local best, sum = math.huge, nil\n"
                           "for run = 1, "
                        << kRuns
                        << " do\n"
                           "  local t = os.clock() sum = workload() t = os.clock() - t\n"
                           "  if t < best then best = t end\n"
                           "end\n"
                           "print(string.format('%.9f', best)) print(sum)\n";
    LuaAnswer answer;
    const std::string command = "lua5.4 " + file.string() + " 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::string out;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        const int status = pclose(pipe);
        const size_t line = out.find('\n');
        if (status == 0 && line != std::string::npos) {
            answer.seconds = std::strtod(out.c_str(), nullptr);
            answer.checksum = out.substr(line + 1);
            while (!answer.checksum.empty() && answer.checksum.back() == '\n') {
                answer.checksum.pop_back();
            }
            answer.ok = answer.seconds > 0;
        }
    }
    // tools/callgrind-vs-lua.sh counts Lua's instructions on the very script that ran.
    if (const char* keep = std::getenv("KESTU_BENCH_KEEP_LUA")) {
        std::error_code ignored;
        std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing,
                                   ignored);
    }
    std::filesystem::remove(file);
    return answer;
}

// The checksum our run left: `result`, then " " and `text` for a text case.
std::string OurChecksum(CScript& module, const Workload& w) {
    const CVariable* result = module.FindVariable(CString("result"));
    std::string sum = std::to_string(
        g_scriptMemory.LoadUnchecked<int32_t>(ScriptAddr{ToOffset(result->CellAddress())}));
    if (w.hasText) {
        CString text;
        StringCell::Load(module.FindVariable(CString("text"))->CellAddress(), text);
        sum += " ";
        sum.append(text.text, size_t(text.length));
    }
    return sum;
}

// Pins the process (and the Lua process it starts) to one CPU of those it may use, a
// different one for each round; the old mask comes back at the end.
class CRoundCpu {
public:
    explicit CRoundCpu(int round) {
        m_pinned = sched_getaffinity(0, sizeof m_old, &m_old) == 0;
        if (!m_pinned) return;
        std::vector<int> cpus;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_old)) cpus.push_back(cpu);
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpus[size_t(round) % cpus.size()], &one);
        m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~CRoundCpu() {
        if (m_pinned) sched_setaffinity(0, sizeof m_old, &m_old);
    }
    CRoundCpu(const CRoundCpu&) = delete;
    CRoundCpu& operator=(const CRoundCpu&) = delete;

private:
    cpu_set_t m_old;
    bool m_pinned = false;
};

// A random multiple of 16 below 4 KiB: where the next round's runs place their stack.
size_t RandomStackDepth() {
    static std::mt19937 random{std::random_device{}()};
    return std::uniform_int_distribution<size_t>(0, 255)(random) * 16;
}

// Best processor time of kRuns runs of `main`, made `depth` bytes further down the stack.
[[gnu::noinline]] double BestRunAtDepth(CScriptFunction* main, size_t depth) {
    volatile char* pad = static_cast<volatile char*>(alloca(depth + 16));
    pad[0] = 0;  // the pad is used, so it stays
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const double start = ProcessSeconds();
        RunInNewFrame(main);
        best = std::min(best, ProcessSeconds() - start);
    }
    pad[depth] = 1;
    return best;
}

void BM_ScriptVsLua(benchmark::State& state, const Workload* w) {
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
        for (auto _ : state) {
        }
    } else {
        // Rounds alternate our runs with Lua's, so that a busy spell of the machine weighs
        // on both sides alike; each side keeps its best run over all rounds.
        double best = 1e9;
        LuaAnswer lua;
        lua.seconds = 1e9;
        bool luaOk = true;
        std::string luaChecksum;
        static int cpuRound = 0;  // counts on over the cases, so each round moves on
        for (auto _ : state) {
            const CRoundCpu cpu(cpuRound++);
            const double roundBest = BestRunAtDepth(main, RandomStackDepth());
            state.SetIterationTime(roundBest);
            best = std::min(best, roundBest);
            const LuaAnswer round = RunLua(*w);
            luaOk = luaOk && round.ok;
            luaChecksum = round.checksum;
            lua.seconds = std::min(lua.seconds, round.seconds);
        }
        lua.ok = luaOk;
        lua.checksum = luaChecksum;
        const std::string ours = OurChecksum(*module, *w);
        if (!lua.ok) {
            state.SkipWithError("lua5.4 failed");
        } else if (ours != lua.checksum) {
            state.SkipWithError(("checksum " + ours + ", lua " + lua.checksum).c_str());
        }
        state.counters["ours_ms"] = best * 1e3;
        state.counters["lua_ms"] = lua.seconds * 1e3;
        state.counters["ratio"] = lua.ok ? best / lua.seconds : -1.0;
        state.SetLabel(ours.substr(0, 24));
    }
    DeleteCallFrames();
    module->FreeVariables();
    DeleteCompiledModule(module);
    g_scriptMemory.Reset();
}

const bool kRegistered = [] {
    for (const Workload& w : kWorkloads) {
        benchmark::RegisterBenchmark((std::string("ScriptVsLua/") + w.name).c_str(), BM_ScriptVsLua,
                                     &w)
            ->Iterations(kRounds)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
