// Running compiled scripts: control flow, calls and frames, variables, subscripts, unwinding.
#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "app/GameFlow.h"
#include "platform/DataFile.h"
#include "script/compiler/ExpressionParser.h"
#include "script/compiler/StatementParser.h"
#include "script/compiler/SystemFunctions.h"
#include "script/compiler/UntypedNodes.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"
#include "script/runtime/TypeHandler.h"
#include "script/runtime/Variable.h"

namespace {

// The arguments of the script's Trace calls, in the order they ran. A test that runs twice clears
// it in between.
std::vector<int> g_trace;
// The module ResetHandler works on, since a plain handler has no fixture to ask. It must be set
// again after each Reset() of the fixture, which starts a fresh module.
CScript* g_module = nullptr;

// Argument i of the running built-in, read from its own frame. The load is unchecked, so the
// parameter must be declared and be an int.
int IntArgument(int i) {
    return g_scriptMemory.LoadUnchecked<int32_t>(g_currentFrame->LocalCell(i));
}
void TraceHandler() {
    g_trace.push_back(IntArgument(0));
}
// Leaves the script as the game flow does. It is declared to return an int, so that scripts can
// call it inside an argument or a conditional, but it never returns.
void ThrowHandler() {
    throw CExitHandler();
}
// What the load menu's reset does: every frame and variable cell goes while the script's
// host frames are still on the stack, then the game flow leaves them.
void ResetHandler() {
    // Frames go before the variables, and the variables start again before the throw, so the host
    // frames unwind over storage that has already been replaced.
    DeleteCallFrames();
    g_module->FreeVariables();
    g_module->InitVariables();
    throw CInitHandler();
}

// Fixture that compiles a text, runs its functions and compares what they traced. A test calls
// Build, checks Codes(), then calls Run; Traced does these in one go. Between two texts it calls
// Reset() and points g_module at the new module.
class RuntimeTest : public ModuleTest {
protected:
    // No stubs: SetUp registers the few built-ins these tests call, with handlers that really act.
    std::vector<StubBuiltIn> BuiltIns() const override { return {}; }

    void SetUp() override {
        g_scriptMemory.Reset();
        ModuleTest::SetUp();
        // Functions are added to the current registry, so the system one is current just for these
        // calls and the script one is put back before a test compiles. AddSystemParam belongs to
        // the function opened last, until EndSystemFunction closes it.
        SetObjectRegistry(&g_systemObjects);
        AddSystemFunction("Trace", TYPE_VOID, TraceHandler);
        AddSystemParam(TYPE_INT);
        EndSystemFunction();
        AddSystemFunction("Throw", TYPE_INT, ThrowHandler);
        AddSystemParam(TYPE_INT);
        EndSystemFunction();
        AddSystemFunction("Reset", TYPE_INT, ResetHandler);
        EndSystemFunction();
        SetObjectRegistry(&g_scriptObjects);
        g_trace.clear();
        g_module = module;
    }
    void TearDown() override {
        // Frames and variable cells are let go while the module and the arena still exist; the
        // arena is emptied last.
        DeleteCallFrames();
        module->FreeVariables();
        ModuleTest::TearDown();
        g_scriptMemory.Reset();
    }

    // Compiles and checks as the module does, then lays out and initialises the variables.
    void Build(const std::string& text) {
        CScriptSource* source = CompileText(text);
        // Statics hang on their source, other variables and functions on the module, hence four
        // lists. Only this one source's statics are reached; a test with several sources uses
        // CheckScript instead. Errors do not stop the build, so the caller must look at Codes()
        // before it runs anything.
        for (CDeclaration* d = source->fileStatics.head; d; d = d->next) {
            static_cast<CVariable*>(d)->Check();
        }
        for (CDeclaration* d = source->staticFunctions.head; d; d = d->next) {
            static_cast<CScriptFunction*>(d)->CheckBody();
        }
        for (CDeclaration* d = module->globals.head; d; d = d->next) {
            static_cast<CVariable*>(d)->Check();
        }
        for (CDeclaration* d = module->functions.head; d; d = d->next) {
            static_cast<CScriptFunction*>(d)->CheckBody();
        }
        module->InitVariables();
    }
    void Run(const char* name) {
        CScriptFunction* f = Function(name);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(f, nullptr) << name;
        RunInNewFrame(f);
    }
    std::vector<int> Traced(const std::string& text, const char* name = "main") {
        Build(text);
        EXPECT_EQ(Codes(), "");
        // Cleared after the build, so that the result holds the run's own calls.
        g_trace.clear();
        Run(name);
        return g_trace;
    }
    // Each case's text run from main traces what the case says, in a fresh module.
    template <class Cases>
    void ExpectTraces(const Cases& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(Traced(c.text), c.trace);
            // The names of one case would clash with those of the next, as nearly all define main.
            Reset();
            g_module = module;
        }
    }
    // Reads a global's cell as an int: element 2 lies 8 bytes past the start. The variable must
    // exist, and neither the type nor the index is checked. Pointer cells can be read this way
    // too, as they hold a 32-bit offset.
    int GlobalInt(const char* name, int element = 0) {
        auto* v = module->FindVariable(CString(name));
        return g_scriptMemory.LoadUnchecked<int32_t>(
            ScriptAddr{ToOffset(v->CellAddress()) + 4 * uint32_t(element)});
    }
};

