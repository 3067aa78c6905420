// Running functions and map functions by name: what runs, and the message of each refusal; the
// watch over runs that never end: every endless shape is looked at in both forms, a look that
// throws ends the run with its frames left for DeleteCallFrames, looks no oftener than their
// interval.
#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "platform/host/headless/HeadlessHost.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/FastForm.h"
#include "script/runtime/RunWatch.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"

namespace {

std::vector<std::string> g_ran;

void TraceHandler() {
    g_ran.push_back("Trace " + std::to_string(g_scriptMemory.LoadUnchecked<int32_t>(
                                   g_currentFrame->LocalCell(0))));
}
// A void built-in without parameters: notes whether its frame has a result cell.
void BeepHandler() {
    g_ran.push_back(ToOffset(g_currentFrame->result) == 0 ? "Beep null" : "Beep cell");
}
// A built-in that takes real time and pumps nothing, as a wait does.
void NapHandler() {
    const int32_t ms = g_scriptMemory.LoadUnchecked<int32_t>(g_currentFrame->LocalCell(0));
    const timespec nap{0, long(ms) * 1'000'000};
    nanosleep(&nap, nullptr);
}

// What the test's watch throws to end a run.
struct Stopped {};

// Stops the run at its `stopAt`-th look, or once `stopAfterMs` of wall time passed since the
// first; counts its looks.
class CountingWatch : public CRunWatch {
public:
    int stopAt = 3;
    double stopAfterMs = -1;
    int looks = 0;

    void Look() override {
        const auto now = std::chrono::steady_clock::now();
        if (looks++ == 0) first = now;
        const double since = std::chrono::duration<double, std::milli>(now - first).count();
        if (stopAfterMs >= 0 ? since >= stopAfterMs : looks >= stopAt) throw Stopped{};
    }

private:
    std::chrono::steady_clock::time_point first;
};

class ScriptRunTest : public ModuleTest {
protected:
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped{host};

    std::vector<StubBuiltIn> BuiltIns() const override { return {}; }

    void SetUp() override {
        g_scriptMemory.Reset();
        ModuleTest::SetUp();
        host.SetBoxSink([](const std::string&) {});
        SetObjectRegistry(&g_systemObjects);
        AddSystemFunction("Trace", TYPE_VOID, TraceHandler);
        AddSystemParam(TYPE_INT);
        EndSystemFunction();
        AddSystemFunction("Beep", TYPE_VOID, BeepHandler);
        EndSystemFunction();
        AddSystemFunction("Nap", TYPE_VOID, NapHandler);
        AddSystemParam(TYPE_INT);
        EndSystemFunction();
        SetObjectRegistry(&g_scriptObjects);
        g_ran.clear();
    }
    void TearDown() override {
        SetRunWatch(nullptr);
        g_useFastForm = true;
        DeleteCallFrames();
        module->FreeVariables();
        ModuleTest::TearDown();
        g_scriptMemory.Reset();
    }

