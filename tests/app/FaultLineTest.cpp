// A hard fault's message names the source and the line that ran, whatever the fault carries:
// a node of its own, only the call that reached a built-in, or nothing but the statement
// the frame was running. Each case runs Case() and shows the box as the player does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BuiltinFixture.h"
#include "app/MainLoop.h"
#include "script/runtime/ScriptFault.h"

namespace {

struct FaultCase {
    const char* name;
    const char* source;
    int line;            // where the message must place the fault
    const char* reason;  // UTF-8
};

const char kOutOfMemory[] = "スクリプト用メモリが不足しました。";

const FaultCase kCases[] = {
    // Faults with no node of their own: the running statement's line. Strings outgrow the
    // arena fast once malloc has taken what it gives in large blocks: the doubling then
    // fails at a few MiB instead of near 1 GiB.
    {"GrowByCompoundAssignmentInALoopBodyRunInPlace",
     "void Case()\n"
     "{\n"
     "    string s;\n"
     "    s = \"0123456789abcdef\";\n"
     "    while (malloc(16777216)) {}\n"
     "    while (1)\n"
     "        s += s;\n"
     "}\n",
     7, kOutOfMemory},
    // A counter loop's own parts cannot fault: its body stays the statement for all turns.
    {"GrowByAdditionInACounterLoopBodyRunInPlace",
     "void Case()\n"
     "{\n"
     "    string s;\n"
     "    int i;\n"
     "    s = \"0123456789abcdef\";\n"
     "    while (malloc(16777216)) {}\n"
     "    for (i = 0; i < 100; i++)\n"
     "        s = s + s;\n"
     "}\n",
     8, kOutOfMemory},
    {"GrowByAdditionAtAGotoTarget",
     "void Case()\n"
     "{\n"
     "    string s;\n"
     "    s = \"0123456789abcdef\";\n"
     "    while (malloc(16777216)) {}\n"
     "again:\n"
     "    s = s + s;\n"
     "    goto again;\n"
     "}\n",
     7, kOutOfMemory},
    {"GrowByAdditionInASwitchBody",
     "void Case()\n"
     "{\n"
     "    string s;\n"
     "    int i;\n"
     "    s = \"0123456789abcdef\";\n"
     "    while (malloc(16777216)) {}\n"
     "    for (i = 0; i < 100; i++) {\n"
     "        switch (i) {\n"
     "        default:\n"
     "            s = s + s;\n"
     "        }\n"
     "    }\n"
     "}\n",
     10, kOutOfMemory},
    // The for statement's own step faults between two turns of the body it runs in place.
    {"GrowInTheStepOfAForLoop",
     "void Case()\n"
     "{\n"
     "    string s;\n"
     "    int i;\n"
     "    s = \"0123456789abcdef\";\n"
     "    while (malloc(16777216)) {}\n"
     "    for (i = 0; i < 100; s += s)\n"
     "        i = 0;\n"
     "}\n",
     7, kOutOfMemory},
    // The innermost frame is the called function's, in the middle of an expression.
    {"GrowInAFunctionCalledFromAnExpression",
     "int Grow(string t)\n"
     "{\n"
     "    do {\n"
     "        t += t;\n"
     "    } while (1);\n"
     "    return 0;\n"
     "}\n"
     "void Case()\n"
     "{\n"
     "    int n;\n"
     "    while (malloc(16777216)) {}\n"
     "    n = Grow(\"0123456789abcdef\") + 1;\n"
     "}\n",
     4, kOutOfMemory},
    // Faults at a node: that node's line.
    {"BadAddressReadInALoopBodyRunInPlace",
     "void Case()\n"
     "{\n"
     "    int* p;\n"
     "    int i;\n"
     "    int v;\n"
     "    p = (int*)0x50000000;\n"
     "    for (i = 0; i < 3; i++)\n"
     "        v = v + p[i];\n"
     "}\n",
     8, "不正なアドレスを参照しました。(50000000)"},
    {"BadAddressWrite",
     "void Case()\n"
     "{\n"
     "    int* p;\n"
     "    p = (int*)0x50000000;\n"
     "    switch (1) {\n"
     "    case 1:\n"
     "        p[2] = 1;\n"
     "    }\n"
     "}\n",
     7, "不正なアドレスを参照しました。(50000008)"},
    {"NullPointerRead",
     "void Case()\n"
     "{\n"
     "    int* p;\n"
     "    int v;\n"
     "    p = 0;\n"
     "    v = 1 +\n"
     "        *p;\n"
     "}\n",
     7, "NULL ポインタを参照しました。(00000000)"},
    // Call nesting and the frame stack fault at the call that cannot be made.
    {"RunawayRecursion",
     "int Deep(int n)\n"
     "{\n"
     "    if (n < 0) return 0;\n"
     "    return Deep(n + 1) + 1;\n"
     "}\n"
     "void Case()\n"
     "{\n"
     "    Deep(0);\n"
     "}\n",
     4, "関数呼び出しのネストが深すぎます。"},
    {"FrameBeyondTheFrameStack",
     "void Huge()\n"
     "{\n"
     "    int big[20000000];\n"
     "}\n"
     "void Case()\n"
     "{\n"
     "    int n;\n"
     "    Huge();\n"
     "}\n",
     8, kOutOfMemory},
    // A built-in's frame has no source: the call that reached it is named, in the function
    // that made it.
    {"WildOutPointerOfABuiltIn",
     "double Split(double x)\n"
     "{\n"
     "    double whole;\n"
     "    return modf(x, (double*)0x50000000) + whole;\n"
     "}\n"
     "void Case()\n"
     "{\n"
     "    double d;\n"
     "    d = Split(2.5);\n"
     "}\n",
     4, "不正なアドレスを参照しました。(50000000)"},
    {"OutPointerIntoTheNullRegion",
     "void Case()\n"
     "{\n"
     "    double d;\n"
     "    d = 1.0 +\n"
     "        modf(1.5, (double*)16);\n"
     "}\n",
     5, "NULL ポインタを参照しました。(00000010)"},
};

// Failures name the case rather than its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class FaultLine : public BuiltinTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultLine, TheMessageNamesTheSourceAndTheLineThatRan) {
    const FaultCase& c = GetParam();
    Build(c.source);
    host_.QueueBoxAnswer(kestu::BoxAnswer::Ok);
    EXPECT_THROW(Run("Case"), CScriptFaultHandler);
    ShowScriptFault();
    ASSERT_EQ(host_.BoxLines().size(), 1u);
    // The box line as the headless host prints it: UTF-8, line feeds and backslashes escaped.
    EXPECT_EQ(
        host_.BoxLines()[0],
        "box \"Kestu II RPG ランタイム\" \"スクリプトの実行中にエラーが発生しました。\\nS\\\\test."
        "ks\\nLine: " +
            std::to_string(c.line) + "\\n" + c.reason + "\" -> OK");
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