// `text` must define main, and `trace` is the complete list it traces, not just a part of it.
struct FlowCase {
    const char* what;
    const char* text;
    std::vector<int> trace;
};

TEST_F(RuntimeTest, ControlFlowTable) {
    // In the switch inside a loop, i = 0 traces 0 and 10; i = 1 continues the loop and skips
    // Trace(10 + i); i = 2 breaks out of the switch alone and traces 12; i = 3 traces 3 and 13.
    // Jumping past an initialiser leaves the variable at 0. Entering a block by its start sets the
    // array again, so the 5 stored in a[1] is 0 on the next turn. The empty loop ends with i at 4,
    // because the failing test increments too.
    const FlowCase cases[] = {
        {"continue in for runs the step",
         "void main() { int i; for (i = 0; i < 4; i++) { if (i == 1) continue; Trace(i); } }",
         {0, 2, 3}},
        {"do runs once", "void main() { do Trace(7); while (0); }", {7}},
        {"absent for condition is true",
         "void main() { int i = 0; for (;;) { if (i == 2) break; Trace(i); i++; } }",
         {0, 1}},
        {"break and continue in a switch in a loop",
         "void main() { int i; for (i = 0; i < 4; i++) { switch (i) { case 1: continue; "
         "case 2: break; default: Trace(i); } Trace(10 + i); } }",
         {0, 10, 12, 3, 13}},
        {"fall-through",
         "void main() { switch (1) { case 1: Trace(1); case 2: Trace(2); break; case 3: "
         "Trace(3); } }",
         {1, 2}},
        {"no match and no default",
         "void main() { switch (5) { case 1: Trace(1); } Trace(9); }",
         {9}},
        {"goto forward and backward",
         "void main() { int i = 0; back: Trace(i); i++; if (i < 3) goto back; goto out; "
         "Trace(99); out: Trace(100); }",
         {0, 1, 2, 100}},
        {"goto into a block skips its initialisers",
         "void main() { goto in; { int x = 5; in: Trace(x); } }",
         {0}},
        {"switch past its block's initialisers",
         "void main() { switch (1) { int y = 4; case 1: Trace(y); } }",
         {0}},
        {"empty block as a loop body",
         "void main() { int i = 0; while (i++ < 3) {} Trace(i); }",
         {4}},
        {"return e sets next before e",
         "int f(int n) { Trace(n); return n; } int g() { return f(1) + f(2); } "
         "void main() { Trace(g()); }",
         {1, 2, 3}},
        {"while with break and else branches",
         "void main() { int i = 0; while (1) { if (i > 1) break; else Trace(i); i++; } }",
         {0, 1}},
        {"block initialisers at every entry",
         "void main() { int i; for (i = 0; i < 2; i++) { int a[3] = {1}; Trace(a[0]); "
         "Trace(a[1]); a[1] = 5; } }",
         {1, 0, 1, 0}},
    };
    ExpectTraces(cases);
}

