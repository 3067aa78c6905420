// The conditional operator: branch-pair typing, messages, conditions, conversions, folding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "OperatorFixture.h"

namespace {

// Builds conditional nodes directly from typed operands, puts them through Optimize and checks the
// resulting type, value or error. Typing reduces one combination of three types to a string, so a
// whole matrix can be compared cell by cell. Later tests evaluate the nodes, both with constant
// operands that fold and with operands that don't, and expect the same value from both. The last
// ones cover deep trees and nodes that are checked a second time.
class ConditionalOperatorTest : public FoldingTest {
protected:
    // The result type's name over non-constant operands, or the codes reported.
    std::string Typing(TypeCode condition, TypeCode then, TypeCode otherwise) {
        // Earlier combinations leave their messages in the log, so it is emptied to make the
        // returned codes belong to this one alone.
        log.bytes.clear();
        CExpression* node =
            NewTrinomialOperator(nullptr, Operand(condition), Operand(then), Operand(otherwise))
                ->Optimize();
        // A refused combination yields no node, and the codes stand in for the type name: a char
        // then-branch with an int * else-branch gives "2006".
        if (node == nullptr) return Codes(Records());
        std::string name = GetTypeName(node->type).text;
        delete node;
        return name;
    }
};

// The order here is also the order of the rows and columns of the matrix in BranchPairs, so a
// change here needs the same change there.
const TypeCode kBranchTypes[] = {TYPE_CHAR,   TYPE_INT,    TYPE_FLOAT,
                                 TYPE_DOUBLE, TYPE_STRING, kIntPtr};
const TypeCode kConditionTypes[] = {TYPE_CHAR,   TYPE_INT,    TYPE_FLOAT,
                                    TYPE_DOUBLE, TYPE_STRING, kVoidPtrPtr};

// Two chars stay char, mixed numbers take the wider type, and a string on either side makes the
// result a string, even against a pointer. A pointer paired with a number is refused with 2006.
TEST_F(ConditionalOperatorTest, BranchPairs) {
    // then down the side, else across.
    const char* const matrix[6][6] = {
        {"char", "int", "float", "double", "string", "2006"},
        {"int", "int", "float", "double", "string", "2006"},
        {"float", "float", "float", "double", "string", "2006"},
        {"double", "double", "double", "double", "string", "2006"},
        {"string", "string", "string", "string", "string", "string"},
        {"2006", "2006", "2006", "2006", "string", "int *"},
    };
    // The whole matrix is repeated for each condition type, because the condition must not
    // influence the result type. That makes 6 * 36 = 216 combinations.
    for (TypeCode condition : kConditionTypes) {
        for (int t = 0; t < 6; ++t) {
            for (int e = 0; e < 6; ++e) {
                // The then-type picks the row and the else-type the column: t = 1 and e = 2 is int
                // against float, so matrix[1][2] expects "float".
                EXPECT_EQ(Typing(condition, kBranchTypes[t], kBranchTypes[e]), matrix[t][e])
                    << GetTypeName(condition).text << " ? " << GetTypeName(kBranchTypes[t]).text
                    << " : " << GetTypeName(kBranchTypes[e]).text;
            }
        }
    }
    // Two pointers pair only when their types are identical.
    EXPECT_EQ(Typing(TYPE_INT, kVoidPtrPtr, kVoidPtrPtr), "void **");
    // Not even void * is accepted as a partner for another pointer type.
    EXPECT_EQ(Typing(TYPE_INT, kIntPtr, kVoidPtr), "2006");
    EXPECT_EQ(Typing(TYPE_INT, kIntPtr, kCharPtr), "2006");
    EXPECT_EQ(Typing(TYPE_INT, kIntPtr, kIntPtrPtr), "2006");
    // The string rule comes before the pointer rule, so a string * beside a string is no error.
    EXPECT_EQ(Typing(TYPE_INT, kStringPtr, TYPE_STRING), "string");
    // Void anywhere: one message, however many operands are void.
    EXPECT_EQ(Typing(TYPE_VOID, TYPE_INT, TYPE_INT), "2001");
    // Void is looked for before the branches are paired: a void branch beside an int * gives 2001
    // and no 2006 after it.
    EXPECT_EQ(Typing(TYPE_INT, TYPE_VOID, kIntPtr), "2001");
    EXPECT_EQ(Typing(TYPE_INT, TYPE_INT, TYPE_VOID), "2001");
    EXPECT_EQ(Typing(TYPE_VOID, TYPE_VOID, TYPE_VOID), "2001");
    // A void * condition is an ordinary pointer; only plain void is refused.
    EXPECT_EQ(Typing(kVoidPtr, TYPE_INT, TYPE_INT), "int");
}

TEST_F(ConditionalOperatorTest, MessageTexts) {
    const char* position = SetText("a\nb\nc ? d : e") + 6;
    EXPECT_EQ(NewTrinomialOperator(position, Operand(TYPE_INT), Operand(kIntPtr),
                                   Operand(TYPE_INT, 0, true))
                  ->Optimize(),
              nullptr);
    EXPECT_EQ(
        NewTrinomialOperator(position, Operand(TYPE_VOID), Operand(TYPE_VOID), Operand(TYPE_INT))
            ->Optimize(),
        nullptr);
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    // The message names the then-type first and the else-type second, as a conversion from one to
    // the other that can't be made.
    EXPECT_EQ(records[0].text,
              Sjis("Error2006: '?:': 'int *' から 'int' に変換することはできません。\n"));
    // Two of the three operands are void here, yet they add a single record.
    EXPECT_EQ(records[1].text, Sjis("Error2001: '?:': void 型のオペランドを持っています。\n"));
    EXPECT_EQ(records[0].line, 3);
}

// Only the chosen branch runs, after the condition.
TEST_F(ConditionalOperatorTest, EvaluatesTheConditionThenOneBranch) {
    // The branches differ in type, int against string, so the conversion to the common type is in
    // place as well and must not cause the other branch to run.
    for (TypeCode condition : kConditionTypes) {
        for (double truth : {1.0, 0.0}) {
            CExpression* node =
                NewTrinomialOperator(nullptr, Trace(condition, "C", truth), Trace(TYPE_INT, "T", 1),
                                     Trace(TYPE_STRING, "E", 1))
                    ->Optimize();
            ASSERT_NE(node, nullptr);
            // The trace is emptied after Optimize so that it shows the order of Execute alone.
            g_trace.clear();
            node->Execute();
            EXPECT_EQ(TracedOrder(), truth != 0 ? "CT" : "CE") << GetTypeName(condition).text;
            delete node;
        }
    }
}

// One operand of a table row. The number also serves as the address of a pointer, and the text
// counts for strings only.
struct Branch {
    TypeCode type;
    double number = 0;
    const char* text = "";
};

// Each row gives a condition and two branches, and the value expected as text. The expected text
// also shows the common type: an int 3 beside a float prints "3", but a double 1.5 beside a string
// has become the string "1.500000".
TEST_F(ConditionalOperatorTest, ConditionsAndConversions) {
    const Branch kTrue{TYPE_INT, 1}, kFalse{TYPE_INT, 0};
    struct Row {
        Branch condition, then, otherwise;
        const char* want;
    };
    // Under rule A the chosen string is first read as the else-type and then turned back into a
    // string. "12abc" beside an int is read as 12 and gives "12"; "abc" beside a char gives the
    // code of its first character, "97"; "abc" beside a double has no leading number and gives
    // "0.000000". When the else-branch is chosen, it is simply converted to a string, so 'x' gives
    // "120".
    const Row rows[] = {
        // Conditions of every kind: NaN, 0.0 and -0.0 false, only an empty text is false.
        {{TYPE_DOUBLE, NAN}, {TYPE_INT, 1}, {TYPE_INT, 2}, "2"},
        {{TYPE_DOUBLE, 0.0}, {TYPE_INT, 1}, {TYPE_INT, 2}, "2"},
        {{TYPE_FLOAT, -0.0}, {TYPE_INT, 1}, {TYPE_INT, 2}, "2"},
        {{TYPE_FLOAT, NAN}, {TYPE_INT, 1}, {TYPE_INT, 2}, "2"},
        {{TYPE_DOUBLE, 1e-30}, {TYPE_INT, 1}, {TYPE_INT, 2}, "1"},
        {{TYPE_STRING, 0, ""}, {TYPE_INT, 1}, {TYPE_INT, 2}, "2"},
        {{TYPE_STRING, 0, "0"}, {TYPE_INT, 1}, {TYPE_INT, 2}, "1"},
        {{kIntPtr, 0}, {TYPE_INT, 1}, {TYPE_INT, 2}, "2"},
        {{kVoidPtr, 0x10000}, {TYPE_INT, 1}, {TYPE_INT, 2}, "1"},
        {{TYPE_CHAR, -128}, {TYPE_INT, 1}, {TYPE_INT, 2}, "1"},
        // Arithmetic pairs.
        {kTrue, {TYPE_CHAR, -5}, {TYPE_CHAR, 1}, "-5"},
        {kTrue, {TYPE_CHAR, -5}, {TYPE_INT, 1}, "-5"},
        {kFalse, {TYPE_INT, 1}, {TYPE_FLOAT, 0.5}, "0.5"},
        {kTrue, {TYPE_INT, 3}, {TYPE_FLOAT, 0.5}, "3"},
        {kTrue, {TYPE_FLOAT, 0.25}, {TYPE_DOUBLE, 1}, "0.25"},
        // Numbers into a string else-branch.
        {kTrue, {TYPE_CHAR, 'a'}, {TYPE_STRING, 0, "x"}, "97"},
        {kTrue, {TYPE_INT, 65}, {TYPE_STRING, 0, "x"}, "65"},
        {kTrue, {TYPE_DOUBLE, 1.5}, {TYPE_STRING, 0, "x"}, "1.500000"},
        {kTrue, {TYPE_FLOAT, 1.5}, {TYPE_STRING, 0, "x"}, "1.500000"},
        {kFalse, {TYPE_CHAR, 'a'}, {TYPE_STRING, 0, "x"}, "x"},
        // Rule A: a string then-branch is read as the number type of the else-branch.
        {kTrue, {TYPE_STRING, 0, "abc"}, {TYPE_CHAR, 'x'}, "97"},
        {kFalse, {TYPE_STRING, 0, "abc"}, {TYPE_CHAR, 'x'}, "120"},
        {kTrue, {TYPE_STRING, 0, ""}, {TYPE_CHAR, 'x'}, "0"},
        {kTrue, {TYPE_STRING, 0, "12abc"}, {TYPE_INT, 5}, "12"},
        {kTrue, {TYPE_STRING, 0, "abc"}, {TYPE_DOUBLE, 5}, "0.000000"},
        {kTrue, {TYPE_STRING, 0, "2.5x"}, {TYPE_FLOAT, 5}, "2.500000"},
        {kFalse, {TYPE_STRING, 0, "abc"}, {TYPE_DOUBLE, 5}, "5.000000"},
        // Strings and pointers.
        {kTrue, {TYPE_STRING, 0, "abc"}, {TYPE_STRING, 0, "x"}, "abc"},
        {kTrue, {TYPE_STRING, 0, "abc"}, {kIntPtr, 0x1A}, "abc"},
        {kFalse, {TYPE_STRING, 0, "abc"}, {kIntPtr, 0x1A}, "0000001A"},
        {kFalse, {TYPE_STRING, 0, "abc"}, {kIntPtr, 0}, "(ぬるぽ)"},
        {kTrue, {kCharPtr, 0}, {TYPE_STRING, 0, "x"}, "(ぬるぽ)"},
        {kTrue, {kIntPtr, 0x20}, {kIntPtr, 0x30}, "00000020"},
        {kFalse, {kIntPtr, 0x20}, {kIntPtr, 0x30}, "00000030"},
    };
    for (const Row& row : rows) {
        // Some expected texts hold Japanese characters, so they are converted to the byte encoding
        // that the values use.
        const std::string want = Sjis(row.want);
        // The same row runs once with plain operands and once with constant ones, so that folding
        // can't drift away from evaluation at run time.
        for (bool constant : {false, true}) {
            CExpression* node =
                NewTrinomialOperator(
                    nullptr,
                    Operand(row.condition.type, row.condition.number, constant, row.condition.text),
                    Operand(row.then.type, row.then.number, constant, row.then.text),
                    Operand(row.otherwise.type, row.otherwise.number, constant, row.otherwise.text))
                    ->Optimize();
            ASSERT_NE(node, nullptr) << row.want;
            // With three constant operands the result must be a constant itself; otherwise it must
            // not be.
            EXPECT_EQ(node->IsConstant(), constant);
            EXPECT_EQ(ValueText(node), want) << (constant ? "folded " : "") << row.want;
            delete node;
        }
    }
}

// The type comes from both branches even when folding keeps one: "0 ? 1 : 2.0" is a double. The
// operator groups to the right, so "0.0 ? 1 : 2 ? 3 : 4" goes on to 2 ? 3 : 4 and gives 3.
TEST_F(ConditionalOperatorTest, FoldsOnlyWhenAllThreeAreConstant) {
    const FoldRow rows[] = {
        {"1 ? 2 : 3", TYPE_INT, "2"},
        {"0 ? 1 : 2.0", TYPE_DOUBLE, "2"},
        {"\"\" ? 1 : \"z\"", TYPE_STRING, "z"},
        {"0.0 ? 1 : 2 ? 3 : 4", TYPE_INT, "3"},
    };
    for (const FoldRow& row : rows) ExpectFolds(row);
    // The condition and the chosen branch are constant, but the else-branch is not, so the node
    // must stay unfolded and still evaluate to 2.
    CExpression* node = NewTrinomialOperator(nullptr, Operand(TYPE_INT, 1, true),
                                             Operand(TYPE_INT, 2, true), Operand(TYPE_INT, 3))
                            ->Optimize();
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->IsConstant());
    EXPECT_EQ(node->EvaluateInt(), 2);
    // Dump prints to standard output, so the output is captured. All three operands must still be
    // there, each indented two spaces below the conditional.
    testing::internal::CaptureStdout();
    CExpression::Dump(node, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(int) CTrinomialOperator( ? : )\n  (int) CTestLeaf\n  (int) CTestLeaf\n"
              "  (int) CTestLeaf\n");
    delete node;
}

