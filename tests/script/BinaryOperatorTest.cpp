// Two-operand operator families: typing matrices, messages, evaluation order, values, folding.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "OperatorFixture.h"
#include "script/nodes/IntegerArithmetic.h"
#include "script/nodes/StoredValue.h"
#include "script/runtime/ScriptFault.h"

namespace {

using NewBinary = CExpression* (*)(const char*, CExpression*, CExpression*);

// The twelve operand types of the + and - matrices, in the matrices' order.
const TypeCode kMatrixTypes[] = {TYPE_CHAR,   TYPE_INT,   TYPE_FLOAT, TYPE_DOUBLE,
                                 TYPE_STRING, kVoidPtr,   kCharPtr,   kIntPtr,
                                 kFloatPtr,   kDoublePtr, kStringPtr, kIntPtrPtr};

// Fixture for the typing tests. Typing builds one operator over two plain operands and returns
// either a type name or the reported codes as one string, so accepted and refused pairs can stand
// side by side in one table. CheckMatrix runs Typing over pairs from kMatrixTypes and names the
// failing pair in its output.
class BinaryOperatorTest : public FoldingTest {
protected:
    // The result type's name of `make` over two non-constant operands, or the codes of the
    // messages it reports ("2002 2003").
    std::string Typing(NewBinary make, TypeCode left, TypeCode right) {
        // The log outlives a single call, so without this a refused pair would also return the
        // codes of the pairs before it.
        log.bytes.clear();
        // Optimize is the step that checks the operands. The raw pointer from make is not kept, so
        // after a null result there is nothing here to delete; the codes are then read from the
        // log.
        CExpression* node = make(nullptr, Operand(left), Operand(right))->Optimize();
        if (node == nullptr) return Codes(Records());
        // An accepted pair must be silent too: a node returned together with a message fails here.
        EXPECT_TRUE(log.bytes.empty());
        std::string name = GetTypeName(node->type).text;
        delete node;
        return name;
    }