// Loops whose body is one expression statement run their turns themselves, and an int
// counter compared with a variable or constant, or moved by one, is read in place: every
// form and its neighbours that are no form give what the general path gives.
TEST_F(RuntimeTest, LoopsRunningTheirOwnTurns) {
    // Where the body moves the bound, n goes 10, 7, 4, 1 while i goes 0, 1, 2, 3, and 3 < 1 ends
    // the loop. Where it moves the counter, the body makes 3, 7 and 11 and the step makes 4, 8 and
    // 12. In the recursive row f(0) traces 0 and 1 before f(1) can trace 10, and again before 11,
    // so a counter shared between frames would show. The goto enters with i = 5, skips the loop's
    // start, takes the step to 6 and fails the test.
    const FlowCase cases[] = {
        {"i++ below a constant",
         "void main() { int i; for (i = 0; i < 3; i++) Trace(i); }",
         {0, 1, 2}},
        {"i-- above", "void main() { int i; for (i = 5; i > 2; i--) Trace(i); }", {5, 4, 3}},
        {"+= up to", "void main() { int i; for (i = 0; i <= 6; i += 3) Trace(i); }", {0, 3, 6}},
        {"-= down to", "void main() { int i; for (i = 6; i >= 0; i -= 4) Trace(i); }", {6, 2}},
        {"++i until equal", "void main() { int i; for (i = 0; i != 3; ++i) Trace(i); }", {0, 1, 2}},
        {"while equal, i = i + 1",
         "void main() { int i; for (i = 7; i == 7; i = i + 1) Trace(i); }",
         {7}},
        {"i = i - 4", "void main() { int i; for (i = 9; i > 0; i = i - 4) Trace(i); }", {9, 5, 1}},
        {"moved by a variable",
         "void main() { int i; int k = 2; for (i = 0; i < 7; i = i + k) Trace(i); }",
         {0, 2, 4, 6}},
        {"i = k + i is no form",
         "void main() { int i; int k = 2; for (i = 0; i < 7; i = k + i) Trace(i); }",
         {0, 2, 4, 6}},
        {"bound on the left is no form",
         "void main() { int i; for (i = 0; 3 > i; i++) Trace(i); }",
         {0, 1, 2}},
        {"char counter is no form",
         "void main() { char c; for (c = 126; c > 0; c++) Trace(c); }",
         {126, 127}},
        {"the body moves the bound",
         "void main() { int i; int n = 10; for (i = 0; i < n; i++) Trace(n -= 3); }",
         {7, 4, 1}},
        {"the body moves the counter",
         "void main() { int i; for (i = 0; i < 10; i++) Trace(i += 3); }",
         {3, 7, 11}},
        {"++ wraps around",
         "void main() { int i; for (i = 2147483646; i > 0; i++) Trace(i); }",
         {2147483646, 2147483647}},
        {"i = i + k wraps around",
         "void main() { int i; for (i = 2147483600; i > 0; i = i + 40) Trace(i); }",
         {2147483600, 2147483640}},
        {"global counter", "int g; void main() { for (g = 0; g < 2; g++) Trace(g); }", {0, 1}},
        {"static counter",
         "void main() { static int s; for (s = 0; s < 2; s++) Trace(s); Trace(s); }",
         {0, 1, 2}},
        {"each frame its own counter",
         "int f(int d) { int i; for (i = 0; i < 2; i++) Trace(d * 10 + i + (d > 0 ? f(d - 1) : 0));"
         " return 0; } void main() { f(1); }",
         {0, 1, 10, 0, 1, 11}},
        {"while with a counter condition",
         "void main() { int i = 0; while (i < 3) Trace(i++); }",
         {0, 1, 2}},
        {"while without one", "void main() { int i = 3; while (i--) Trace(i); }", {2, 1, 0}},
        {"do with a counter condition",
         "void main() { int i = 0; do Trace(i++); while (i < 3); }",
         {0, 1, 2}},
        {"empty body", "void main() { int i; for (i = 0; i < 5; i++) ; Trace(i); }", {5}},
        {"a block of one statement",
         "void main() { int i; int s = 0; for (i = 0; i < 4; i++) { s = s + i; } Trace(s); }",
         {6}},
        {"goto into the body, then the step",
         "void main() { int i = 5; goto in; for (i = 0; i < 3; i++) in: Trace(i); Trace(i); }",
         {5, 6}},
        {"if with a counter condition",
         "void main() { int i; int k = 2; for (i = 0; i < 4; i++) { if (i >= k) Trace(i); "
         "else Trace(-i); } }",
         {0, -1, 2, 3}},
        {"nested",
         "void main() { int i; int j; for (i = 0; i < 2; i++) for (j = i; j < 2; j++) "
         "Trace(i * 10 + j); }",
         {0, 1, 11}},
    };
    // The wrapping rows end because int arithmetic wraps at 32 bits: 2147483647 + 1 gives
    // -2147483648 and 2147483640 + 40 gives -2147483616, and neither is above 0.
    ExpectTraces(cases);
}

