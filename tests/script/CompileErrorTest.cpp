// The compile log: exact records with their lines, silence without a sink, bounded texts.
#include <gtest/gtest.h>

#include <string>

#include "CompilerFixture.h"
#include "script/compiler/ExpressionParser.h"
#include "script/compiler/VariableReference.h"

namespace {

using CompileErrorTest = CompilerTest;

TEST_F(CompileErrorTest, RecordsAreWrittenByteForByte) {
    g_compileFileName = CString("S\\\x95\x5C.ks");  // a trail byte 0x5C in the name
    const char* t = SetText("a +\r\nb *\n\n  f(x, )");
    CExpression* node = nullptr;
    EXPECT_EQ(ParseExpression(t, node), nullptr);
    ReportCompileError(nullptr, ".\n");
    EXPECT_EQ(log.bytes,
              "S\\\x95\x5C.ks\nLine: 4\n"
              "Error1028: \x8D\\\x95\xB6\x83G\x83\x89\x81[: ','\n"
              "S\\\x95\x5C.ks\nLine: 1\n.\n");
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].code, "") << "a record without a code";
}

TEST_F(CompileErrorTest, LinesFromTheIndex) {
    const char* t = SetText("ab\ncd\n\nef");
    const struct {
        long offset;
        int line;
    } cases[] = {{0, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 3}, {7, 4}, {9, 4}};
    for (const auto& c : cases) EXPECT_EQ(source->LineOf(t + c.offset), c.line) << c.offset;
    EXPECT_EQ(source->LineOf(nullptr), 1);

    CScriptSource unindexed;
    // A source that has no line index answers 0 for a real position.
    EXPECT_EQ(unindexed.LineOf(t), 0);
    g_currentSource = nullptr;
    ReportCompileError(t + 7, "x\n");
    EXPECT_EQ(Records().at(0).line, 0) << "no current source";
}

TEST_F(CompileErrorTest, NothingHappensWithoutASink) {
    g_compileLog = nullptr;
    // An empty argument, a line break inside quotes and an unclosed comment give the parser
    // something to report while there is nowhere to write it.
    const char* t = SetText("f(a, ) + \"x\ny\" /* open");
    CExpression* node = nullptr;
    EXPECT_EQ(ParseExpression(t, node), nullptr);
    ReportCompileError(t, "%s\n", "x");
    EXPECT_TRUE(log.bytes.empty());
}

// A cut message loses its final line feed, so each is read alone.
TEST_F(CompileErrorTest, LongNamesAreCutNotOverrun) {
    std::string name(70000, 'n');
    // With no comma between a and the long name, the parser reports Error1029 and quotes that
    // name. Its 70000 characters exceed the 65535 a message can hold.
    const char* t = SetText("f(a " + name + ")");
    auto check = [&](const char* code) {
        auto records = Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].text.substr(0, 9), code);
        EXPECT_EQ(records[0].text.size(), 65535u) << "the format buffer less its NUL";
        log.bytes.clear();
    };
    EXPECT_EQ(CreateVariableReference(t, CString(name.c_str()), nullptr), nullptr);
    check("Error1002");
    CExpression* node = nullptr;
    EXPECT_EQ(ParseExpression(t, node), nullptr);
    check("Error1029");
}

}  // namespace
