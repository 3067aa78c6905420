// Type names, the conversions and truth of every kind, stores into cells, folding and dumps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "script/nodes/ConstantExpression.h"
#include "script/nodes/Expression.h"
#include "script/nodes/ValueRules.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"
#include "tests/script/TestNodes.h"

namespace {

// Checks how script values behave once they are nodes: their type names, their conversion to int
// and bool, the bytes they store in script memory, their folding into constants and their dump
// lines. Constant nodes and small test leaves stand in for parsed code, so no source text has to
// be parsed. Script memory and the list of live nodes are global, and the fixture empties both so
// that each test starts from the same state. Nodes made with new are therefore never deleted by
// the tests themselves.
class ExpressionTest : public ::testing::Test {
protected:
    void SetUp() override { g_scriptMemory.Reset(); }
    // The nodes are deleted while script memory still holds its blocks, and only then is the
    // memory reset.
    void TearDown() override {
        DeleteScriptObjects();
        g_scriptMemory.Reset();
    }
};

// Copies by the stored length instead of stopping at the first zero byte, so extra bytes in a
// result would show up in the comparison.
std::string Text(const CString& s) {
    return std::string(s.text, s.length);
}

// A type code is a base type in the high bits plus the number of pointer levels in the low bits.
// TYPE_INT + 2 is thus "int **", and 0x110000 + 5 is char with five stars. Base 0 is void, which
// makes the bare code 1 "void *". An unknown base falls back to "void" instead of reading past the
// name table.
TEST_F(ExpressionTest, TypeNames) {
    const struct {
        TypeCode type;
        const char* name;
    } cases[] = {
        {0, "void"},
        {1, "void *"},
        {TYPE_CHAR, "char"},
        {TYPE_INT + 2, "int **"},
        {TYPE_FLOAT, "float"},
        {TYPE_DOUBLE + 1, "double *"},
        {TYPE_STRING + 1, "string *"},
        {0x130000, "void"},  // a base code outside the table
        {0x110000 + 5, "char *****"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(GetTypeName(c.type)), c.name) << c.type;
}

// The scalar tests need a pointer depth of zero: TYPE_INT + 1 has the int base but is a pointer,
// not an integer.
TEST_F(ExpressionTest, TypeClassesByBits) {
    EXPECT_TRUE(IsIntegerScalar(TYPE_CHAR));
    EXPECT_TRUE(IsIntegerScalar(TYPE_INT));
    EXPECT_FALSE(IsIntegerScalar(TYPE_INT + 1));
    EXPECT_TRUE(IsFloatingScalar(TYPE_DOUBLE));
    EXPECT_FALSE(IsFloatingScalar(TYPE_STRING));
    EXPECT_TRUE(IsPointerType(1));
    EXPECT_FALSE(IsPointerType(TYPE_VOID));
}

// A value is cut towards zero to a 64-bit integer, of which the low 32 or 8 bits are kept; NaN and
// values outside the 64-bit range give 0. For example 300.7 becomes 300, or 0x12C, whose low byte
// 0x2C is 44. Truth is decided on the floating value and not on the converted one, so infinity is
// true although it converts to 0. NaN is false, unlike in C++.
TEST_F(ExpressionTest, FloatingTruncationAndTruth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int32_t asInt;
        int8_t asChar;
        bool truth;
    } cases[] = {
        {-2.9, -2, -2, true},
        {2.9, 2, 2, true},
        {0.0, 0, 0, false},
        {-0.0, 0, 0, false},
        {nan, 0, 0, false},
        {inf, 0, 0, true},
        {-inf, 0, 0, true},
        {3e9, -1294967296, 0, true},          // low 32 bits of 3000000000
        {-4294967297.5, -1, -1, true},        // -4294967297: low bits all ones
        {9223372036854775808.0, 0, 0, true},  // 2^63
        {-9223372036854775808.0, 0, 0, true},
        {9223372036854774784.0, -1024, 0, true},  // 2^63 - 1024: its low bits
        {300.7, 300, 44, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TruncateToInt32(c.value), c.asInt);
        EXPECT_EQ(TruncateToInt8(c.value), c.asChar);
        EXPECT_EQ(IsTrue(c.value), c.truth);
    }
}

// A string counts as 1 or 0 by whether it has any text; its characters are not read as a number.
// Pointers keep their 32 bits and are reread as signed: 0x80000010 is 2147483664, less 4294967296
// gives -2147483632. A char is sign-extended, so 0xFF becomes -1.
TEST_F(ExpressionTest, EvaluateIntAndBoolOfEveryKind) {
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        CExpression* node;
        int asInt;
        bool truth;
    } cases[] = {
        {"float -2.9", new CFloatConstant(TYPE_FLOAT, nullptr, -2.9f), -2, true},
        {"double 2.9", new CDoubleConstant(TYPE_DOUBLE, nullptr, 2.9), 2, true},
        {"char 0xFF", new CCharConstant(TYPE_CHAR, nullptr, int8_t(-1)), -1, true},
        {"char 0", new CCharConstant(TYPE_CHAR, nullptr, 0), 0, false},
        {"int -7", new CIntConstant(TYPE_INT, nullptr, -7), -7, true},
        {"string empty", new CStringConstant(TYPE_STRING, nullptr, CString("")), 0, false},
        {"string x", new CStringConstant(TYPE_STRING, nullptr, CString("x")), 1, true},
        {"float NaN", new CFloatConstant(TYPE_FLOAT, nullptr, nanf), 0, false},
        {"double NaN", new CDoubleConstant(TYPE_DOUBLE, nullptr, std::nan("")), 0, false},
        {"float -0.0", new CFloatConstant(TYPE_FLOAT, nullptr, -0.0f), 0, false},
        {"double -0.0", new CDoubleConstant(TYPE_DOUBLE, nullptr, -0.0), 0, false},
        {"void* 0", new CPointerConstant(1, nullptr, 0), 0, false},
        {"int* high", new CIntPointerConstant(TYPE_INT + 1, nullptr, 0x80000010), -2147483632,
         true},
        {"pointer-to-pointer", new CPointerPointerConstant(TYPE_CHAR + 2, nullptr, 0x10010),
         0x10010, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.node->EvaluateInt(), c.asInt);
        EXPECT_EQ(c.node->EvaluateBool(), c.truth);
        EXPECT_TRUE(c.node->IsConstant());
        // A constant has no cell of its own, hence no address, and can't stand on the left of an
        // assignment.
        EXPECT_FALSE(c.node->IsLValue());
        EXPECT_EQ(c.node->GetArraySize(), 0);
        EXPECT_EQ(c.node->GetAddress(), 0u);
    }
}