// `codes` lists the expected messages in order as code@line, with a space between them. What an
// empty string means is up to the test that uses the row.
struct MessageCase {
    const char* text;
    const char* codes;
};

TEST_F(RuntimeTest, CheckMessages) {
    const MessageCase cases[] = {
        {"void f() { if (g) ; }", "Error1002@1 Error1010@1"},
        {"void f() { while (Trace(1)) ; }", "Error1011@1"},
        {"void f() { do ; while (Trace(1)); }", "Error1011@1"},
        {"void f() { for (; Trace(1); ) ; }", "Error1011@1"},
        {"void f() { switch (1.5) { } }", "Error1013@1"},
        {"void f() { int i; switch (1) { case i: ; } }", "Error1015@1"},
        {"void f() { switch (1) { case 1.0: ; } }", "Error1016@1"},
        {"void f() { switch (1) { case 1: ;\ncase 1: ; } }", "Error1017@2"},
        {"void f() { goto nowhere; }", "Error1018@1"},
        {"int f() { return Trace(1); }", "Error1019@1"},
        {"int f() { return \"s\"; }", "Error2006@1 Error1014@1"},
        {"void f() { Throw(1, 2); }", "Error1004@1"},
        {"void f() { SetWindowPos(1, g, h); }", ""},
        {"void f() { int a[0]; }", "Error1023@1"},
        {"void f() { int a[-1]; }", "Error1023@1"},
        {"void f() { int a[2.0]; }", "Error1022@1"},
        {"void f() { int n = 2; int a[n]; }", "Error1021@1"},
        {"void f() { int a[2] = {1, 2, 3}; }", "Error1024@1"},
        {"int g = 1; int h = g;", "Error1027@1"},
        {"int a[1000000000];", "Error1020@1"},
        {"mapfunc m() { } void f() { m(); }", "Error1003@1"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.text);
        Build(c.text);
        // A row with empty codes only has to get through the build; its messages are not compared.
        if (std::string(c.codes) != "") {
            EXPECT_EQ(Codes(), c.codes);
        }
        Reset();
        g_module = module;
    }
}

TEST_F(RuntimeTest, CaseValueIsNamedInTheMessage) {
    // Case values are compared after folding: 1 + 1 equals the earlier 2, and the message gives
    // the value 2, not the expression as written.
    Build("void f() { switch (1) { case 2: ; case 1 + 1: ; } }");
    ASSERT_EQ(Codes(), "Error1017@1");
    EXPECT_NE(Records()[0].text.find("'2'"), std::string::npos);
}

TEST_F(RuntimeTest, SecondBadArgumentIsNamedAndTheThirdIsSilent) {
    // The unknown name logs Error1002, then the call logs Error1005 with the function's name and
    // the argument's position, counted from 1. Checking of the call ends there, so the third
    // argument adds nothing.
    Build("void Three(int a, int b, int c) { } void f() { Three(1, nothing, alsonothing); }");
    EXPECT_EQ(Codes(), "Error1002@1 Error1005@1");
    EXPECT_NE(Records()[1].text.find("'Three': 2 "), std::string::npos);
}

