// Function bodies: statement trees, the targets of jumps and labels, the messages and their
// places, and the abandoning of a body on any error.
#include <gtest/gtest.h>

#include <string>

#include "ModuleFixture.h"
#include "platform/host/TextCodec.h"
#include "script/compiler/StatementParser.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/JumpStatement.h"
#include "script/runtime/LabelStatement.h"
#include "script/runtime/LoopStatement.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/SelectionStatement.h"

namespace {

// Compiles small function bodies and compares the statement tree, printed as an S-expression, and
// the reported codes with expected text. Body() starts each compile afresh, so Codes(), Records()
// and BodyOf() describe the latest compile and have to be read before the next call. The trees
// come first, then the links between their nodes, such as a jump's target or a switch's cases.
// After that come the errors, where a body yields no tree at all, and finally the way parsing
// picks up again behind such a body.
class StatementParserTest : public ModuleTest {
protected:
    // Compiles `int x, y, i, j, n; <returnType> f() <body>`: the body's tree, or "NOBODY".
    std::string Body(const std::string& body, const char* returnType = "void") {
        // Tests call this once per row, and each call declares f and the five variables again, so
        // the declarations and messages of the previous row must be gone first.
        Reset();
        CompileText(std::string("int x, y, i, j, n;\n") + returnType + " f() " + body);
        CScriptFunction* f = Function("f");
        // A missing function and a function without a body give the same answer here. Tests that
        // need to tell them apart also look at Function("f").
        if (f == nullptr || f->body == nullptr) return "NOBODY";
        return StatementSExpression(f->body);
    }
    // Null stands both for an unknown function and for one whose body was abandoned, so this is
    // meant for bodies that are expected to compile.
    CBlockStatement* BodyOf(const char* name) {
        CScriptFunction* f = Function(name);
        return f == nullptr ? nullptr : f->body;
    }
};

TEST_F(StatementParserTest, GoldenTrees) {
    // In the trees "_" stands for an absent clause of a for, ";" for an empty statement, and X++
    // and X-- for the postfix operators. An else goes to the nearest if. A label wraps the
    // statement behind it, so "case 1: case 2: x = 1; break;" gives case 1 holding case 2 holding
    // the assignment, while the break is the next item of the block. A local declaration leaves no
    // item in its block.
    struct Row {
        const char* body;
        const char* tree;
    } rows[] = {
        {"{ }", "(block)"},
        {"{ ; x = 1; }", "(block ; (= x 1))"},
        {"{ { } { x; } }", "(block (block) (block x))"},
        {"{ while (x) ; }", "(block (while x ;))"},
        {"{ if (x) if (y) x = 1; else x = 2; }", "(block (if x (if y (= x 1) (= x 2))))"},
        {"{ if (x) { } else if (y) ; else x; }", "(block (if x (block) (if y ; x)))"},
        {"{ for (;;) { } }", "(block (for _ _ _ (block)))"},
        {"{ for (i = 0, j = 1; i < 3; i++, j++) ; }",
         "(block (for (, (= i 0) (= j 1)) (< i 3) (, (X++ i) (X++ j)) ;))"},
        {"{ for (; x; ) x--; }", "(block (for _ x _ (X-- x)))"},
        {"{ do x++; while (x < 3); }", "(block (do (X++ x) (< x 3)))"},
        {"{ switch (n) { case 1: case 2: x = 1; break; default: ; } }",
         "(block (switch n (block (case 1 (case 2 (= x 1))) (break) (default ;))))"},
        {"{ a: b: ; goto a; { goto b; } }",
         "(block (label a (label b ;)) (goto a) (block (goto b)))"},
        {"{ while (1) { continue; break; } }", "(block (while 1 (block (continue) (break))))"},
        {"{ return; }", "(block (return))"},
        {"{ x = y, y = x; }", "(block (, (= x y) (= y x)))"},
        {"{ { int x; x = 1; } x = 2; }", "(block (block (= x 1)) (= x 2))"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Body(row.body), row.tree) << row.body;
        EXPECT_EQ(Codes(), "") << row.body;
    }
    // A return with a value needs a function that is not void, hence the second argument. The
    // literal 0 is also accepted where a pointer is returned.
    EXPECT_EQ(Body("{ return x + 1; }", "int"), "(block (return (+ x 1)))");
    EXPECT_EQ(Body("{ return 0; }", "void *"), "(block (return 0))");
}

TEST_F(StatementParserTest, JumpTargetsAndLabels) {
    Body("{ while (x) { switch (n) { case 1: break; default: continue; } } }");
    // Stops the test here on any message, because an abandoned body would make BodyOf() null and
    // the next lines dereference it.
    ASSERT_EQ(Codes(), "");
    CBlockStatement* body = BodyOf("f");
    // A dynamic_cast gives null for a node of another class, so the casts followed by a null check
    // also test the kind of statement.
    auto* loop = dynamic_cast<CWhileStatement*>(body->firstItem->statement);
    ASSERT_NE(loop, nullptr);
    auto* loopBody = dynamic_cast<CBlockStatement*>(loop->body);
    auto* sw = dynamic_cast<CSwitchStatement*>(loopBody->firstItem->statement);
    ASSERT_NE(sw, nullptr);
    auto* switchBody = dynamic_cast<CBlockStatement*>(sw->body);
    auto* caseLabel = dynamic_cast<CCaseStatement*>(switchBody->firstItem->statement);
    // The break is held by the case label itself, so the second item of the switch's block is
    // already the default label.
    auto* defaultLabel = dynamic_cast<CDefaultStatement*>(switchBody->firstItem->next->statement);
    ASSERT_NE(caseLabel, nullptr);
    ASSERT_NE(defaultLabel, nullptr);
    // A break inside a switch inside a loop leaves the switch; a continue continues the loop.
    auto* brk = dynamic_cast<CBreakStatement*>(caseLabel->statement);
    auto* cont = dynamic_cast<CContinueStatement*>(defaultLabel->statement);
    ASSERT_NE(brk, nullptr);
    ASSERT_NE(cont, nullptr);
    EXPECT_EQ(brk->target, sw);
    EXPECT_EQ(cont->target, loop);
    // The list has items of its own that point at the label nodes in the tree. The default label
    // is kept apart from it, so one case and one default leave a single entry.
    ASSERT_NE(sw->cases.first, nullptr);
    EXPECT_EQ(sw->cases.first->statement, caseLabel);
    EXPECT_EQ(sw->cases.first->next, nullptr);
    EXPECT_EQ(sw->defaultLabel, defaultLabel);

    // Case labels in nested statements belong to the innermost switch; labels of every
    // block go to the function's one list.
    Body(
        "{ switch (n) { case 1: if (x) { case 2: ; } lbl: while (y) { case 3: ; } } "
        "{ other: ; } }");
    ASSERT_EQ(Codes(), "");
    auto* outer = dynamic_cast<CSwitchStatement*>(BodyOf("f")->firstItem->statement);
    ASSERT_NE(outer, nullptr);
    int cases = 0;
    // The three are case 1 in the switch's own block, case 2 in the block of the if, and case 3 in
    // the loop behind lbl.
    for (CStatementItem* c = outer->cases.first; c != nullptr; c = c->next) ++cases;
    EXPECT_EQ(cases, 3);
    CScriptFunction* f = Function("f");
    EXPECT_NE(f->FindLabel(CString("lbl")), nullptr);
    EXPECT_NE(f->FindLabel(CString("other")), nullptr);
    // Label names are matched with their letter case, so "LBL" does not find lbl.
    EXPECT_EQ(f->FindLabel(CString("LBL")), nullptr);

    // do carries the position of its while.
    Body("{ do ; while (x); }");
    auto* loopDo = dynamic_cast<CDoStatement*>(BodyOf("f")->firstItem->statement);
    ASSERT_NE(loopDo, nullptr);
    ASSERT_NE(loopDo->position, nullptr);
    // The position points into the source text, which runs on behind the word, so the comparison
    // takes exactly five characters.
    EXPECT_EQ(std::string(loopDo->position, 5), "while");
}

TEST_F(StatementParserTest, ErrorsAbandonTheBody) {
    // Each row expects exactly one code, so nothing further may be reported after the first error.
    // A missing '(' behind a keyword is 1053 and an empty condition 1010, while 1029 means that
    // some other token was required. A continue needs a loop, so a switch alone does not satisfy
    // it. Labels share one scope per function, which makes lbl in a nested block a redefinition.
    // Declarations are taken only at the start of a block, so "x = 1; int y;" fails at int, and a
    // for cannot declare its variable.
    struct Row {
        const char* body;
        const char* codes;  // the body stands on line 2
    } rows[] = {
        {"{ if x > 0; }", "Error1053@2"},
        {"{ switch n; }", "Error1053@2"},
        {"{ while x; }", "Error1053@2"},
        {"{ do ; while x; }", "Error1053@2"},
        {"{ for ;;; }", "Error1053@2"},
        {"{ if () ; }", "Error1010@2"},
        {"{ while () ; }", "Error1010@2"},
        {"{ switch () ; }", "Error1010@2"},
        {"{ do ; while (); }", "Error1010@2"},
        {"{ if (x ; }", "Error1029@2"},
        {"{ do x++; x; }", "Error1054@2"},
        {"{ do x++; while (x < 3) }", "Error1029@2"},
        {"{ case 1: ; }", "Error1055@2"},
        {"{ default: ; }", "Error1055@2"},
        {"{ break; }", "Error1055@2"},
        {"{ continue; }", "Error1055@2"},
        {"{ switch (n) { continue; } }", "Error1055@2"},
        {"{ switch (n) { case : ; } }", "Error1014@2"},
        {"{ switch (n) { case 1 ; } }", "Error1029@2"},
        {"{ switch (n) { default ; } }", "Error1029@2"},
        {"{ switch (n) { default: ; default: ; } }", "Error1012@2"},
        {"{ lbl: ; { lbl: ; } }", "Error1001@2"},
        {"{ lbl: }", "Error1029@2"},
        {"{ return 1; }", "Error1056@2"},
        {"{ x = 1 }", "Error1029@2"},
        {"{ goto a }", "Error1029@2"},
        {"{ while (x) break }", "Error1029@2"},
        {"{ else x; }", "Error1029@2"},
        {"{ for (int i = 0; i < 3; i++) ; }", "Error1029@2"},
        {"{ for (x; x) ; }", "Error1029@2"},
        {"{ for (;; x ; }", "Error1029@2"},
        {"{ x = 1; int y; }", "Error1029@2"},
        {"{ goto ; }", "Error1029@2"},
        {"{ if (x) }", "Error1029@2"},
        {"{ x;", "Error1029@2"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Body(row.body), "NOBODY") << row.body;
        EXPECT_EQ(Codes(), row.codes) << row.body;
        // Only the body is dropped. The function stays declared, which "NOBODY" alone would not
        // show.
        EXPECT_NE(Function("f"), nullptr) << row.body;
    }
    // The reverse of returning a value from a void function: a bare return is an error in a
    // function with any other return type, pointers included.
    EXPECT_EQ(Body("{ return; }", "int"), "NOBODY");
    EXPECT_EQ(Codes(), "Error1057@2");
    EXPECT_EQ(Body("{ return; }", "void *"), "NOBODY");
    EXPECT_EQ(Codes(), "Error1057@2");
    // Repeated case values are accepted and both labels stay in the tree, unlike a second default,
    // which is error 1012.
    EXPECT_EQ(Body("{ switch (n) { case 1: ; case 1: ; } }"),
              "(block (switch n (block (case 1 ;) (case 1 ;))))");
    EXPECT_EQ(Codes(), "");
}

TEST_F(StatementParserTest, MessageTextsAndTokens) {
    // Error 1029 names the required token and the one found in its place, so "x = 1 }" asks for
    // ';' before '}'. A missing statement, as in "if (x) }", is reported the same way. An empty
    // condition at the end of a do loop is reported under 'do', not 'while'.
    struct Row {
        const char* body;
        const char* text;  // UTF-8; the body stands on line 2 of the source
    } rows[] = {
        {"{ if x; }", "Error1053: 'if': 条件式の '(' がありません。\n"},
        {"{ for x; }", "Error1053: 'for': 条件式の '(' がありません。\n"},
        {"{ while (); }", "Error1010: 'while': 条件式が不正です。\n"},
        {"{ do ; while (); }", "Error1010: 'do': 条件式が不正です。\n"},
        {"{ do ; }", "Error1054: 'do': 対応する 'while' がありません。\n"},
        {"{ case 1: ; }", "Error1055: 不正な 'case' です。\n"},
        {"{ break; }", "Error1055: 不正な 'break' です。\n"},
        {"{ switch (n) { case ; } }", "Error1014: 'case': 式が不正です。\n"},
        {"{ switch (n) { default: default: ; } }",
         "Error1012: 'switch': 複数の 'default' があります。\n"},
        {"{ a: a: ; }", "Error1001: 'a': ラベルが再定義されました。\n"},
        {"{ return 2; }",
         "Error1056: 'f': 関数は void 型として宣言されていますが、値を返しました。\n"},
        {"{ x = 1 }", "Error1029: ';' が '}' の前に必要です。\n"},
        {"{ x = 1; int y; }", "Error1029: '}' が 'int' の前に必要です。\n"},
        {"{ if (x) }", "Error1029: ';' が '}' の前に必要です。\n"},
        {"{ switch (n) { case 1 x; } }", "Error1029: ':' が 'x' の前に必要です。\n"},
        {"{ while (x ; }", "Error1029: ')' が ';' の前に必要です。\n"},
        {"{ int x; int x; }", "Error1009: 'x': 再定義されています。\n"},
    };
    for (const Row& row : rows) {
        Body(row.body);
        auto records = Records();
        ASSERT_FALSE(records.empty()) << row.body;
        EXPECT_EQ(records[0].line, 2) << row.body;
        // The messages are CP932 text, so the UTF-8 literal of the row is converted before the
        // comparison.
        EXPECT_EQ(records[0].text, kestu::Cp932Literal(row.text)) << row.body;
    }
    Body("{ }", "int");
    Reset();
    CompileText("int g() {\n\n return; }");
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].line, 3);
    EXPECT_EQ(Records()[0].text,
              kestu::Cp932Literal("Error1057: 'g': 関数は値を返さなければなりません。\n"));
}

// The text behind an abandoned body is skipped as the rest of the declaration, and the
// next function is parsed normally.
TEST_F(StatementParserTest, TheNextFunctionParsesAfterAnAbandonedBody) {
    // The error lies inside a nested block, so two closing braces have to be skipped before g can
    // be found. The variable x is declared only behind both functions, and the body of g may still
    // use it.
    CompileText("void f() { if (x) { x = ; } }\nvoid g() { x = 1; }\nint x;");
    EXPECT_EQ(Function("f")->body, nullptr);
    ASSERT_NE(Function("g")->body, nullptr);
    EXPECT_EQ(StatementSExpression(Function("g")->body), "(block (= x 1))");
    // Finding x shows that parsing went on past g to the end of the text.
    EXPECT_NE(module->FindVariable(CString("x")), nullptr);
}

}  // namespace
