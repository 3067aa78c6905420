// Large and deep inputs: nesting limits of statements, long lists and chains, parse and
// teardown without recursion in proportion to the input.
#include <gtest/gtest.h>

#include <string>

#include "ModuleFixture.h"
#include "script/compiler/ExpressionParser.h"
#include "script/compiler/StatementParser.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/Variable.h"

namespace {

using ParserLimitsTest = ModuleTest;

// Gives one function with `links` ifs: ElseIfChain(3) tests x == 0, x == 1 and x == 2. Each later
// if sits in the else of the one before it, so the tree deepens with the chain although the text
// stays flat.
std::string ElseIfChain(int links) {
    std::string s = "int x;\nvoid f() { if (x == 0) x = 1;";
    for (int i = 1; i < links; ++i) s += " else if (x == " + std::to_string(i) + ") x = 1;";
    return s + " }";
}

std::string Repeat(const std::string& part, int n) {
    std::string s;
    s.reserve(part.size() * n);
    for (int i = 0; i < n; ++i) s += part;
    return s;
}

// The two chain lengths lie on either side of the limit. Passing it costs one message, not one per
// link, and leaves the function declared with a null body.
TEST_F(ParserLimitsTest, StatementNestingLimit) {
    CompileText(ElseIfChain(4000));
    EXPECT_EQ(Codes(), "");
    ASSERT_NE(Function("f")->body, nullptr);
    Reset();
    CompileText(ElseIfChain(5000));
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].code, "Error3005");
    EXPECT_EQ(Function("f")->body, nullptr);

    struct Row {
        const char* open;
        const char* close;
    } shapes[] = {
        {"{", "}"},
        {"while (x) ", ""},
        {"l: ", ""},  // labels of one name clash; numbered below
        {"do ", " while (x);"},
        {"if (x) ; else ", ""},
        {"switch (x) ", ""},
        {"for (;;) ", ""},
    };
    // Each shape wraps an empty statement in itself `depth` times, once just within the limit and
    // once past it.
    for (const Row& shape : shapes) {
        for (int depth : {kMaxStatementNesting - 1, kMaxStatementNesting + 10}) {
            Reset();
            std::string open;
            std::string close;
            for (int i = 0; i < depth; ++i) {
                // The index keeps the labels apart: depth 2 gives "l0: l1: ;".
                open += std::string(shape.open) == "l: "
                            ? std::string("l").append(std::to_string(i)).append(": ")
                            : std::string(shape.open);
                close = shape.close + close;
            }
            CompileText("int x;\nvoid f() { " + open + ";" + close + " }");
            const bool fits = depth < kMaxStatementNesting;
            // The body stands on the text's second line, hence the @2.
            EXPECT_EQ(Codes(), fits ? "" : "Error3005@2") << shape.open << depth;
            EXPECT_EQ(Function("f")->body != nullptr, fits) << shape.open << depth;
        }
    }
}

// The deepest statement and the deepest expression at once still fit the host stack.
TEST_F(ParserLimitsTest, DeepestStatementHoldsTheDeepestExpression) {
    const int depth = kMaxStatementNesting - 1;
    // The parentheses stay one pair short of kMaxExpressionNesting, as the braces stay one short
    // of kMaxStatementNesting.
    std::string expression =
        Repeat("(", kMaxExpressionNesting - 1) + "x" + Repeat(")", kMaxExpressionNesting - 1);
    CompileText("int x;\nvoid f() { " + Repeat("{", depth) + expression + ";" + Repeat("}", depth) +
                " }");
    EXPECT_EQ(Codes(), "");
    EXPECT_NE(Function("f")->body, nullptr);
}

TEST_F(ParserLimitsTest, LongListsAndChains) {
    // 100,000 initialisers, 100,000 sibling declarations, 100,000 statements.
    std::string list = "int a[100000] = {" + Repeat("1, ", 99999) + "1};\n";
    std::string globals;
    for (int i = 0; i < 100000; ++i) globals += "int v" + std::to_string(i) + ";";
    std::string body = "void f() { int x;" + Repeat(" x = 1;", 100000) + " }\n";
    CScriptSource* source = CompileText(list + globals + "\n" + body);
    EXPECT_EQ(Codes(), "");
    CVariable* a = module->FindVariable(CString("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->initialiserCount, 100000);
    // The array a and v0 to v99999.
    EXPECT_EQ(module->globals.count, 100001);
    EXPECT_NE(module->FindVariable(CString("v99999")), nullptr);
    ASSERT_NE(Function("f")->body, nullptr);
    EXPECT_EQ(source->LineOf(source->text.get() + source->textLength), 4);
    // The teardown deletes all of it.
}

TEST_F(ParserLimitsTest, DegenerateTexts) {
    CompileText(std::string(1 << 20, '\n'));
    EXPECT_EQ(Codes(), "");
    Reset();
    CompileText("int x;\nvoid f() { x = 1;\n");
    EXPECT_EQ(Codes(), "Error1029@3");
    EXPECT_EQ(Function("f")->body, nullptr);
    Reset();
    CompileText("void f() { /* never closed");
    EXPECT_EQ(Function("f")->body, nullptr);
    ASSERT_FALSE(Records().empty());
    // Only the last message is fixed; others may come before it.
    EXPECT_EQ(Records().back().code, "Error1058");
    Reset();
    CompileText(Repeat("}", 100000) + Repeat("{", 100000));
    EXPECT_FALSE(Records().empty());
    // Many statements deleted one by one when their body is abandoned.
    Reset();
    // The broken if comes last, so 100,000 finished statements already hang on the body when it is
    // given up.
    CompileText("int x;\nvoid f() {" + Repeat(" x = 1;", 100000) + " if }");
    EXPECT_EQ(Codes(), "Error1053@2");
}

}  // namespace