TEST_F(RuntimeTest, VariablesAndRecursion) {
    Build(
        "int a[3] = {1}; int g; string s; const int N = 3; int fibr;\n"
        "int fib(int n) { switch (n) { case 0: return 0; case 1: return 1; } "
        "return fib(n - 1) + fib(n - 2); }\n"
        "int counter() { static int c = 0; c += 1; return c; }\n"
        "void inner() { counter(); }\n"
        "void outer() { int before = counter(); inner(); Trace(counter() - before); }\n"
        "string build(int n) { if (n == 0) return \"\"; return build(n - 1) + \"x\"; }\n"
        "void main() { fibr = fib(20); Trace(N); g = 5; s = build(5); Trace(strlen(s)); }\n");
    ASSERT_EQ(Codes(), "Error1002@7 Error1005@7");  // no strlen here: checked separately
    Reset();
    g_module = module;
    Build(
        "int a[3] = {1}; int g; string s; const int N = 3; int fibr; int slen;\n"
        "int fib(int n) { switch (n) { case 0: return 0; case 1: return 1; } "
        "return fib(n - 1) + fib(n - 2); }\n"
        "int counter() { static int c = 0; c += 1; return c; }\n"
        "void inner() { counter(); }\n"
        "void outer() { int before = counter(); inner(); Trace(counter() - before); }\n"
        "string build(int n) { if (n == 0) return \"\"; return build(n - 1) + \"x\"; }\n"
        "void main() { fibr = fib(20); Trace(N); g = 5; s = build(5); "
        "if (s == \"xxxxx\") Trace(5); a[1] = 9; }\n");
    ASSERT_EQ(Codes(), "");
    // Read before main runs: the one initialiser fills a[0] and the remaining elements are zero.
    EXPECT_EQ(GlobalInt("a", 0), 1);
    EXPECT_EQ(GlobalInt("a", 1), 0);
    EXPECT_EQ(GlobalInt("a", 2), 0);
    Run("main");
    // The twentieth Fibonacci number, through returns from inside a switch at each level of the
    // recursion.
    EXPECT_EQ(GlobalInt("fibr"), 6765);
    EXPECT_EQ(g_trace, (std::vector<int>{3, 5}));
    g_trace.clear();
    // The static c outlives its calls: `before` is 1, inner makes it 2, the last call returns 3,
    // and 3 - 1 is traced.
    Run("outer");
    EXPECT_EQ(g_trace, (std::vector<int>{2}));

    // A reset keeps every address and starts the values again.
    const uint32_t address = ToOffset(module->FindVariable(CString("g"))->CellAddress());
    // Freeing twice in a row must do no harm. main left g at 5 and a[1] at 9, so the zeros below
    // show that the values really started again.
    module->FreeVariables();
    module->FreeVariables();
    module->InitVariables();
    EXPECT_EQ(ToOffset(module->FindVariable(CString("g"))->CellAddress()), address);
    EXPECT_EQ(GlobalInt("g"), 0);
    EXPECT_EQ(GlobalInt("a", 1), 0);
    EXPECT_EQ(GlobalInt("a", 0), 1);
    EXPECT_EQ(LiveCallFrameCount(), 0);
}

TEST_F(RuntimeTest, SubscriptsOutsideTheirCellsTouchNoNeighbour) {
    Build(
        "void main() { int a[4]; int b = 7; int i = 4; a[i] = 99; i = -1; a[i] = 99; "
        "Trace(b); i = 4; Trace(a[i]); }");
    ASSERT_EQ(Codes(), "");
    // The count runs on over the arena's life, so the test compares the difference.
    const uint64_t before = g_scriptMemory.SoftFaultCount();
    Run("main");
    EXPECT_EQ(g_trace, (std::vector<int>{7, 0}));
    // Three accesses miss the array: the writes to a[4] and a[-1] and the read of a[4]. The writes
    // are dropped, which leaves b at 7, the read gives 0, and the run goes on.
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), before + 3);
}

TEST_F(RuntimeTest, SubscriptErrorsInPrecedence) {
    // The void pointer row has two errors, its base and its floating subscript, and only the one
    // about the base is logged. The int array with the same subscript gets the other code.
    const MessageCase cases[] = {
        {"void f() { string s; s[0]; }", "Error2013@1"},
        {"void f() { void* p; p[1.5]; }", "Error2012@1"},
        {"void f() { int a[2]; a[1.5]; }", "Error2014@1"},
        {"void f() { int a[2]; char c = 1; a[c] = 3; }", ""},
        {"void f() { int* * q; q[1][2] = 4; }", ""},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.text);
        Build(c.text);
        // Unlike in CheckMessages, empty codes here demand that nothing is logged.
        EXPECT_EQ(Codes(), c.codes);
        Reset();
        g_module = module;
    }
}

