// The flat form of a checked function against its statement tree: every program runs in a
// fresh engine once with the flat forms off and once with them on, and both runs must print
// the same, end the same (fault kind, address, line and message, or game flow) and leave the
// same memory. The programs: the sources the script run tests compile, the script benchmark's
// programs scaled down, the parser fuzz target's generated seeds, random well-typed programs,
// and hostile scripts.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptSourceGenerator.h"
#include "TwoFormRun.h"
#include "WellTypedProgramGenerator.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/ExpressionStatement.h"
#include "script/runtime/JumpStatement.h"
#include "script/runtime/LabelStatement.h"
#include "script/runtime/SelectionStatement.h"

namespace {

// Both runs of `text`; the tree's record, for the caller's own expectations. A run the tree
// ends by the host-stack check must end by the nesting fault through the flat form as well;
// every other run must agree in everything.
two_form::Record ExpectSameBothWays(const std::string& text, const std::string& entry = "") {
    const two_form::Record tree = two_form::Run(text, false, entry);
    const two_form::Record fast = two_form::Run(text, true, entry);
    if (two_form::StoppedByHostStack(tree)) {
        EXPECT_TRUE(two_form::EndedByNesting(fast)) << fast.outcomes << text;
    } else {
        EXPECT_EQ(two_form::Difference(tree, fast), "") << text;
    }
    return tree;
}

// The script sources in a C++ test file: every run of adjacent string literals, unescaped,
// that holds a function body.
std::vector<std::string> ScriptLiterals(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string code = buffer.str();
    std::vector<std::string> found;
    std::string current;
    bool inRun = false;
    auto finish = [&] {
        if (inRun && current.find('{') != std::string::npos &&
            current.find('(') != std::string::npos) {
            found.push_back(current);
        }
        current.clear();
        inRun = false;
    };
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
            i = code.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
            i = code.find("*/", i + 2);
            if (i == std::string::npos) break;
            ++i;
            continue;
        }
        if (c == '\'') {  // a character literal, such as '"'
            for (++i; i < code.size() && code[i] != '\''; ++i) {
                if (code[i] == '\\') ++i;
            }
            continue;
        }
        if (c == '"') {
            inRun = true;
            for (++i; i < code.size() && code[i] != '"'; ++i) {
                if (code[i] != '\\') {
                    current += code[i];
                    continue;
                }
                const char e = code[++i];
                switch (e) {
                    case 'n':
                        current += '\n';
                        break;
                    case 't':
                        current += '\t';
                        break;
                    case '0':
                        current += '\0';
                        break;
                    default:
                        current += e;
                        break;
                }
            }
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
        finish();
    }
    finish();
    return found;
}

struct DifferenceCase {
    const char* left;
    const char* right;
    const char* first;  // how Difference begins
};

// The comparison sees each thing a run shows: two programs that differ only there differ.
TEST(FastFormDiffTest, EveryObservationTellsRunsApart) {
    const DifferenceCase cases[] = {
        {"void main() { Trace(1); }", "void main() { Trace(2); }", "outputs"},
        {"void main() { TraceD(0.0); }", "void main() { TraceD(-0.0); }", "outputs"},
        {"void main() { Quit(); }", "void main() { }", "outcomes"},
        {"int* p; void main() { Trace(*p); }", "int* p; void main() { Trace(*(p + 1)); }",
         "outcomes"},
        {"void main() {\n Trace(*(int*)0); }", "void main() { Trace(*(int*)0); }", "outcomes"},
        {"void main() { Trace(*(int*)0); }", "void main() { Trace(*(char*)1879048192); }",
         "outcomes"},
        {"int g; void main() { g = 1; }", "int g; void main() { g = 2; }", "memories"},
        {"string s; void main() { s = \"a\"; }", "string s; void main() { s = \"b\"; }",
         "memories"},
        {"void main() { static double d; d = 1.0; }", "void main() { static double d; d = 2.0; }",
         "memories"},
        {"int* p; void main() { p = (int*)malloc(4); p[0] = 1; p = 0; }",
         "int* p; void main() { p = (int*)malloc(4); p[0] = 2; p = 0; }", "memories"},
        {"int a[2]; void main() { int i = 2; a[i] = 0; }",
         "int a[2]; void main() { int i = 1; a[i] = 0; }", "soft fault counts"},
        {"string s; void main() { s = \"abcdefghijklmnopqrstuvwxyz\"; s = \"\"; }",
         "string s; void main() { s = \"a\"; s = \"\"; }", "arena tops"},
    };
    for (const DifferenceCase& c : cases) {
        SCOPED_TRACE(c.left);
        const two_form::Record left = two_form::Run(c.left, false, "main");
        const two_form::Record right = two_form::Run(c.right, false, "main");
        ASSERT_EQ(left.compileLog, "");
        ASSERT_EQ(right.compileLog, "");
        EXPECT_EQ(two_form::Difference(left, right).rfind(c.first, 0), 0u)
            << two_form::Difference(left, right);
        EXPECT_EQ(two_form::Difference(left, two_form::Run(c.left, false, "main")), "");
    }
}