// The fill shows how many bytes each kind writes: one for char, four for int, float and the
// pointers, eight for double. Values are stored lowest byte first, so the char -2 changes only the
// last two digits of the expected number, to FE.
TEST_F(ExpressionTest, EvaluateIntoWritesTheKindsBytesOnly) {
    const ScriptAddr cell = g_scriptMemory.Allocate(16, BlockTag::FRAME);
    const struct {
        const char* name;
        CExpression* node;
        uint64_t bytes;  // the cell's first 8 bytes afterwards, over a fill of 0xEE
    } cases[] = {
        {"char", new CCharConstant(TYPE_CHAR, nullptr, int8_t(-2)), 0xEEEEEEEEEEEEEEFEull},
        {"int", new CIntConstant(TYPE_INT, nullptr, 0x01020304), 0xEEEEEEEE01020304ull},
        {"float", new CFloatConstant(TYPE_FLOAT, nullptr, 1.5f), 0xEEEEEEEE3FC00000ull},
        {"double", new CDoubleConstant(TYPE_DOUBLE, nullptr, -2.0), 0xC000000000000000ull},
        {"void*", new CPointerConstant(1, nullptr, 0x7000ABCD), 0xEEEEEEEE7000ABCDull},
        {"char*", new CCharPointerConstant(TYPE_CHAR + 1, nullptr, 0x10), 0xEEEEEEEE00000010ull},
        {"float*", new CTestLeaf<Kind::FloatPointer>(TYPE_FLOAT + 1, 0xFFFFFFFF),
         0xEEEEEEEEFFFFFFFFull},
        {"pointer-to-pointer", new CPointerPointerConstant(2, nullptr, 0x20),
         0xEEEEEEEE00000020ull},
        {"int*", new CIntPointerConstant(TYPE_INT + 1, nullptr, 0x30), 0xEEEEEEEE00000030ull},
        {"double*", new CDoublePointerConstant(TYPE_DOUBLE + 1, nullptr, 0x40),
         0xEEEEEEEE00000040ull},
        {"string*", new CStringPointerConstant(TYPE_STRING + 1, nullptr, 0x50),
         0xEEEEEEEE00000050ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for every row, since the bytes of the previous store would otherwise hide a
        // write that is too short.
        g_scriptMemory.Store<uint64_t>(cell, 0xEEEEEEEEEEEEEEEEull);
        c.node->EvaluateInto(cell);
        EXPECT_EQ(g_scriptMemory.Load<uint64_t>(cell), c.bytes);
    }

    CExpression* text = new CStringConstant(TYPE_STRING, nullptr, CString("hi"));
    // The cell still holds the last row's pointer and fill bytes, just where a string cell keeps
    // its text address and length. It has to be made a valid string cell before a string is stored
    // into it.
    StringCell::Init(cell);
    text->EvaluateInto(cell);
    const uint32_t textAddress = g_scriptMemory.Load<uint32_t>(cell);
    // The characters live in a block of their own; the cell holds only the block's address and,
    // four bytes on, the length.
    EXPECT_TRUE(g_scriptMemory.IsBlockStart(ScriptAddr{textAddress}, BlockTag::TEXT));
    EXPECT_EQ(g_scriptMemory.Load<int32_t>(ScriptAddr{ToOffset(cell) + 4}), 2);
    // Two characters and the closing zero, which the length in the cell leaves out.
    EXPECT_EQ(g_scriptMemory.BlockSize(ScriptAddr{textAddress}), 3);
    // Both characters in one load: 'h' is 0x68 at the lower address and 'i' is 0x69 above it,
    // which reads as 0x6968.
    EXPECT_EQ(g_scriptMemory.Load<uint16_t>(ScriptAddr{textAddress}), 0x6968u);
    EXPECT_EQ(g_scriptMemory.Load<uint8_t>(ScriptAddr{textAddress + 2}), 0u);
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 0u);
}