TEST_F(RuntimeTest, NullBaseIsAHardFault) {
    Build("void main() { int* p = 0; Trace(p[1]); }");
    ASSERT_EQ(Codes(), "");
    // Indexing a null pointer throws, whereas an index outside a real array is only counted and
    // reads 0. The throw leaves the script's frames alive, so DeleteCallFrames has to clear them
    // before the checks.
    EXPECT_THROW(Run("main"), CScriptFaultHandler);
    DeleteCallFrames();
    EXPECT_EQ(g_currentFrame, nullptr);
    EXPECT_EQ(LiveCallFrameCount(), 0);
}

// `text` must define main, and main must end by an exception, not by returning.
struct UnwindCase {
    const char* what;
    const char* text;
};

// Each leaves frames behind; DeleteCallFrames frees them and the next run works.
TEST_F(RuntimeTest, UnwindingLeavesNothingBehind) {
    // The throws come from depth, from a half-built argument list, from a string assignment under
    // way and from loops that run their own turns. The two endless recursions must be stopped by
    // an exception as well; in the last one each frame holds 26214400 ints, which is 100 MiB.
    const UnwindCase cases[] = {
        {"game flow at depth 50",
         "int d(int n) { if (n == 50) Throw(0); return d(n + 1); } void main() { d(0); }"},
        {"game flow inside an argument",
         "int two(int a, int b) { return a; } void main() { two(1, Throw(0)); }"},
        {"game flow from a string assignment's right operand",
         "string t() { Throw(0); return \"a\"; } void main() { string s; s = t(); }"},
        {"reset at depth 50",
         "int d(int n) { string s = \"x\"; if (n == 50) Reset(); return d(n + 1); } "
         "void main() { d(0); }"},
        {"reset inside an argument",
         "int two(int a, int b) { return a; } void main() { two(1, Reset()); }"},
        {"hard fault at depth 50",
         "int d(int n) { if (n == 50) { int* p = 0; *p = 1; } return d(n + 1); } "
         "void main() { d(0); }"},
        {"runaway recursion", "int d(int n) { return d(n + 1); } void main() { d(0); }"},
        {"game flow from a loop's own turn",
         "void main() { int i; for (i = 0; i < 5; i++) Trace(i == 3 ? Throw(0) : i); }"},
        {"hard fault in a while's own turn",
         "void main() { int* p = 0; int i = 0; while (i < 3) *p = i++; }"},
        {"huge local array",
         "int d(int n) { int big[26214400]; return d(n + 1); } void main() { d(0); }"},
    };
    for (const UnwindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // ok is compiled into the same module, so it later runs on what the unwinding left behind.
        Build(std::string(c.text) + " void ok() { Trace(1); }");
        ASSERT_EQ(Codes(), "");
        // Which of the three exceptions arrives does not matter here; returning normally is the
        // failure.
        try {
            Run("main");
            ADD_FAILURE() << "nothing thrown";
        } catch (const CExitHandler&) {
        } catch (const CInitHandler&) {
        } catch (const CScriptFaultHandler&) {
        }
        DeleteCallFrames();
        EXPECT_EQ(g_currentFrame, nullptr);
        EXPECT_EQ(LiveCallFrameCount(), 0);
        // main may have traced before it threw: the for loop row leaves 0, 1 and 2.
        g_trace.clear();
        Run("ok");
        EXPECT_EQ(g_trace, (std::vector<int>{1}));
        DeleteCallFrames();
        Reset();
        g_module = module;
    }
}

TEST_F(RuntimeTest, FunctionThatFailedItsCheckNeverRuns) {
    // The unknown name fails bad's check and its return as well. main is checked by itself and
    // passes, so it still runs and calls bad.
    Build("int bad() { Trace(1); return nothing; } void main() { Trace(bad()); }");
    EXPECT_EQ(Codes(), "Error1002@1 Error1014@1");
    Run("main");
    // bad runs nothing; its call answers the fresh result cell.
    EXPECT_EQ(g_trace, (std::vector<int>{0}));
}

}  // namespace