// Every function a script run test's source can run by name, in each such source.
TEST(FastFormDiffTest, ScriptTestSourcesRunTheSameBothWays) {
    int sources = 0;
    int ran = 0;
    for (const char* file :
         {"RuntimeTest.cpp", "ScriptRunTest.cpp", "SavedVariablesTest.cpp", "ScriptDataTest.cpp"}) {
        const std::vector<std::string> texts =
            ScriptLiterals(std::string(KESTU_SCRIPT_TESTS) + "/" + file);
        EXPECT_FALSE(texts.empty()) << file;
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(file) + ": " + text);
            const two_form::Record tree = ExpectSameBothWays(text);
            ++sources;
            if (!tree.outcomes.empty()) ++ran;
        }
    }
    // The gathering itself works: most of those sources have something to run.
    EXPECT_GT(sources, 80);
    EXPECT_GT(ran, 60);
}

// The text with its number literals made smaller, so that a benchmark's loops and recursion
// stay its shapes but run briefly: from 1000 up a hundredth, from 20 up a half. Literals in
// the script's own strings stay.
std::string ScaledDown(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            const size_t end = text.find('"', i + 1);
            const size_t stop = end == std::string::npos ? text.size() : end + 1;
            out.append(text, i, stop - i);
            i = stop;
            continue;
        }
        const bool wordBefore = i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                          text[i - 1] == '_' || text[i - 1] == '.');
        if (std::isdigit(static_cast<unsigned char>(c)) && !wordBefore) {
            size_t end = i;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            const long long n = std::stoll(text.substr(i, end - i));
            out += std::to_string(n >= 1000 ? n / 100 : n >= 20 ? n / 2 : n);
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// The script-against-Lua benchmark's programs, scaled down: the shapes the flat form is made
// for.
TEST(FastFormDiffTest, BenchmarkProgramsRunTheSameBothWays) {
    int programs = 0;
    for (const std::string& text : ScriptLiterals(KESTU_BENCH_SOURCES "/ScriptVsLuaBench.cpp")) {
        if (text.find("void main()") == std::string::npos) continue;
        const std::string scaled = ScaledDown(text);
        SCOPED_TRACE(scaled);
        const two_form::Record tree = ExpectSameBothWays(scaled, "main");
        EXPECT_EQ(tree.compileLog, "");
        EXPECT_NE(tree.outcomes.find("main: returned"), std::string::npos);
        // The second run did take the flat form.
        EXPECT_GT(two_form::FlatFunctions(), 0);
        ++programs;
    }
    EXPECT_GE(programs, 9);
}

// True when the statement can only run forward: no loop and no goto anywhere in it.
bool RunsForward(const CStatement* s) {
    if (s == nullptr || dynamic_cast<const CExpressionStatement*>(s) != nullptr ||
        dynamic_cast<const CReturnStatement*>(s) != nullptr ||
        dynamic_cast<const CBreakStatement*>(s) != nullptr) {
        return true;
    }
    if (auto* b = dynamic_cast<const CBlockStatement*>(s)) {
        for (const CStatementItem* i = b->firstItem; i != nullptr; i = i->next) {
            if (!RunsForward(i->statement)) return false;
        }
        return true;
    }
    if (auto* i = dynamic_cast<const CIfStatement*>(s)) {
        return RunsForward(i->then) && RunsForward(i->otherwise);
    }
    if (auto* w = dynamic_cast<const CSwitchStatement*>(s)) return RunsForward(w->body);
    if (auto* l = dynamic_cast<const CLabelStatement*>(s)) return RunsForward(l->statement);
    return false;
}

// A function `drive` that calls every function of the module whose body runs forward only,
// with small arguments of its parameters' types; empty when there is none. (The generated
// sources call no script function from a body, so such a call ends.)
std::string ForwardCalls(const std::string& text) {
    std::string calls;
    two_form::Run(text, false, "", [&](CScript& module) {
        for (CDeclaration* d = module.functions.head; d != nullptr; d = d->next) {
            auto* f = static_cast<CScriptFunction*>(d);
            if (!f->runnable || !RunsForward(f->body)) continue;
            std::string call = std::string(f->name.text) + "(";
            CDeclaration* p = f->locals.head;
            for (int i = 0; i < f->parameterCount && p != nullptr; ++i, p = p->next) {
                const TypeCode type = static_cast<CVariable*>(p)->type;
                if (i > 0) call += ", ";
                call += type == TYPE_STRING ? "\"s\"" : std::to_string(3 - 2 * i);
            }
            calls += "  " + call + ");\n";
        }
    });
    return calls.empty() ? "" : "void drive() {\n" + calls + "}\n";
}

// The parser fuzz target's generated seeds, made as its seed program makes them: compiled
// and checked both ways, and what of them runs by name run.
TEST(FastFormDiffTest, ParserSeedsCompileAndRunTheSameBothWays) {
    ScriptSourceGenerator generator(3);
    const std::pair<SourceProfile, size_t> seeds[] = {
        {SourceProfile::Typical, 4000},      {SourceProfile::ManyDeclarations, 2000},
        {SourceProfile::HugeFunction, 3000}, {SourceProfile::BigSwitch, 2000},
        {SourceProfile::CommentsOnly, 500},  {SourceProfile::NearLimits, 20000},
    };
    int drivenSources = 0;
    for (const auto& [profile, size] : seeds) {
        const std::string text = generator.Generate(profile, size);
        SCOPED_TRACE(int(profile));
        const two_form::Record tree = ExpectSameBothWays(text);
        EXPECT_EQ(tree.compileLog, "");
        // And every function of them that runs forward only, called with arguments.
        const std::string drive = ForwardCalls(text);
        if (!drive.empty()) {
            const two_form::Record driven = ExpectSameBothWays(text + drive, "drive");
            EXPECT_NE(driven.outcomes.find("drive: returned"), std::string::npos) << drive;
            ++drivenSources;
        }
    }
    EXPECT_GE(drivenSources, 2);
}

// Random well-typed programs, half of them with hostile deeds, a third of them plain.
TEST(FastFormDiffTest, GeneratedProgramsRunTheSameBothWays) {
    constexpr uint32_t kPrograms = 250;
    int faulted = 0;
    uint32_t flat = 0;  // programs whose second run took flat forms
    for (uint32_t seed = 1; seed <= kPrograms; ++seed) {
        WellTypedProgramGenerator generator(seed);
        const std::string text = generator.Generate(seed % 2 == 0, seed % 3 == 0);
        SCOPED_TRACE("seed " + std::to_string(seed));
        const two_form::Record tree = ExpectSameBothWays(text, "main");
        // A program the generator writes is always well typed.
        ASSERT_EQ(tree.compileLog, "") << text;
        ASSERT_NE(tree.outcomes, "") << text;
        if (tree.outcomes.find(": fault") != std::string::npos) ++faulted;
        if (two_form::FlatFunctions() > 0) ++flat;
        if (HasFailure()) break;  // the first divergence says enough
    }
    // The hostile half does fault now and then.
    EXPECT_GT(faulted, 10);
    EXPECT_GT(flat, kPrograms / 2);
}

struct HostileCase {
    const char* what;
    const char* text;
    const char* outcome;  // a part of main's outcome through the tree
};

// Hostile scripts: each does what it says through the tree, and the same through the flat
// form; under the sanitizers neither form reaches host memory.
TEST(FastFormDiffTest, HostileScriptsFaultTheSameBothWays) {
    const HostileCase cases[] = {
        {"null read", "void main() { int* p = 0; Trace(1);\n Trace(p[3]); }",
         "fault 1 at 0000000C size 4 line 2"},
        {"null write through a cast", "void main() { *(double*)8 = 1.0; }", "fault 1"},
        {"wild pointer", "int* p; void main() { p = (int*)1342177280; *p = 5; }", "fault 3"},
        {"above the arena", "void main() { Trace(*(int*)(-16)); }", "fault 3"},
        {"handle as data", "void main() { Trace(*(char*)1879048192); }", "fault 2"},
        {"pointer walked off an array",
         "int a[4]; int b; void main() { int* p = a; int i; for (i = 0; i < 9; i++) p[i] = i;"
         " Trace(b); p = p + 268435456; Trace(*p); }",
         "fault 3"},
        {"use after free",
         "int* p; void main() { p = (int*)malloc(8); p[1] = 4; free(p); Trace(p[1]); p[1] = 9;"
         " free(p); p = (int*)malloc(8); Trace(p[1]); }",
         "returned"},
        {"runaway recursion",
         "int depth; int down(int n) { depth = n; return down(n + 1) + 1; }\n"
         "void main() { Trace(down(0)); }",
         "fault 4"},
        {"runaway through a string argument",
         "int depth; string down(string s, int n) { depth = n; return down(s + \"x\", n + 1); }\n"
         "void main() { TraceS(down(\"\", 0)); }",
         "fault 4"},
        {"a huge frame", "void main() { int big[26214400]; big[5] = 1; }", "fault"},
        {"recursion filling the frame stack",
         "int depth; int d(int n) { int big[100000]; big[n % 7] = n; depth = n;\n"
         " return d(n + 1) + big[1]; }\nvoid main() { Trace(d(0)); }",
         "fault 5"},
        {"frame stack nearly full, then calls with temporaries",
         "int depth; int leaf(int a, int b) { return (a + b) * (a - b) + a % 7; }\n"
         "int d(int n) { int big[99990]; int i; int s = 0; depth = n;\n"
         " for (i = 0; i < 3; i++) s += leaf(i, n) + big[i];\n"
         " return d(n + 1) + s; }\nvoid main() { Trace(d(0)); }",
         "fault 5"},
        {"string outgrowing the arena",
         "int* hog; string s = \"x\";\n"
         "void main() { int i; hog = (int*)malloc(1000000000); Trace(!hog);\n"
         "for (i = 0; i < 40; i++) s = s + s; }",
         "fault 5"},
        {"forged string cell: wild text",
         "string s = \"abc\"; void main() { int* c = (int*)&s; c[0] = 1342177280; c[1] = 3;"
         " TraceS(s); TraceS(s + \"!\"); s = \"d\"; TraceS(s); }",
         "returned"},
        {"forged string cell: null text, lying length",
         "string s = \"abc\"; void main() { int* c = (int*)&s; c[0] = 0; c[1] = 1000;"
         " TraceS(s); Trace(strlen(s)); s = s + \"e\"; TraceS(s); }",
         "returned"},
        {"forged string cell: text of another string",
         "string s = \"abc\"; string t = \"xyz\"; void main() { int* c = (int*)&s;"
         " int* d = (int*)&t; c[0] = d[0]; TraceS(s); s = \"q\"; TraceS(t); t = \"r\"; TraceS(t);"
         " TraceS(s); }",
         "returned"},
        {"forged string cell: into the middle of a text",
         "string s = \"abcdefgh\"; void main() { int* c = (int*)&s; c[0] = c[0] + 3;"
         " TraceS(s); s = \"z\"; TraceS(s); }",
         "returned"},
        {"game flow out of a loop inside a call",
         "int f(int n) { int i; for (i = 0; i < n; i++) { Trace(i); if (i == 2) Quit(); }"
         " return 0; } void main() { Trace(f(5)); }",
         "exit frames"},
        {"reset of frames and variables deep in recursion, inside a loop",
         "string g = \"x\"; int d(int n) { string s = \"y\"; int i; int t = 0;\n"
         " for (i = 0; i < 3; i++) { t += i; if (n == 50 && i == 1) t += ResetAll(); }\n"
         " g = g + s; return d(n + 1) + t; }\nvoid main() { Trace(d(0)); }",
         "init frames"},
        {"reset inside an argument of a call",
         "int two(int a, int b) { return a + b; } int k;\n"
         "void main() { int i; for (i = 0; i < 4; i++) k = two(k + i, i == 2 ? ResetAll() : i); }",
         "init frames"},
        {"fault inside an argument of a built-in", "int* p; void main() { Trace(1 + *p); }",
         "fault 1 at 00000000 size 4 line 1"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const two_form::Record tree = ExpectSameBothWays(c.text, "main");
        EXPECT_EQ(tree.compileLog, "");
        EXPECT_NE(tree.outcomes.find(std::string("main: ") + c.outcome), std::string::npos)
            << tree.outcomes;
    }
}

}  // namespace

namespace {

// A module run again after the arena started afresh and laid its statics out elsewhere: the
// flat forms made in the first run must not keep the old cells.
TEST(FastFormDiffTest, RunsAgainAfterAFreshArena) {
    const char* const texts[] = {
        "int g = 3; int a[4] = {1, 2}; string s = \"t\";\n"
        "int f(int n) { static int calls; calls++; a[n & 3] += n; return g + calls; }\n"
        "void main() { int i; for (i = 0; i < 3; i++) g += f(i); s = s + g; Trace(g);"
        " Trace(a[1]); TraceS(s); }",
        "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } int r;\n"
        "void main() { r = fib(12); Trace(r); }",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const two_form::Record tree = two_form::Run(text, false, "main", nullptr, true);
        const two_form::Record fast = two_form::Run(text, true, "main", nullptr, true);
        EXPECT_EQ(two_form::Difference(tree, fast), "");
        EXPECT_NE(tree.outcomes.find("afresh\nmain: returned"), std::string::npos);
    }
    // The smallest such program: the second run of the tree stored h0's result into a cell
    // the fresh arena no longer had, and read 0.
    const two_form::Record tree =
        two_form::Run("double h0() { return 0.5; }\nvoid main() { static int st; TraceD(h0()); }",
                      false, "main", nullptr, true);
    EXPECT_EQ(tree.softFaults, 0u);
    EXPECT_EQ(tree.output, "d 0.5/3fe0000000000000\nd 0.5/3fe0000000000000\n");
}

// Generated programs run again after a fresh arena: calls made before it keep no result cell
// of the old arena in either form (a double call's result once went into a freed cell).
TEST(FastFormDiffTest, GeneratedProgramsRunAgainAfterAFreshArena) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string text = WellTypedProgramGenerator(seed).Generate(false, seed % 2 == 0);
        EXPECT_EQ(two_form::Difference(two_form::Run(text, false, "main", nullptr, true),
                                       two_form::Run(text, true, "main", nullptr, true)),
                  "");
    }
}

