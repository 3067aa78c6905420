// The watch over runs that never end: every endless shape is looked at in both forms, a look
// that throws ends the run with its frames left for DeleteCallFrames, and the looks come no
// oftener than their interval. (Kept apart from ScriptRunTest.cpp: the fast form's differential
// test runs that file's sources, and these never end.)
#include <time.h>

#include <chrono>
#include <string>

#include "RunModuleFixture.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/FastForm.h"
#include "script/runtime/RunWatch.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptMemory.h"

namespace {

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

class RunWatchTest : public RunModuleTest {
protected:
    void SetUp() override {
        RunModuleTest::SetUp();
        SetObjectRegistry(&g_systemObjects);
        AddSystemFunction("Nap", TYPE_VOID, NapHandler);
        AddSystemParam(TYPE_INT);
        EndSystemFunction();
        SetObjectRegistry(&g_scriptObjects);
    }
    void TearDown() override {
        SetRunWatch(nullptr);
        g_useFastForm = true;
        RunModuleTest::TearDown();
    }
};

TEST_F(RunWatchTest, EveryEndlessShapeIsLookedAtInBothForms) {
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
TEST_F(RunWatchTest, LooksComeNoOftenerThanTheirInterval) {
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