    // Checks a matrix of expected typings; "L" and "R" stand for the left or right type.
    void CheckMatrix(const char* family, NewBinary make,
                     const std::vector<std::vector<std::string>>& expected) {
        // Rows are left operands and columns right operands, both indexed in the order of
        // kMatrixTypes. The bounds come from the expected table, so a row with fewer than twelve
        // entries leaves its remaining pairs unchecked, and one with more would index past
        // kMatrixTypes.
        for (size_t l = 0; l < expected.size(); ++l) {
            for (size_t r = 0; r < expected[l].size(); ++r) {
                // A copy, because L and R are replaced by a real type name. In the row of int and
                // the column of int *, R becomes "int *" while L would become "int".
                std::string want = expected[l][r];
                if (want == "L") want = GetTypeName(kMatrixTypes[l]).text;
                if (want == "R") want = GetTypeName(kMatrixTypes[r]).text;
                EXPECT_EQ(Typing(make, kMatrixTypes[l], kMatrixTypes[r]), want)
                    << GetTypeName(kMatrixTypes[l]).text << " " << family << " "
                    << GetTypeName(kMatrixTypes[r]).text;
            }
        }
    }
};

// Result types for number operands, with columns char, int, float, double. The row serves both
// char and int on the left, since char with char already gives int. In the three rows the wider
// operand decides, so float with double gives double.
const std::vector<std::string> kNumberRowChar = {"int", "int", "float", "double"};
const std::vector<std::string> kNumberRowFloat = {"float", "float", "float", "double"};
const std::vector<std::string> kNumberRowDouble = {"double", "double", "double", "double"};

// A string on the left accepts the twelve types, yet a string on the right of a number is 2003. An
// integer plus a pointer works from either side and gives the pointer's type, except for void *,
// which is 2017.
TEST_F(BinaryOperatorTest, AdditionMatrix) {
    // P and Q also show the order of the checks: void * plus a float is 2019 and void * plus a
    // pointer is 2020, so the missing size of void (2017) is reported only when the other operand
    // is an integer.
    const std::string P = "2019", Q = "2020";
    CheckMatrix("+", NewAddOperator,
                {
                    {"int", "int", "float", "double", "2003", "2017", "R", "R", "R", "R", "R", "R"},
                    {"int", "int", "float", "double", "2003", "2017", "R", "R", "R", "R", "R", "R"},
                    {"float", "float", "float", "double", "2003", P, P, P, P, P, P, P},
                    {"double", "double", "double", "double", "2003", P, P, P, P, P, P, P},
                    std::vector<std::string>(12, "string"),
                    {"2017", "2017", P, P, P, Q, Q, Q, Q, Q, Q, Q},
                    {"L", "L", P, P, P, Q, Q, Q, Q, Q, Q, Q},
                    {"L", "L", P, P, P, Q, Q, Q, Q, Q, Q, Q},
                    {"L", "L", P, P, P, Q, Q, Q, Q, Q, Q, Q},
                    {"L", "L", P, P, P, Q, Q, Q, Q, Q, Q, Q},
                    {"L", "L", P, P, P, Q, Q, Q, Q, Q, Q, Q},
                    {"L", "L", P, P, P, Q, Q, Q, Q, Q, Q, Q},
                });
    // The pointer keeps its exact type; void is refused before anything else.
    EXPECT_EQ(Typing(NewAddOperator, kVoidPtrPtr, TYPE_INT), "void **");
    // The same rule with the pointer on the right: the result is still the pointer's type, not the
    // left operand's. void ** is accepted where void * is not, because what it points to is itself
    // a pointer and has a size.
    EXPECT_EQ(Typing(NewAddOperator, TYPE_CHAR, kVoidPtrPtr), "void **");
    // A string on the left takes each type in the matrix, but not void, so the void check has to
    // come before the string case.
    EXPECT_EQ(Typing(NewAddOperator, TYPE_VOID, TYPE_STRING), "2001");
    EXPECT_EQ(Typing(NewAddOperator, TYPE_STRING, TYPE_VOID), "2001");
    EXPECT_EQ(Typing(NewAddOperator, TYPE_VOID, TYPE_VOID), "2001");
}

// Subtraction has no string form and is not symmetric: a pointer may stand on the left of an
// integer, but a number minus a pointer is 2016. Two pointers of one exact type give an int, the
// distance between them.
TEST_F(BinaryOperatorTest, SubtractionMatrix) {
    // The codes have a fixed priority. V fills both the row and the column of void *, so it beats
    // B even for a string minus void *. For two other pointers, E marks different levels of
    // indirection and D the same level with different targets.
    const std::string B = "2002", V = "2017", N = "2016", F = "2015", D = "2008", E = "2007";
    CheckMatrix("-", NewSubtractOperator,
                {
                    {"int", "int", "float", "double", "2003", V, N, N, N, N, N, N},
                    {"int", "int", "float", "double", "2003", V, N, N, N, N, N, N},
                    {"float", "float", "float", "double", "2003", V, N, N, N, N, N, N},
                    {"double", "double", "double", "double", "2003", V, N, N, N, N, N, N},
                    {B, B, B, B, B, V, B, B, B, B, B, B},
                    std::vector<std::string>(12, V),
                    {"L", "L", F, F, F, V, "int", D, D, D, D, E},
                    {"L", "L", F, F, F, V, D, "int", D, D, D, E},
                    {"L", "L", F, F, F, V, D, D, "int", D, D, E},
                    {"L", "L", F, F, F, V, D, D, D, "int", D, E},
                    {"L", "L", F, F, F, V, D, D, D, D, "int", E},
                    {"L", "L", F, F, F, V, E, E, E, E, E, "int"},
                });
    // Two void ** can be subtracted, since the elements between them are pointers of known size;
    // two void * give 2017 in the matrix.
    EXPECT_EQ(Typing(NewSubtractOperator, kVoidPtrPtr, kVoidPtrPtr), "int");
    // Both sides are two levels deep but lead to different types, so this is 2008. The next case
    // differs in depth and gives 2007 instead.
    EXPECT_EQ(Typing(NewSubtractOperator, kIntPtrPtr, kVoidPtrPtr), "2008");
    // Adding to a type code reaches a pointer depth that has no constant of its own.
    EXPECT_EQ(Typing(NewSubtractOperator, kIntPtrPtr, TYPE_INT + 3), "2007");
    EXPECT_EQ(Typing(NewSubtractOperator, kVoidPtrPtr, TYPE_CHAR), "void **");
    // A void operand is reported before the void * rule: 2001 here, although void * alone would
    // give 2017.
    EXPECT_EQ(Typing(NewSubtractOperator, TYPE_VOID, kVoidPtr), "2001");
    EXPECT_EQ(Typing(NewSubtractOperator, kVoidPtr, TYPE_VOID), "2001");
}

// Multiplication and division share one typing rule: numbers only, with the wider type as the
// result. Each side is checked on its own, so two bad operands give "2002 2003", while a void
// operand gives a single 2001 and ends the check.
TEST_F(BinaryOperatorTest, MultiplicativeTyping) {
    const TypeCode numbers[] = {TYPE_CHAR, TYPE_INT, TYPE_FLOAT, TYPE_DOUBLE};
    // Indexed by the left type in the order of numbers; char and int point at the same row because
    // they promote alike.
    const std::vector<std::string>* rows[] = {&kNumberRowChar, &kNumberRowChar, &kNumberRowFloat,
                                              &kNumberRowDouble};
    struct Row {
        TypeCode left, right;
        const char* want;
    };
    // The void rows pair void with a string, which would be refused by itself, to show that no
    // 2002 or 2003 follows the 2001.
    const Row refused[] = {
        {TYPE_STRING, TYPE_INT, "2002"},  {TYPE_STRING, TYPE_STRING, "2002 2003"},
        {TYPE_INT, TYPE_STRING, "2003"},  {TYPE_VOID, TYPE_STRING, "2001"},
        {TYPE_STRING, TYPE_VOID, "2001"}, {kIntPtr, TYPE_DOUBLE, "2002"},
        {kVoidPtr, kIntPtr, "2002 2003"}, {TYPE_DOUBLE, kIntPtrPtr, "2003"},
    };
    for (NewBinary make : {NewMultiplyOperator, NewDivideOperator}) {
        for (int l = 0; l < 4; ++l) {
            for (int r = 0; r < 4; ++r) {
                // The two indices streamed on failure are the positions of the left and right type
                // in numbers, so "02" means char with float.
                EXPECT_EQ(Typing(make, numbers[l], numbers[r]), (*rows[l])[r]) << l << r;
            }
        }
        for (const Row& row : refused) {
            EXPECT_EQ(Typing(make, row.left, row.right), row.want)
                << GetTypeName(row.left).text << ", " << GetTypeName(row.right).text;
        }
    }
}

// These operators take char and int and give int, even for char with char. Floating types, strings
// and pointers are refused side by side: double with string reports both 2002 and 2003.
TEST_F(BinaryOperatorTest, IntegerOnlyTyping) {
    struct Row {
        TypeCode left, right;
        const char* want;
    };
    // void with double reports 2001 alone, although double on the right would otherwise be 2003.
    const Row rows[] = {
        {TYPE_CHAR, TYPE_CHAR, "int"},
        {TYPE_CHAR, TYPE_INT, "int"},
        {TYPE_INT, TYPE_CHAR, "int"},
        {TYPE_INT, TYPE_INT, "int"},
        {TYPE_DOUBLE, TYPE_INT, "2002"},
        {TYPE_DOUBLE, TYPE_STRING, "2002 2003"},
        {TYPE_INT, TYPE_DOUBLE, "2003"},
        {TYPE_FLOAT, TYPE_CHAR, "2002"},
        {kIntPtr, TYPE_INT, "2002"},
        {TYPE_INT, kIntPtr, "2003"},
        {TYPE_STRING, TYPE_FLOAT, "2002 2003"},
        {TYPE_VOID, TYPE_DOUBLE, "2001"},
        {TYPE_STRING, TYPE_VOID, "2001"},
    };
    // Modulo belongs here and not with multiplication and division, because it refuses float and
    // double.
    for (NewBinary make : {NewAndOperator, NewXorOperator, NewOrOperator, NewShiftLeftOperator,
                           NewShiftRightOperator, NewModuloOperator}) {
        for (const Row& row : rows) {
            EXPECT_EQ(Typing(make, row.left, row.right), row.want)
                << GetTypeName(row.left).text << ", " << GetTypeName(row.right).text;
        }
    }
}

// A comparison gives int whatever it compares. Numbers mix freely, strings compare with strings,
// and pointers must have the same exact type; unlike in addition and subtraction, void * is
// allowed.
TEST_F(BinaryOperatorTest, ComparisonTyping) {
    struct Row {
        TypeCode left, right;
        const char* want;
    };
    // Here the string code depends on the partner: with a number it is 2003 whichever side the
    // string is on, with a pointer it is 2007. Pointers of equal depth but different targets give
    // 2008, and void * gets no exception from that when it meets int *.
    const Row rows[] = {
        {TYPE_CHAR, TYPE_CHAR, "int"},
        {TYPE_INT, TYPE_DOUBLE, "int"},
        {TYPE_FLOAT, TYPE_CHAR, "int"},
        {TYPE_STRING, TYPE_STRING, "int"},
        {kIntPtr, kIntPtr, "int"},
        {kVoidPtr, kVoidPtr, "int"},
        {TYPE_STRING + 2, TYPE_STRING + 2, "int"},
        {kIntPtr, TYPE_INT, "2007"},
        {TYPE_INT, kIntPtr, "2007"},
        {TYPE_STRING, kIntPtr, "2007"},
        {kIntPtr, TYPE_STRING, "2007"},
        {kIntPtr, kIntPtrPtr, "2007"},
        {kVoidPtr, kIntPtr, "2008"},
        {kIntPtr, kCharPtr, "2008"},
        {kIntPtrPtr, kVoidPtrPtr, "2008"},
        {TYPE_STRING, TYPE_INT, "2003"},
        {TYPE_INT, TYPE_STRING, "2003"},
        {TYPE_VOID, TYPE_STRING, "2001"},
        {kIntPtr, TYPE_VOID, "2001"},
    };
    // Equality has no looser rule than ordering, so one table serves the six operators.
    for (NewBinary make : {NewEqualOperator, NewNotEqualOperator, NewLessOperator,
                           NewGreaterOperator, NewLessEqualOperator, NewGreaterEqualOperator}) {
        for (const Row& row : rows) {
            EXPECT_EQ(Typing(make, row.left, row.right), row.want)
                << GetTypeName(row.left).text << ", " << GetTypeName(row.right).text;
        }
    }
}

// The logical operators accept any pairing of the listed kinds, since each operand is tested for
// truth on its own and the types need not agree. Only void is refused, on either side.
TEST_F(BinaryOperatorTest, LogicalAndCommaTyping) {
    const TypeCode kinds[] = {TYPE_CHAR,   TYPE_INT, TYPE_FLOAT, TYPE_DOUBLE,
                              TYPE_STRING, kIntPtr,  kVoidPtr,   kStringPtr + 1};
    for (NewBinary make : {NewLogicalAndOperator, NewLogicalOrOperator}) {
        for (TypeCode l : kinds) {
            for (TypeCode r : kinds) EXPECT_EQ(Typing(make, l, r), "int");
            EXPECT_EQ(Typing(make, TYPE_VOID, l), "2001");
            EXPECT_EQ(Typing(make, l, TYPE_VOID), "2001");
        }
    }
    // The comma refuses nothing and takes the right operand's exact type, void included.
    for (TypeCode l : kinds) {
        // The right type passes through unpromoted: a char on the right gives char, where addition
        // would give int.
        for (TypeCode r : kinds) {
            EXPECT_EQ(Typing(NewCommaOperator, l, r), GetTypeName(r).text);
        }
    }
    // A void left operand is accepted because its value is dropped.
    EXPECT_EQ(Typing(NewCommaOperator, TYPE_VOID, kIntPtr), "int *");
    // With void on the right the whole expression is void, so the node exists but has no value to
    // read.
    EXPECT_EQ(Typing(NewCommaOperator, kIntPtr, TYPE_VOID), "void");
}

// The exact texts, with their operator, the order of the type names, and the line.
TEST_F(BinaryOperatorTest, MessageTexts) {
    // texts holds more than one entry where both operands are refused, in the order reported: left
    // before right.
    struct Row {
        NewBinary make;
        TypeCode left, right;
        std::vector<const char*> texts;
    };
    // The 2007 texts quote the left type first. The two rows for == swap int and int * to show
    // that the names follow the operands and are not sorted.
    const Row rows[] = {
        {NewAddOperator,
         TYPE_VOID,
         TYPE_STRING,
         {"Error2001: '+': void 型のオペランドを持っています。\n"}},
        {NewModuloOperator,
         TYPE_DOUBLE,
         TYPE_STRING,
         {"Error2002: '%': 不正な左オペランドです。\n",
          "Error2003: '%': 不正な右オペランドです。\n"}},
        {NewOrOperator, TYPE_INT, TYPE_DOUBLE, {"Error2003: '|': 不正な右オペランドです。\n"}},
        {NewEqualOperator,
         kIntPtr,
         TYPE_INT,
         {"Error2007: '==': 'int *' は 'int' と間接操作のレベルが異なります。\n"}},
        {NewEqualOperator,
         TYPE_INT,
         kIntPtr,
         {"Error2007: '==': 'int' は 'int *' と間接操作のレベルが異なります。\n"}},
        {NewSubtractOperator,
         kIntPtr,
         kIntPtrPtr,
         {"Error2007: '-': 'int *' は 'int **' と間接操作のレベルが異なります。\n"}},
        {NewLessEqualOperator,
         kVoidPtr,
         kIntPtr,
         {"Error2008: '<=': 異なる型を間接参照しています。\n"}},
        {NewSubtractOperator,
         kIntPtr,
         TYPE_DOUBLE,
         {"Error2015: '-': ポインタを減算するには整数かポインタのオペランドが必要です。\n"}},
        {NewSubtractOperator,
         TYPE_INT,
         kIntPtr,
         {"Error2016: '-': ポインタ以外からポインタを減算することはできません。\n"}},
        {NewAddOperator,
         kVoidPtr,
         TYPE_INT,
         {"Error2017: '+': 'void *': サイズが定義されていません。\n"}},
        {NewAddOperator,
         TYPE_DOUBLE,
         kIntPtr,
         {"Error2019: '+': ポインタに整数でない値を加えようとしました。\n"}},
        {NewAddOperator,
         kIntPtr,
         kCharPtr,
         {"Error2020: '+': ポインタにポインタを加えようとしました。\n"}},
        {NewLogicalOrOperator,
         TYPE_VOID,
         TYPE_INT,
         {"Error2001: '||': void 型のオペランドを持っています。\n"}},
        {NewShiftRightOperator,
         TYPE_STRING,
         TYPE_INT,
         {"Error2002: '>>': 不正な左オペランドです。\n"}},
    };
    // "first line" and its newline take 11 characters, so the position is the first character of
    // the second line, and the expected line number is 2.
    const char* position = SetText("first line\nsecond line") + 11;
    for (const Row& row : rows) {
        log.bytes.clear();
        // The position given to make is what the message's line is worked out from. The other
        // tests pass null there, as they compare no line numbers.
        EXPECT_EQ(row.make(position, Operand(row.left), Operand(row.right))->Optimize(), nullptr);
        const auto records = Records();
        // An assertion and not an expectation, because the loop below indexes row.texts by the
        // number of records and would run past its end if there were extra messages.
        ASSERT_EQ(records.size(), row.texts.size()) << row.texts[0];
        for (size_t i = 0; i < records.size(); ++i) {
            // The expected literals go through Sjis so that they are compared in the same encoding
            // as the logged text.
            EXPECT_EQ(records[i].text, Sjis(row.texts[i]));
            EXPECT_EQ(records[i].line, 2);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Evaluation order

TEST_F(BinaryOperatorTest, EvaluationOrder) {
    // Which operand runs first depends on the operator and on both types, and a script can notice
    // it as soon as the operands have side effects. The rows therefore pin the order, "LR" or
    // "RL", for each listed pair.
    const TypeCode c = TYPE_CHAR, i = TYPE_INT, f = TYPE_FLOAT, d = TYPE_DOUBLE, s = TYPE_STRING;
    struct Row {
        NewBinary make;
        TypeCode left, right;
        const char* trace;
    };
    // A vector, since the rows shared by whole groups of operators are appended by the two loops
    // below.
    std::vector<Row> rows = {
        // * : right first where a narrower operand stands on the right.
        {NewMultiplyOperator, c, c, "RL"},
        {NewMultiplyOperator, i, c, "RL"},
        {NewMultiplyOperator, f, c, "RL"},
        {NewMultiplyOperator, f, i, "RL"},
        {NewMultiplyOperator, d, c, "RL"},
        {NewMultiplyOperator, d, i, "RL"},
        {NewMultiplyOperator, d, f, "RL"},
        {NewMultiplyOperator, i, i, "LR"},
        {NewMultiplyOperator, f, f, "LR"},
        {NewMultiplyOperator, c, d, "LR"},
        {NewDivideOperator, c, c, "RL"},
        {NewDivideOperator, i, c, "RL"},
        {NewDivideOperator, f, i, "LR"},
        {NewDivideOperator, d, f, "LR"},
        {NewShiftRightOperator, c, c, "RL"},
        {NewShiftRightOperator, c, i, "RL"},
        {NewShiftRightOperator, i, c, "RL"},
        {NewShiftRightOperator, i, i, "LR"},
        // - : char - char, int - char and the pointer - integer classes but char* - int.
        {NewSubtractOperator, c, c, "RL"},
        {NewSubtractOperator, i, c, "RL"},
        {NewSubtractOperator, i, i, "LR"},
        {NewSubtractOperator, d, c, "LR"},
        {NewSubtractOperator, kCharPtr, c, "RL"},
        {NewSubtractOperator, kCharPtr, i, "LR"},
        {NewSubtractOperator, kIntPtr, c, "RL"},
        {NewSubtractOperator, kIntPtr, i, "RL"},
        {NewSubtractOperator, kFloatPtr, c, "RL"},
        {NewSubtractOperator, kFloatPtr, i, "RL"},
        {NewSubtractOperator, kDoublePtr, c, "RL"},
        {NewSubtractOperator, kDoublePtr, i, "RL"},
        {NewSubtractOperator, kStringPtr, c, "RL"},
        {NewSubtractOperator, kStringPtr, i, "RL"},
        {NewSubtractOperator, kIntPtrPtr, c, "RL"},
        {NewSubtractOperator, kIntPtrPtr, i, "RL"},
        {NewSubtractOperator, kIntPtr, kIntPtr, "LR"},
        // + and , : always left first.
        {NewAddOperator, c, c, "LR"},
        {NewAddOperator, i, c, "LR"},
        {NewAddOperator, d, i, "LR"},
        {NewAddOperator, kIntPtr, c, "LR"},
        {NewAddOperator, c, kIntPtr, "LR"},
        {NewAddOperator, s, c, "LR"},
        {NewAddOperator, s, s, "LR"},
        {NewCommaOperator, i, c, "LR"},
        {NewCommaOperator, s, s, "LR"},
        {NewCommaOperator, c, s, "LR"},
    };
    // For these five a char on the right is run first and an int on the right runs second. The
    // right shift is left out because it differs for char by int, which is "RL" in its own rows
    // above.
    for (NewBinary make :
         {NewAndOperator, NewXorOperator, NewOrOperator, NewShiftLeftOperator, NewModuloOperator}) {
        rows.push_back({make, c, c, "RL"});
        rows.push_back({make, i, c, "RL"});
        rows.push_back({make, c, i, "LR"});
        rows.push_back({make, i, i, "LR"});
    }
    // Comparisons follow the same char rule, but two strings also run right first, the opposite of
    // adding two strings.
    for (NewBinary make : {NewEqualOperator, NewNotEqualOperator, NewLessOperator,
                           NewGreaterOperator, NewLessEqualOperator, NewGreaterEqualOperator}) {
        rows.push_back({make, i, c, "RL"});
        rows.push_back({make, s, s, "RL"});
        rows.push_back({make, c, i, "LR"});
        rows.push_back({make, i, i, "LR"});
        rows.push_back({make, f, d, "LR"});
        rows.push_back({make, kIntPtr, kIntPtr, "LR"});
    }
    for (const Row& row : rows) {
        // The operands append their tag when they are evaluated, so the trace shows the order of
        // execution and not the order in which the tree was built.
        CExpression* node =
            row.make(nullptr, Trace(row.left, "L"), Trace(row.right, "R"))->Optimize();
        ASSERT_NE(node, nullptr);
        // Cleared after Optimize, so that only what Execute does is compared.
        g_trace.clear();
        node->Execute();
        EXPECT_EQ(TracedOrder(), row.trace)
            << "(" << GetTypeName(row.left).text << ", " << GetTypeName(row.right).text << ") ";
        delete node;
    }
}

// The left operand alone decides when it can: false for &&, true for ||. The right one must then
// stay unevaluated, so a missing R in the trace is as much the expected result as the value.
TEST_F(BinaryOperatorTest, LogicalOperatorsEvaluateTheRightOperandOnlyWhenNeeded) {
    struct Row {
        NewBinary make;
        TypeCode left;
        double leftValue;
        const char* trace;
        int result;
    };
    // When the right operand does run it yields 7, yet the expected result is 1: the operators
    // return a truth value and not the operand. The left side covers int, string, pointer and
    // double because each has its own test for truth; 0.5 counts as true and must not be cut to 0
    // first.
    const Row rows[] = {
        {NewLogicalAndOperator, TYPE_INT, 0, "L", 0},
        {NewLogicalAndOperator, TYPE_INT, 1, "LR", 1},
        {NewLogicalOrOperator, TYPE_INT, 1, "L", 1},
        {NewLogicalOrOperator, TYPE_INT, 0, "LR", 1},
        {NewLogicalAndOperator, TYPE_STRING, 0, "L", 0},
        {NewLogicalOrOperator, TYPE_STRING, 1, "L", 1},
        {NewLogicalAndOperator, kIntPtr, 0, "L", 0},
        {NewLogicalOrOperator, TYPE_DOUBLE, 0.5, "L", 1},
    };
    for (const Row& row : rows) {
        CExpression* node =
            row.make(nullptr, Trace(row.left, "L", row.leftValue), Trace(TYPE_INT, "R", 7))
                ->Optimize();
        ASSERT_NE(node, nullptr);
        g_trace.clear();
        // Each expected value agrees with its trace: 0 && ... gives 0 with "L", and 0 || 7 gives 1
        // with "LR".
        EXPECT_EQ(node->EvaluateInt(), row.result);
        EXPECT_EQ(TracedOrder(), row.trace);
        delete node;
    }
}

// ---------------------------------------------------------------------------------------
// Values, at run time and folded

struct Value {
    // Selects which of the other two members matters: text for a string, number for the rest.
    TypeCode type;
    // Also carries pointer addresses. A double holds any 32-bit integer exactly, so 0xFFFFFFFC
    // arrives unchanged.
    double number = 0;
    const char* text = "";
};

// Adds the value check on top of the typing helpers. Each row is computed twice, once by folding
// and once by running the node, so a difference between the two paths fails even when one of them
// gives the expected text.
class BinaryValueTest : public BinaryOperatorTest {
protected:
    // The value of `make` over the two operands, checked to be the same folded (constant
    // operands: a constant of the same type) and at run time.
    std::string Evaluate(NewBinary make, const Value& l, const Value& r) {
        // Constant operands: Optimize must replace the operation by a constant.
        CExpression* folded = make(nullptr, Operand(l.type, l.number, true, l.text),
                                   Operand(r.type, r.number, true, r.text))
                                  ->Optimize();
        // The same values marked as not constant, which keeps the operation in the tree until
        // ValueText runs it.
        CExpression* live = make(nullptr, Operand(l.type, l.number, false, l.text),
                                 Operand(r.type, r.number, false, r.text))
                                ->Optimize();
        // "FAIL" equals none of the expected texts, so a refused pair shows up as a failed row and
        // not as a null pointer being used.
        if (folded == nullptr || live == nullptr) return "FAIL";
        EXPECT_TRUE(folded->IsConstant());
        EXPECT_FALSE(live->IsConstant());
        // Folding must not change the type, since whatever encloses the node was or will be typed
        // from it.
        EXPECT_EQ(folded->type, live->type);
        const std::string liveValue = ValueText(live);
        EXPECT_EQ(ValueText(folded), liveValue);
        delete folded;
        delete live;
        return liveValue;
    }
};

// Integer results wrap at 32 bits: 65536 * 65536 is 2 to the 32nd and leaves 0. Integer division
// and modulo by zero give 0 where floating division gives inf or nan. Division cuts toward zero,
// so -7 / 2 is -3, and the remainder takes the dividend's sign, so -7 % 3 is -1.
TEST_F(BinaryValueTest, Numbers) {
    // char is signed: c80 is the byte 0x80 read as -128, so it is less than 0x41 (65). Read as
    // unsigned it would be 128 and that comparison would give 0. Two chars are widened before the
    // arithmetic, so 100 * 100 is 10000.
    const Value c80{TYPE_CHAR, -128}, c100{TYPE_CHAR, 100}, cm1{TYPE_CHAR, -1};
    auto I = [](double v) { return Value{TYPE_INT, v}; };
    auto F = [](double v) { return Value{TYPE_FLOAT, v}; };
    auto D = [](double v) { return Value{TYPE_DOUBLE, v}; };
    struct Row {
        NewBinary make;
        Value left, right;
        const char* want;
    };
    // Shift counts use their low five bits: 40 becomes 8 and 1 << 40 is 256, while -1 becomes 31
    // and 5 << -1 keeps just the lowest bit of 5, moved to the sign bit. Right shifts copy the
    // sign, so -8 >> 33 is -8 >> 1, or -4.
    const Row rows[] = {
        {NewAddOperator, c80, I(0), "-128"},
        {NewAddOperator, Value{TYPE_CHAR, 65}, Value{TYPE_CHAR, 1}, "66"},
        {NewSubtractOperator, Value{TYPE_CHAR, 66}, Value{TYPE_CHAR, 65}, "1"},
        {NewMultiplyOperator, c100, c100, "10000"},
        {NewMultiplyOperator, I(65536), I(65536), "0"},
        {NewAddOperator, I(INT_MAX), I(1), "-2147483648"},
        {NewSubtractOperator, I(INT_MIN), I(1), "2147483647"},
        {NewShiftLeftOperator, I(1), I(31), "-2147483648"},
        {NewShiftLeftOperator, I(1), I(32), "1"},
        {NewShiftLeftOperator, I(1), I(40), "256"},
        {NewShiftLeftOperator, I(5), I(-1), "-2147483648"},
        {NewShiftLeftOperator, I(5), I(31), "-2147483648"},
        {NewShiftRightOperator, I(-1), I(31), "-1"},
        {NewShiftRightOperator, I(-8), I(1), "-4"},
        {NewShiftRightOperator, I(-8), I(33), "-4"},
        {NewModuloOperator, I(-7), I(3), "-1"},
        {NewModuloOperator, I(7), I(-3), "1"},
        {NewModuloOperator, I(7), I(0), "0"},
        {NewModuloOperator, I(INT_MIN), I(-1), "0"},
        {NewDivideOperator, I(7), I(0), "0"},
        {NewDivideOperator, I(INT_MIN), I(-1), "-2147483648"},
        {NewDivideOperator, I(-7), I(2), "-3"},
        {NewDivideOperator, Value{TYPE_CHAR, 7}, Value{TYPE_CHAR, 0}, "0"},
        {NewDivideOperator, I(7), D(2), "3.5"},
        {NewDivideOperator, I(7), F(2), "3.5"},
        {NewDivideOperator, F(1), F(0), "inf"},
        {NewDivideOperator, D(0), D(0), "nan"},
        {NewMultiplyOperator, D(2), F(3.5), "7"},
        {NewAndOperator, cm1, I(255), "255"},
        {NewOrOperator, I(1), I(2), "3"},
        {NewXorOperator, I(3), Value{TYPE_CHAR, 1}, "2"},
        {NewAddOperator, F(0.5), D(0.25), "0.75"},
        {NewSubtractOperator, I(1), F(0.5), "0.5"},
        // Comparisons: int with double as doubles, signed chars, IEEE for NaN.
        {NewEqualOperator, I(1), D(1), "1"},
        {NewLessOperator, c80, Value{TYPE_CHAR, 0x41}, "1"},
        {NewLessOperator, I(-1), Value{TYPE_CHAR, 0}, "1"},
        {NewGreaterEqualOperator, I(2), I(3), "0"},
        {NewEqualOperator, D(NAN), D(NAN), "0"},
        {NewNotEqualOperator, D(NAN), D(NAN), "1"},
        {NewLessOperator, D(NAN), I(1), "0"},
        {NewGreaterOperator, F(NAN), F(0), "0"},
        {NewLessEqualOperator, I(1), D(NAN), "0"},
        {NewGreaterEqualOperator, D(NAN), D(NAN), "0"},
        {NewNotEqualOperator, F(NAN), I(1), "1"},
        // Truth: NaN, 0.0 and -0.0 are false.
        {NewLogicalAndOperator, I(2), I(3), "1"},
        {NewLogicalOrOperator, D(0.5), I(0), "1"},
        {NewLogicalAndOperator, D(0), I(1), "0"},
        {NewLogicalOrOperator, D(-0.0), F(NAN), "0"},
        {NewLogicalOrOperator, D(NAN), I(0), "0"},
        {NewLogicalAndOperator, D(1e-30), I(1), "1"},
        {NewCommaOperator, I(1), D(2.5), "2.5"},
        {NewCommaOperator, D(1), Value{TYPE_CHAR, -3}, "-3"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Evaluate(row.make, row.left, row.right), row.want)
            << row.left.number << " , " << row.right.number << " -> " << row.want;
    }
}

// Pointer steps are scaled by the size of the target: 4 for int, float and pointers, 8 for double
// and string. Thus 2 + a string * at 0x1000 gives 0x1010. Addresses wrap at 32 bits, so 0xFFFFFFFC
// plus one int is 0.
TEST_F(BinaryValueTest, PointersAndStrings) {
    // The address travels in Value's number; the pointer type decides the scale.
    auto P = [](TypeCode type, double address) { return Value{type, address}; };
    auto S = [](const char* text) { return Value{TYPE_STRING, 0, text}; };
    // A negative char as the offset checks that it is sign-extended before scaling: a float * at
    // 0x1000 minus -1 is 0x1004.
    const Value one{TYPE_INT, 1}, minusOne{TYPE_CHAR, -1};
    struct Row {
        NewBinary make;
        Value left, right;
        const char* want;
    };
    // Addresses compare as unsigned, so 0xFFFFFFF0 is greater than 0x10, though as a signed value
    // it would be -16. A string is true when it is not empty, so "0" is true. Adding to a string
    // writes a char as a decimal number ("s65", not "sA"), floating values with six decimals and
    // pointers as eight upper-case hex digits.
    const Row rows[] = {
        {NewAddOperator, P(kIntPtr, 0x1000), one, "00001004"},
        {NewAddOperator, one, P(kIntPtr, 0x1000), "00001004"},
        {NewAddOperator, P(kCharPtr, 0x1000), minusOne, "00000FFF"},
        {NewAddOperator, P(kDoublePtr, 0x1000), one, "00001008"},
        {NewAddOperator, Value{TYPE_CHAR, 2}, P(kStringPtr, 0x1000), "00001010"},
        {NewAddOperator, P(kIntPtrPtr, 0x1000), one, "00001004"},
        {NewAddOperator, P(kVoidPtrPtr, 0x1000), one, "00001004"},
        {NewAddOperator, P(kIntPtr, 0xFFFFFFFC), one, "00000000"},
        {NewSubtractOperator, P(kIntPtr, 0x1000), one, "00000FFC"},
        {NewSubtractOperator, P(kStringPtr, 0x1000), one, "00000FF8"},
        {NewSubtractOperator, P(kFloatPtr, 0x1000), minusOne, "00001004"},
        {NewSubtractOperator, P(kIntPtr, 0x100C), P(kIntPtr, 0x1000), "3"},
        {NewSubtractOperator, P(kIntPtr, 0x1000), P(kIntPtr, 0x100C), "-3"},
        {NewSubtractOperator, P(kDoublePtr, 0x1010), P(kDoublePtr, 0x1000), "2"},
        {NewSubtractOperator, P(kCharPtr, 0x1000), P(kCharPtr, 0x1007), "-7"},
        {NewSubtractOperator, P(kIntPtrPtr, 0x1010), P(kIntPtrPtr, 0x1000), "4"},
        // 6 bytes apart, not a whole number of ints: rounded toward minus infinity.
        {NewSubtractOperator, P(kIntPtr, 0x1006), P(kIntPtr, 0x1000), "1"},
        {NewSubtractOperator, P(kIntPtr, 0x1000), P(kIntPtr, 0x1006), "-2"},
        {NewGreaterOperator, P(kIntPtr, 0xFFFFFFF0), P(kIntPtr, 0x10), "1"},
        {NewEqualOperator, P(kStringPtr, 0x1000), P(kStringPtr, 0x1000), "1"},
        {NewLogicalAndOperator, P(kIntPtr, 0), one, "0"},
        {NewLogicalOrOperator, P(kVoidPtr, 0x10), Value{TYPE_INT, 0}, "1"},
        {NewCommaOperator, one, P(kIntPtr, 0x20), "00000020"},
        // Strings: unsigned bytes up to the NUL.
        {NewLessOperator, S("ABC"), S("abc"), "1"},
        {NewLessOperator, S("abc"), S("abcd"), "1"},
        {NewLessOperator, S(""), S("\x01"), "1"},
        {NewEqualOperator, S(""), S(""), "1"},
        {NewGreaterOperator, S("\x82\xA0"), S("z"), "1"},
        {NewGreaterEqualOperator, S("abc"), S("abd"), "0"},
        {NewNotEqualOperator, S("a"), S("b"), "1"},
        {NewLogicalAndOperator, S(""), one, "0"},
        {NewLogicalAndOperator, S("0"), one, "1"},
        {NewLogicalOrOperator, S("a"), Value{TYPE_DOUBLE, 0.0}, "1"},
        {NewAddOperator, S("a"), S("b"), "ab"},
        {NewAddOperator, S("s"), Value{TYPE_CHAR, 65}, "s65"},
        {NewAddOperator, S("s"), Value{TYPE_CHAR, -126}, "s-126"},
        {NewAddOperator, S("s"), Value{TYPE_INT, 5}, "s5"},
        {NewAddOperator, S("s"), Value{TYPE_FLOAT, 1.5}, "s1.500000"},
        {NewAddOperator, S("s"), Value{TYPE_DOUBLE, 1.5}, "s1.500000"},
        {NewAddOperator, S("s"), P(kVoidPtr, 0), "s00000000"},
        {NewAddOperator, S("s"), P(kIntPtr, 0x1A), "s0000001A"},
        {NewAddOperator, S(""), P(kIntPtrPtr, 0xABCDEF01), "ABCDEF01"},
        {NewCommaOperator, S("s"), Value{TYPE_INT, 3}, "3"},
        {NewCommaOperator, one, S("x"), "x"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Evaluate(row.make, row.left, row.right), row.want)
            << row.left.number << row.left.text << " , " << row.right.number << row.right.text;
    }
}

// Literal expressions through the parser: folded into one constant of the node's type.
TEST_F(BinaryOperatorTest, ParsedLiteralsFold) {
    // Several rows fix the grouping. 1 | 1 ^ 1 gives 0, so it is read as (1 | 1) ^ 1; C's 1 | (1 ^
    // 1) would give 1. 3 < 2 < 1 is 0 < 1, or 1. "n" + 1 + 2.5 goes left to right, so 1 is
    // appended before 2.5 and the numbers are not summed first.
    const FoldRow rows[] = {
        {"\"ab\" + \"cd\"", TYPE_STRING, "abcd"},
        {"\"a\" < \"b\"", TYPE_INT, "1"},
        {"2 >= 3", TYPE_INT, "0"},
        {"(1, 2.5)", TYPE_DOUBLE, "2.5"},
        {"1 / 0", TYPE_INT, "0"},
        {"1 % 0", TYPE_INT, "0"},
        {"1 << 40", TYPE_INT, "256"},
        {"2 * 3.5", TYPE_DOUBLE, "7"},
        {"1 | 1 ^ 1", TYPE_INT, "0"},
        {"3 < 2 < 1", TYPE_INT, "1"},
        {"0 && 1 || 2", TYPE_INT, "1"},
        {"\"n\" + 1 + 2.5", TYPE_STRING, "n12.500000"},
    };
    for (const FoldRow& row : rows) ExpectFolds(row);
    // Folding 1 / 0 and 1 % 0 must give 0 without reporting anything.
    EXPECT_TRUE(log.bytes.empty());
}

// The operands have different types, so a dump that printed the right one first would not match.
// They are not constant, so the operator is still there to be dumped after Optimize.
TEST_F(BinaryOperatorTest, DumpNamesTheOperator) {
    CExpression* node =
        NewModuloOperator(nullptr, Operand(TYPE_INT), Operand(TYPE_CHAR))->Optimize();
    ASSERT_NE(node, nullptr);
    // Dump writes to standard output, so capturing has to start before the call.
    testing::internal::CaptureStdout();
    CExpression::Dump(node, 0);
    // The node is printed before its operands, and each operand is indented by two spaces because
    // it is one level down.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(int) CBinomialOperator( % )\n  (int) CTestLeaf\n  (char) CTestLeaf\n");
    delete node;
}

// Chains as long as the parser lets a tree grow check, run and delete.
TEST_F(BinaryOperatorTest, LongLeftDeepChains) {
    // The longest path holds the leaf and kLength operators, which is kMaxNodeHeight - 1 nodes and
    // so stays just under the limit.
    constexpr int kLength = kMaxNodeHeight - 2;
    for (NewBinary make : {NewAddOperator, NewLogicalAndOperator, NewLessOperator}) {
        CExpression* node = Operand(TYPE_INT, 1);
        // Each new node takes the previous tree as its left operand, so the depth grows by one per
        // step. Optimize is called once, on the finished root, so that checking has to work
        // through the full depth as well.
        for (int i = 0; i < kLength; ++i) node = make(nullptr, node, Operand(TYPE_INT, 2));
        node = node->Optimize();
        ASSERT_NE(node, nullptr);
        // The sum is 1 and then kLength times 2. The other two stay at 1 at each step: 1 && 2 is
        // 1, and 1 < 2 is 1, which is again the left operand of the next node.
        const int want = make == NewAddOperator ? 1 + 2 * kLength : 1;
        EXPECT_EQ(node->EvaluateInt(), want);
        delete node;
    }
}

// A text that could never be stored in the arena stops the script instead of growing.
class CHugeTextLeaf final : public CStringExpression {
public:
    // The null is the source position; no message is expected from this leaf.
    CHugeTextLeaf() : CStringExpression(TYPE_STRING, nullptr) {}
    // Succeeds without replacing the leaf, so the addition keeps calling the Evaluate below.
    CExpression* Optimize() override { return this; }
    // Claims a length one below the limit over a short buffer: the limit is checked before
    // a byte is appended.
    void Evaluate(CString& out) override {
        // The assignment comes first because it gives out a real buffer and sets the length to 3;
        // in the other order it would overwrite the claimed length.
        out = "abc";
        out.length = static_cast<int32_t>(kMaxScriptTextLength - 1);
    }
    // The test does not print the tree, so there is nothing to write.
    void DumpSelf(int) override {}
};

// Covers both ways of extending a string, by another string and by a converted number. The left
// side claims the limit minus one, so the string "abc" goes past the limit, and the single digit
// of the int 0 brings the length exactly to it, which is already refused.
TEST_F(BinaryOperatorTest, StringSumBeyondTheArenaIsAHardFault) {
    for (const Value& right : {Value{TYPE_STRING, 0, ""}, Value{TYPE_INT, 1}}) {
        CExpression* node =
            NewAddOperator(nullptr, new CHugeTextLeaf, Operand(right.type, 0, false, "abc"))
                ->Optimize();
        ASSERT_NE(node, nullptr);
        // The fault record is global. Resetting it for each operand keeps the second pass from
        // succeeding on the kind left by the first.
        g_scriptFault = CScriptFault{};
        // The fault leaves Evaluate as an exception, so the statement after the call runs only
        // when no fault was raised.
        EXPECT_THROW(
            {
                CString out;
                static_cast<CStringExpression*>(node)->Evaluate(out);
                out.length = 3;
            },
            CScriptFaultHandler);
        // The exception type says only that the script stopped; the reason is read from the global
        // record, which must be filled in before the throw.
        EXPECT_EQ(g_scriptFault.kind, ScriptFaultKind::OutOfMemory);
        // The throw leaves the tree intact and still owned here.
        delete node;
    }
}

// A remainder by a divisor known in advance is computed without dividing: it must agree
// with the division for every sign, the wrap-around ends and the divisors that give 0.
TEST(ConstantModulusTest, AgreesWithTheDivisionForEveryDividend) {
    // The fixed list holds the special cases: 0, 1 and -1, powers of two of both signs, and the
    // ends of the range. INT32_MIN matters because its magnitude has no positive int32_t.
    std::vector<int32_t> divisors = {
        0,    1,   -1,      2,     -2,      3,          4,         7,         -7,           10,
        1000, 641, 6700417, 65537, 1 << 30, -(1 << 30), INT32_MAX, INT32_MIN, INT32_MIN + 1};
    // The fixed seed makes the same divisors and dividends come up on each run, so a failure can
    // be repeated.
    std::mt19937 random(20261216);
    for (int i = 0; i < 200; ++i) divisors.push_back(int32_t(random()));
    // Draws over the full range are almost always huge, so small divisors from -1000 to 1000 are
    // added separately. The cast comes before the subtraction because random() is unsigned, and 5
    // - 1000 would wrap there and not become -995.
    for (int i = 0; i < 50; ++i) divisors.push_back(int32_t(random() % 2001) - 1000);
    for (const int32_t d : divisors) {
        // Prepared once per divisor and then applied to each dividend, the way a constant divisor
        // is meant to be used.
        const CConstantModulus modulus = CConstantModulus::Of(d);
        // The divisor itself is a dividend too: for a nonzero d the remainder must be exactly 0.
        std::vector<int32_t> dividends = {0, 1, -1, INT32_MAX, INT32_MIN, INT32_MIN + 1, d};
        // The multiples are formed in 64 bits, because INT32_MIN times 1000 does not fit in 32.
        for (const int32_t k : {1, 2, 3, 1000}) {
            // Either side of the multiples of the divisor, where a remainder turns over.
            const int64_t m = int64_t(d) * k;
            // For d = 7 and k = 3 these are 20, 21, 22, -22, -21 and -20, with remainders 6, 0, 1,
            // -1, 0 and -6. A quotient that is off by one shows up at exactly these places.
            for (const int64_t n : {m - 1, m, m + 1, -m - 1, -m, -m + 1}) {
                // Values outside int32_t are dropped; converted, they would wrap to numbers that
                // are no longer next to a multiple.
                if (n >= INT32_MIN && n <= INT32_MAX) dividends.push_back(int32_t(n));
            }
        }
        for (int i = 0; i < 2000; ++i) dividends.push_back(int32_t(random()));
        for (const int32_t n : dividends) {
            // Stops at the first mismatch, since a wrong set-up for one divisor would otherwise
            // print thousands of failures. The message gives the dividend and the divisor needed
            // to repeat it.
            ASSERT_EQ(modulus.Apply(n), ModuloInt32(n, d)) << n << " % " << d;
        }
    }
}

}  // namespace