// Recursion as deep as the tree takes it in every build agrees in everything; and where the
// host stack ends a runaway recursion, the flat form gets at least as deep as the tree.
TEST(FastFormDiffTest, DeepRecursionAgreesAndRunawayGetsAsDeep) {
    ExpectSameBothWays(
        "int down(int n) { if (n == 0) return 0; return down(n - 1) + 1; }\n"
        "void main() { Trace(down(1500)); }",
        "main");
    ExpectSameBothWays(
        "string down(string s, int n) { if (n == 0) return s; return down(s + \"x\", n - 1); }\n"
        "void main() { Trace(strlen(down(\"\", 1000))); }",
        "main");
}

// A runaway recursion, through int or string arguments and results, gets at least as deep
// through the flat form as through the tree wherever the host stack ends the tree's.
TEST(FastFormDiffTest, RunawayGetsAsDeepThroughTheFlatForm) {
    const char* const texts[] = {
        "int depth; int down(int n) { depth = n; return down(n + 1) + 1; }\n"
        "void main() { Trace(down(0)); }",
        "int depth; string down(string s, int n) { depth = n; return down(s + \"x\", n + 1); }\n"
        "void main() { TraceS(down(\"\", 0)); }",
        "int d(int n) { return d(n + 1); } void main() { d(0); }",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const two_form::Record tree = two_form::Run(text, false, "main");
        const two_form::Record fast = two_form::Run(text, true, "main");
        EXPECT_GE(two_form::FramesAtEnd(fast), two_form::FramesAtEnd(tree));
    }
}

}  // namespace