    // The text of the last message box, UTF-8; empty when none was shown since the last call.
    std::string TakeBox() {
        if (host.BoxLines().size() == seenBoxes) return "";
        seenBoxes = host.BoxLines().size();
        return host.BoxLines().back();
    }

private:
    size_t seenBoxes = 0;
};

struct RunCase {
    bool map;          // RunMapFunction, else RunFunction
    const char* name;  // as asked
    bool ran;
    const char* message;  // UTF-8 with %s for the name; empty when none
    std::vector<std::string> trace;
};

TEST_F(ScriptRunTest, RunsByNameOrRefusesWithItsMessage) {
    CompileText(
        "void Start() { Trace(1); }\n"
        "static void Hidden() { Trace(2); }\n"
        "int Value() { return 1; }\n"
        "void Takes(int a) { Trace(a); }\n"
        "void Broken() { Trace(missing); }\n"
        "void Declared();\n"
        "mapfunc Town() { Trace(3); }\n"
        "mapfunc Ruin() { Trace(missing); }\n",
        "Main.txt");
    CheckScript(*module);
    module->InitVariables();
    // Both refusals below are of functions that exist: one failed its check, one has no body.
    ASSERT_NE(Function("Broken"), nullptr);
    ASSERT_FALSE(Function("Broken")->runnable);
    ASSERT_NE(Function("Declared"), nullptr);
    ASSERT_EQ(Function("Declared")->body, nullptr);

    const char* noFunction = "非 static 関数 '%s' が見つかりません。";
    const char* noMap = "マップ関数 '%s' が見つかりません。";
    const std::vector<RunCase> cases = {
        {false, "Start", true, "", {"Trace 1"}},
        {false, "Beep", true, "", {"Beep null"}},
        {false, "Missing", false, noFunction, {}},
        {false, "Hidden", false, noFunction, {}},
        {false, "start", false, noFunction, {}},
        {false, "Broken", false, noFunction, {}},
        {false, "Declared", false, noFunction, {}},
        {false, "Town", false, noFunction, {}},
        {false, "Value", false, "関数 '%s' は void 型でなければなりません。", {}},
        {false, "Takes", false, "関数 '%s' は引数を取れません。", {}},
        {false, "Trace", false, "関数 '%s' は引数を取れません。", {}},
        {true, "Town", true, "", {"Trace 3"}},
        {true, "town", false, noMap, {}},
        {true, "Ruin", false, noMap, {}},
        {true, "Start", false, noMap, {}},
        {true, "Nowhere", false, noMap, {}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(std::string(c.map ? "map " : "") + c.name);
        g_ran.clear();
        const CString name(c.name);
        const bool ran = c.map ? module->RunMapFunction(name) : module->RunFunction(name);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(g_ran, c.trace);
        EXPECT_EQ(LiveCallFrameCount(), 0);
        const std::string box = TakeBox();
        if (c.message[0] == '\0') {
            EXPECT_EQ(box, "");
        } else {
            std::string expected = c.message;
            expected.replace(expected.find("%s"), 2, c.name);
            EXPECT_NE(box.find(expected), std::string::npos) << box;
        }
    }
}

TEST_F(ScriptRunTest, EveryEndlessShapeIsLookedAtInBothForms) {
    struct Case {
        const char* name;
        const char* source;  // its Run() never ends
        int framesLeft;      // frames alive when the watch ended it, at least
    } cases[] = {
        {"while", "void Run() { int i; while (1) { i++; } }", 1},
        {"for in place", "void Run() { int i; for (;;) i = i + 1; }", 1},
        {"counted for, reset inside",
         "void Run() { int i; int s; for (i = 0; i < 10; i++) { s += i; if (i == 9) i = 0; } }", 1},
        {"do", "void Run() { int i; do { i++; } while (1); }", 1},
        {"goto", "void Run() { int i; again: i++; goto again; }", 1},
        {"switch in a loop",
         "void Run() { int i; while (1) { switch (i % 3) { case 0: i++; break; default: i += 2; } "
         "} }",
         1},
        {"continue", "void Run() { int i; while (1) { i++; if (i % 2) continue; i += 3; } }", 1},
        {"calls only",
         "void f(int n) { if (n > 0) { f(n - 1); f(n - 1); } }\nvoid Run() { f(60); }", 2},
        {"deep calls only",
         "void f(int n) { if (n < 2000) { f(n + 1); f(n + 1); } }\nvoid Run() { f(0); }", 2},
        {"a built-in that waits", "void Run() { while (1) Nap(3); }", 1},
    };
    CountingWatch watch;
    bool first = true;
    for (const Case& c : cases) {
        for (const bool fast : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fast ? " (flat form)" : " (tree)"));
            if (!first) module->FreeVariables();
            first = false;
            Reset();
            CompileText(c.source);
            CheckScript(*module);
            module->InitVariables();
            g_useFastForm = fast;
            SetRunWatch(&watch);
            watch.looks = 0;
            watch.stopAt = 3;
            EXPECT_THROW(module->RunFunction(CString("Run")), Stopped);
            EXPECT_EQ(watch.looks, 3);
            EXPECT_GE(LiveCallFrameCount(), c.framesLeft);
            DeleteCallFrames();
            EXPECT_EQ(LiveCallFrameCount(), 0);
        }
    }
}

// A look comes at most once in its interval however fast the turns go, and the run goes on
// between looks that throw nothing.
TEST_F(ScriptRunTest, LooksComeNoOftenerThanTheirInterval) {
    CompileText("int n; void Run() { while (1) { n++; } }");
    CheckScript(*module);
    module->InitVariables();
    CountingWatch watch;
    watch.stopAfterMs = 60;
    SetRunWatch(&watch);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(module->RunFunction(CString("Run")), Stopped);
    const double ran =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    EXPECT_LE(watch.looks, int(ran / kRunWatchLookMs) + 2);
    EXPECT_GE(watch.looks, 2);
}

}  // namespace