// A store to address 0 raises a script fault that C++ code can catch. The faulting node is
// recorded in g_scriptFault before the throw, so the handler can tell which expression failed.
TEST_F(ExpressionTest, EvaluateIntoAScriptAddressIsChecked) {
    CExpression* node = new CIntConstant(TYPE_INT, nullptr, 1);
    EXPECT_THROW(node->EvaluateInto(ScriptAddr{0}), CScriptFaultHandler);
    EXPECT_EQ(g_scriptFault.node, node);
}

// The kind of the node picks the constant's class, while the type code is carried over unchanged.
// An int ** held as a plain pointer thus becomes a CPointerConstant that still says TYPE_INT + 2.
// The last argument of the test leaves marks them as constant.
TEST_F(ExpressionTest, FoldConstantKeepsTheExactTypeAndKind) {
    CExpression* folded =
        (new CTestLeaf<Kind::Pointer>(TYPE_INT + 2, 0x12340, true))->FoldConstant();
    auto* constant = dynamic_cast<CPointerConstant*>(folded);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->type, TYPE_INT + 2);
    EXPECT_EQ(constant->value, 0x12340u);

    folded = (new CTestLeaf<Kind::StringPointer>(TYPE_STRING + 1, 8, true))->FoldConstant();
    EXPECT_NE(dynamic_cast<CStringPointerConstant*>(folded), nullptr);
    folded = (new CTestLeaf<Kind::Char>(TYPE_CHAR, -3, true))->FoldConstant();
    ASSERT_NE(dynamic_cast<CCharConstant*>(folded), nullptr);
    EXPECT_EQ(folded->EvaluateInt(), -3);
    folded = (new CTestStringLeaf("abc", true))->FoldConstant();
    auto* text = dynamic_cast<CStringConstant*>(folded);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Text(text->value), "abc");

    CExpression* variable = new CTestLeaf<Kind::Int>(TYPE_INT, 5);
    // The same node comes back, so a caller can always replace its pointer with the result.
    EXPECT_EQ(variable->FoldConstant(), variable);  // not constant: stays
}