// The tree stays just under kMaxNodeHeight, so checking, evaluating and deleting all have to cope
// with a very deep nest.
TEST_F(ConditionalOperatorTest, DeepNestingChecksRunsAndDeletes) {
    constexpr int kDepth = kMaxNodeHeight - 2;
    CExpression* node = Operand(TYPE_INT, 7);
    for (int i = 0; i < kDepth; ++i) {
        // Each round places the tree built so far in the else-branch of a new conditional whose
        // condition is 0. Evaluation therefore passes through every level down to the 7 at the
        // bottom.
        node = NewTrinomialOperator(nullptr, Operand(TYPE_INT, 0), Operand(TYPE_INT, 1), node);
    }
    node = node->Optimize();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->EvaluateInt(), 7);
    delete node;
}

}  // namespace

namespace {

// A typed node checked again rebuilds itself through its family into a node of the same type
// and value, for the conditional and for two-operand families alike.
TEST_F(ConditionalOperatorTest, TypedNodesCheckAgainIntoTheSameClass) {
    using Make = CExpression* (*)();
    // These lambdas capture nothing, so they convert to plain function pointers, and each call
    // makes a fresh tree.
    const Make makes[] = {
        [] {
            // The string condition "c" is true and "12abc" is read as an int, so the value is
            // "12". The second check must keep both this conversion and the string result.
            return NewTrinomialOperator(nullptr, Operand(TYPE_STRING, 0, false, "c"),
                                        Operand(TYPE_STRING, 0, false, "12abc"), Operand(TYPE_INT))
                ->Optimize();
        },
        [] {
            return NewTrinomialOperator(nullptr, Operand(TYPE_INT, 0), Operand(kIntPtr, 0x20),
                                        Operand(kIntPtr, 0x30))
                ->Optimize();
        },
        [] {
            return NewSubtractOperator(nullptr, Operand(kIntPtr, 0x1000), Operand(TYPE_CHAR, 1))
                ->Optimize();
        },
        [] {
            return NewAddOperator(nullptr, Operand(TYPE_STRING, 0, false, "s"),
                                  Operand(TYPE_DOUBLE, 2))
                ->Optimize();
        },
        [] {
            return NewLessOperator(nullptr, Operand(TYPE_INT, 1), Operand(TYPE_CHAR, 2))
                ->Optimize();
        },
        [] {
            // A comma node takes the type of its right operand, here a pointer.
            return NewCommaOperator(nullptr, Operand(TYPE_INT, 1), Operand(kDoublePtr, 8))
                ->Optimize();
        },
    };
    for (Make make : makes) {
        CExpression* typed = make();
        ASSERT_NE(typed, nullptr);
        // Type, value and dump are saved now because the second Optimize takes over the typed
        // node; after it only its result is used and deleted.
        const TypeCode type = typed->type;
        const std::string value = ValueText(typed);
        testing::internal::CaptureStdout();
        CExpression::Dump(typed, 0);
        const std::string dump = testing::internal::GetCapturedStdout();
        CExpression* again = typed->Optimize();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->type, type);
        EXPECT_EQ(ValueText(again), value);
        testing::internal::CaptureStdout();
        CExpression::Dump(again, 0);
        // Equal dumps mean the same node classes in the same shape, so a second check adds no
        // further conversion layers.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), dump);
        delete again;
    }
    EXPECT_TRUE(log.bytes.empty());
}

}  // namespace