namespace {

TEST_F(RuntimeTest, SubscriptOperandOrderFollowsTheClass) {
    // The base traces 1 and the subscript traces 2, so the trace shows which was evaluated first.
    Build(
        "int ia[2]; char ca[2];\n"
        "int* p() { Trace(1); return ia; } char* q() { Trace(1); return ca; }\n"
        "int i() { Trace(2); return 1; }\n"
        "void intBase() { p()[i()] = 5; } void charBase() { q()[i()] = 5; }\n"
        "void strings() { string sa[2]; string c; sa[1] = \"ab\"; c = sa[1]; c = \"zz\"; "
        "if (sa[1] == \"ab\") Trace(3); }\n");
    ASSERT_EQ(Codes(), "");
    Run("intBase");
    // With an int element the subscript comes before the base; with a char element, below, the
    // base comes first. Scripts with side effects in both operands can tell the two apart, so the
    // orders must not be unified.
    EXPECT_EQ(g_trace, (std::vector<int>{2, 1}));
    EXPECT_EQ(GlobalInt("ia", 1), 5);
    g_trace.clear();
    Run("charBase");
    EXPECT_EQ(g_trace, (std::vector<int>{1, 2}));
    g_trace.clear();
    Run("strings");
    // c takes the text of sa[1] and is then overwritten. The 3 shows that sa[1] still holds "ab",
    // so the two cells do not share their text.
    EXPECT_EQ(g_trace, (std::vector<int>{3}));
}

TEST_F(RuntimeTest, AddressesSurviveAResetAndDanglingAutosReadZero) {
    // leak returns the address of a local whose frame has ended; reading through it gives 0, not
    // the 5 stored there.
    Build(
        "int g; int* saved;\n"
        "int* leak() { int x = 5; return &x; }\n"
        "void main() { saved = &g; Trace(*leak()); }\n");
    ASSERT_EQ(Codes(), "");
    Run("main");
    EXPECT_EQ(g_trace, (std::vector<int>{0}));
    // Taken before the reset, which clears `saved` itself. It holds the address of g as an offset,
    // and g must come back at that same offset.
    const int before = GlobalInt("saved");
    module->FreeVariables();
    module->InitVariables();
    EXPECT_EQ(ToOffset(module->FindVariable(CString("g"))->CellAddress()), uint32_t(before));
}

// A fresh arena lays the globals out anew: a function that ran before reads and writes them
// in their new cells (its flat form holds their addresses and is made again).
TEST_F(RuntimeTest, GlobalsMovedByAFreshArenaAreFoundAgain) {
    Build("int g = 7; int a[2] = {3, 4};\nvoid main() { Trace(g); Trace(a[1]); g = g + 1; }\n");
    ASSERT_EQ(Codes(), "");
    Run("main");
    EXPECT_EQ(g_trace, (std::vector<int>{7, 4}));
    const uint32_t before = ToOffset(module->FindVariable(CString("g"))->CellAddress());
    // Frames and variables are released before the arena under them is emptied.
    DeleteCallFrames();
    module->FreeVariables();
    g_scriptMemory.Reset();
    // Something else first, so that the static cells land elsewhere.
    g_scriptMemory.Allocate(4096, BlockTag::MALLOC);
    module->InitVariables();
    // Without a real move the rest would prove nothing, so the test stops here if g landed on its
    // old cell.
    ASSERT_NE(ToOffset(module->FindVariable(CString("g"))->CellAddress()), before);
    g_trace.clear();
    Run("main");
    // The initial values again, although the first run had raised g to 8. The 8 checked next shows
    // that the second run's write reached the new cell too.
    EXPECT_EQ(g_trace, (std::vector<int>{7, 4}));
    EXPECT_EQ(GlobalInt("g"), 8);
}

// The stored form of each handler, read into the cells of every type.
TEST_F(RuntimeTest, HandlersLoadEveryType) {
    Build(
        "char c; int i = -5; float f; double d; string s = \"text\"; int* p; int a[3] = {1, 2, "
        "3};");
    ASSERT_EQ(Codes(), "");
    // The stored values follow one another without padding, in the order of the declarations
    // above: one byte for c, then four for i with the low byte first.
    std::vector<uint8_t> bytes = {'y', 7, 0, 0, 0};
    auto append = [&](const void* v, size_t n) {
        const auto* b = static_cast<const uint8_t*>(v);
        bytes.insert(bytes.end(), b, b + n);
    };
    const float f = 2.5f;
    const double d = 4.5;
    const uint32_t len = 2, p = 0x12345;
    const int32_t a[3] = {4, 5, 6};
    append(&f, 4);
    append(&d, 8);
    // A string is stored as its length without the terminator, 2 here, followed by the text with
    // its terminator, 3 bytes.
    append(&len, 4);
    append("ok", 3);
    append(&p, 4);
    append(a, 12);
    CDataFile file;
    file.OpenMemory(bytes);
    // The list gives the globals in declaration order, which the bytes have to match: a handler
    // that took too much or too little would shift the values after it.
    for (CDeclaration* decl = module->globals.head; decl; decl = decl->next) {
        auto* v = static_cast<CVariable*>(decl);
        ASSERT_TRUE(v->handler->Load(file, v->CellAddress(), v->elementCount)) << v->name.text;
    }
    // The handlers together consumed exactly the 40 bytes.
    EXPECT_EQ(file.Remaining(), 0u);
    auto cell = [&](const char* name) {
        return module->FindVariable(CString(name))->CellAddress();
    };
    EXPECT_EQ(g_scriptMemory.LoadUnchecked<char>(cell("c")), 'y');
    // The initialiser had set -5, so 7 can only come from the file.
    EXPECT_EQ(GlobalInt("i"), 7);
    EXPECT_EQ(g_scriptMemory.LoadUnchecked<float>(cell("f")), 2.5f);
    EXPECT_EQ(g_scriptMemory.LoadUnchecked<double>(cell("d")), 4.5);
    CString text;
    StringCell::Load(cell("s"), text);
    EXPECT_STREQ(text.text, "ok");
    EXPECT_EQ(GlobalInt("p"), 0x12345);
    EXPECT_EQ(GlobalInt("a", 2), 6);
    // A file that ends early is refused.
    CDataFile shortFile;
    // Two bytes are too few for the four of an int, and Load reports that by returning false.
    shortFile.OpenMemory({1, 2});
    auto* i = module->FindVariable(CString("i"));
    EXPECT_FALSE(i->handler->Load(shortFile, i->CellAddress(), 0));
}

// A static function named like a built-in is what calls in its own source reach; another
// source still reaches the built-in.
TEST_F(RuntimeTest, StaticFunctionHidesTheBuiltInOnlyInItsSource) {
    CompileText(
        "int hits;\nstatic void Trace(int v) { hits = hits + v; }\n"
        "void a() { Trace(5); }\n",
        "a.ks");
    CompileText("void b() { Trace(7); }\n", "b.ks");
    // Build handles a single source; with two compiled, the module is checked as a whole once both
    // are in.
    CheckScript(*module);
    module->InitVariables();
    EXPECT_EQ(Codes(), "");
    Run("a");
    EXPECT_EQ(GlobalInt("hits"), 5);
    // The call in a.ks added to hits and never reached the built-in.
    EXPECT_TRUE(g_trace.empty());
    Run("b");
    // The call in b.ks leaves hits alone, and its 7 arrives in the trace instead.
    EXPECT_EQ(GlobalInt("hits"), 5);
    EXPECT_EQ(g_trace, std::vector<int>{7});
}

// The tallest tree the parser lets through, inside the deepest statements, checks, runs and
// is deleted on this thread's own stack, as the player checks and runs on its main thread.
TEST_F(RuntimeTest, TallestTreesCheckAndRunOnTheMainStack) {
    auto repeat = [](const std::string& part, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += part;
        return out;
    };
    const int depth = kMaxStatementNesting - 2;  // inside the function's own block
    // x = 0+1+...+1: the chain with the assignment above it is kMaxNodeHeight tall.
    const int ones = kMaxNodeHeight - 2;
    // Addition groups to the left, so each +1 sits on top of the sum before it: the leaf 0,
    // kMaxNodeHeight - 2 additions and the assignment make up the full height. The value of x is
    // simply the number of ones.
    const std::string chain = "x = 0" + repeat("+1", ones) + ";";
    // "- " apart: "--" would be a decrement.
    const std::string negations = "y = " + repeat("- ", kMaxExpressionNesting - 1) + "x;";
    Build("int x; int y;\nvoid main() { " + repeat("{", depth) + chain + negations +
          "Trace(x); Trace(y);" + repeat("}", depth) + " }\n");
    EXPECT_EQ(Codes(), "");
    Run("main");
    // Minus signs cancel in pairs: an even number gives back x, an odd number gives -x. Working it
    // out from the constant keeps the test right if the limit changes.
    const int negated = (kMaxExpressionNesting - 1) % 2 == 0 ? ones : -ones;
    EXPECT_EQ(g_trace, (std::vector<int>{ones, negated}));
}

}  // namespace