// The call returns the value as an int and deletes the node, so the pointer must not be used
// afterwards. A node that isn't constant yields 0 and is deleted as well; the result alone doesn't
// tell it from a real zero.
TEST_F(ExpressionTest, EvaluateConstantConsumesTheNode) {
    EXPECT_EQ((new CDoubleConstant(TYPE_DOUBLE, nullptr, -7.9))->EvaluateConstant(), -7);
    EXPECT_EQ((new CStringConstant(TYPE_STRING, nullptr, CString("x")))->EvaluateConstant(), 1);
    EXPECT_EQ((new CTestLeaf<Kind::Int>(TYPE_INT, 9))->EvaluateConstant(), 0);  // not constant
    // The list of live nodes is empty again, which also relies on earlier tests having left
    // nothing in it.
    EXPECT_EQ(g_scriptObjects, nullptr);  // every node was deleted
}

// These nodes are on the stack and are destroyed when the test body ends, before TearDown deletes
// what is left in the registry.
TEST_F(ExpressionTest, ConstantFromANodeHasNoPosition) {
    const char source[] = "42";
    CTestLeaf<Kind::Int> leaf(TYPE_INT, 42, true);
    leaf.position = source;
    CIntConstant constant(&leaf);
    // The type and value are taken from the leaf, but its source position is not.
    EXPECT_EQ(constant.position, nullptr);
    EXPECT_EQ(constant.type, TYPE_INT);
    EXPECT_EQ(constant.value, 42);
    CTestStringLeaf text("t");
    CStringConstant copy(&text);
    EXPECT_EQ(Text(copy.value), "t");
}

// Each level indents by two spaces, and a null node prints NULL at its own level instead of being
// skipped. Every capture is read before the next one starts, so each comparison sees the output of
// one dump.
TEST_F(ExpressionTest, DumpLines) {
    testing::internal::CaptureStdout();
    CExpression::Dump(nullptr, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "    NULL\n");

    testing::internal::CaptureStdout();
    CExpression::Dump(new CIntConstant(TYPE_INT, nullptr, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(int) CConstantExpression(  )\n");

    testing::internal::CaptureStdout();
    // Operands print one level below their operator, left before right.
    CExpression::Dump(new CTestAdd(TYPE_INT, nullptr, new CTestLeaf<Kind::Int>(TYPE_INT, 1),
                                   new CTestLeaf<Kind::Int>(TYPE_INT, 2)),
                      0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(int) CBinomialOperator( + )\n  (int) CTestLeaf\n  (int) CTestLeaf\n");

    testing::internal::CaptureStdout();
    CExpression::Dump(new CTestNegate(TYPE_INT, nullptr, new CTestLeaf<Kind::Int>(TYPE_INT, 1)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(int) CMonomialOperator( - )\n  (int) CTestLeaf\n");

    testing::internal::CaptureStdout();
    // Starting at level 1 shows that the given depth carries on to the operand: the operator is
    // indented by two spaces and its missing operand by four.
    CExpression::Dump(new CTestUntypedNegate(TYPE_VOID, nullptr, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  (void) CMonomialOperator( - )\n    NULL\n");
}

}  // namespace
