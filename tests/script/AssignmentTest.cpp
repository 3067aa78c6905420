// The eleven assignment families: typing and messages, values, evaluation order, faults.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "script/compiler/Resolvers.h"
#include "script/compiler/UntypedNodes.h"
#include "script/nodes/ConstantExpression.h"
#include "tests/script/OperatorFixture.h"

namespace {

// The edge case of 32-bit arithmetic: its negation does not fit, so dividing it by -1 overflows,
// and 0x7FFFFFFF + 1 wraps to it.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

using Resolver = CExpression* (*)(const char*, CExpression*, CExpression*);

// Writes `store` into an int cell when evaluated, then answers `value`: a right operand
// whose side effect shows when the left value is read.
class CSideEffectLeaf final : public CDoubleExpression {
public:
    // The node is typed double so that an int on the left selects the classes that convert from
    // double and lose the fraction. Constructing it writes nothing; the store happens on each
    // Evaluate.
    CSideEffectLeaf(uint32_t cell, int32_t store, double value)
        : CDoubleExpression(TYPE_DOUBLE, nullptr), cell(cell), store(store), value(value) {}
    // Answers itself, so the leaf is not folded into a constant that would lose the store.
    CExpression* Optimize() override { return this; }
    double Evaluate() override {
        g_scriptMemory.Store<int32_t>(ScriptAddr{cell}, store);
        return value;
    }
    void DumpSelf(int) override {}
    uint32_t cell;
    int32_t store;
    double value;
};

// The resolvers take expression nodes, while the checks need the memory behind them. CellOf
// bridges the two by leaving the address of its cell in `lastCell`, which a test must copy before
// it calls CellOf again if it needs both cells.
class AssignmentTest : public OperatorTest {
protected:
    // A left operand of `type` over a fresh cell holding `value` (an lvalue).
    CExpression* CellOf(TypeCode type, double value = 0, const char* tag = nullptr) {
        const uint32_t cell = NewCell();
        lastCell = cell;
        // Pointer types are many codes, kIntPtr and kIntPtr + 1 among them, so they are sorted out
        // before the switch on single codes.
        if (IsPointerType(type)) {
            // A double holds every 32-bit address exactly, so 0x20000 arrives unchanged. The value
            // must not be negative, as that conversion to unsigned is undefined.
            g_scriptMemory.Store<uint32_t>(ScriptAddr{cell}, static_cast<uint32_t>(value));
            return new CCellNode<Kind::Pointer>(type, cell, tag);
        }
        switch (type) {
            case TYPE_CHAR:
                // The value has to fit a char once its fraction is cut, from -128 to 127; beyond
                // that the conversion from double is undefined.
                g_scriptMemory.Store<int8_t>(ScriptAddr{cell}, static_cast<int8_t>(value));
                return new CCellNode<Kind::Char>(type, cell, tag);
            case TYPE_FLOAT:
                g_scriptMemory.Store<float>(ScriptAddr{cell}, static_cast<float>(value));
                return new CCellNode<Kind::Float>(type, cell, tag);
            case TYPE_DOUBLE:
                g_scriptMemory.Store<double>(ScriptAddr{cell}, value);
                return new CCellNode<Kind::Double>(type, cell, tag);
            case TYPE_STRING:
                // `value` is ignored for strings. Tests that need a starting text use
                // NewStringCell instead.
                StringCell::Init(ScriptAddr{cell});
                return new CCellNode<Kind::String>(type, cell, tag);
            // TYPE_VOID ends here as well: the node is of the Int kind but carries the type void,
            // which is what the Error2001 cases with a void left operand rely on.
            default:
                g_scriptMemory.Store<int32_t>(ScriptAddr{cell}, static_cast<int32_t>(value));
                return new CCellNode<Kind::Int>(type, cell, tag);
        }
    }

    // `expectedClass` reads as operator, result kind, then the operand kinds, as in
    // "=:Int<-Int,Float". It is a bare pointer, so a text built at run time has to outlive the
    // call of ExpectTyping.
    struct TypingCase {
        TypeCode left, right;
        const char* expectedClass;  // empty: refused
        std::vector<std::string> codes;
    };

    // Every case on a fresh lvalue and a non-constant right operand: the class and the
    // codes of the messages in order.
    void ExpectTyping(Resolver resolve, const std::vector<TypingCase>& cases) {
        for (const TypingCase& c : cases) {
            // Records are read back from the log, so without this a case would also see the
            // messages of the cases before it.
            log.bytes.clear();
            CExpression* node = resolve(nullptr, CellOf(c.left), Operand(c.right));
            const std::string label =
                std::string(GetTypeName(c.left).text) + ", " + GetTypeName(c.right).text;
            // A refusal is a null node and compares as the empty text. The checks do not abort, so
            // one wrong row still lets the rest of the table run.
            EXPECT_EQ(node ? ClassOf(node) : "", c.expectedClass) << label;
            if (node) {
                // The result has the type of the left operand, even where the right one is wider.
                EXPECT_EQ(node->type, c.left) << label;
            }
            std::vector<std::string> codes;
            for (const CompileRecord& r : Records()) codes.push_back(r.code);
            EXPECT_EQ(codes, c.codes) << label;
        }
    }

    // Also used for pointer cells, whose 32 bits then come back signed.
    int32_t IntAt(uint32_t cell) { return g_scriptMemory.Load<int32_t>(ScriptAddr{cell}); }

    // The value an assignment node answers and the value then in its left cell, both as
    // double (exact for every char, int and float).
    std::pair<double, double> AnswerAndStored(CExpression* node, TypeCode type, uint32_t cell) {
        // The node is evaluated exactly once, and before the cell is loaded. Loading first would
        // give the old value, and a second evaluation would apply a compound operator twice: 10 +=
        // 1 would leave 12.
        switch (type) {
            case TYPE_CHAR: {
                const double answer = node->EvaluateInt();
                return {answer, g_scriptMemory.Load<int8_t>(ScriptAddr{cell})};
            }
            case TYPE_INT: {
                const double answer = node->EvaluateInt();
                return {answer, IntAt(cell)};
            }
            case TYPE_FLOAT: {
                // The cast is unchecked, so `type` must be the type of the node, which is that of
                // its left operand.
                const double answer = static_cast<CFloatExpression*>(node)->Evaluate();
                return {answer, g_scriptMemory.Load<float>(ScriptAddr{cell})};
            }
            // Meant for double only. A pointer or string type would be cast to the wrong class
            // here; those tests read their answers in other ways.
            default: {
                const double answer = static_cast<CDoubleExpression*>(node)->Evaluate();
                return {answer, g_scriptMemory.Load<double>(ScriptAddr{cell})};
            }
        }
    }

    // Set by each CellOf call, so it names the cell of the latest left operand only.
    uint32_t lastCell = 0;
};

// A warning comes with floating values going into an integer and with double going into float, but
// not with int into char, although 300 does not fit there. Among pointers, `void *` on the left
// accepts any of the listed pointers, while `void *` on the right is refused for `int *`. A string
// takes numbers but no pointer.
TEST_F(AssignmentTest, AssignTyping) {
    const std::vector<std::string> w = {"Warning0001"};
    const std::vector<std::string> e2006 = {"Error2006"};
    ExpectTyping(CreateAssignOperator,
                 {
                     {TYPE_CHAR, TYPE_INT, "=:Char<-Char,Int", {}},
                     {TYPE_CHAR, TYPE_DOUBLE, "=:Char<-Char,Double", w},
                     {TYPE_INT, TYPE_FLOAT, "=:Int<-Int,Float", w},
                     {TYPE_FLOAT, TYPE_INT, "=:Float<-Float,Int", {}},
                     {TYPE_FLOAT, TYPE_DOUBLE, "=:Float<-Float,Double", w},
                     {TYPE_DOUBLE, TYPE_FLOAT, "=:Double<-Double,Float", {}},
                     {TYPE_INT, TYPE_STRING, "", e2006},
                     {TYPE_INT, kIntPtr, "", e2006},
                     {TYPE_STRING, TYPE_CHAR, "=:String<-String,Char", {}},
                     {TYPE_STRING, TYPE_DOUBLE, "=:String<-String,Double", {}},
                     {TYPE_STRING, TYPE_STRING, "=:String<-String,String", {}},
                     {TYPE_STRING, kCharPtr, "", e2006},
                     {kIntPtr, kIntPtr, "=:Pointer<-Pointer,Pointer", {}},
                     {kVoidPtr, kIntPtr + 1, "=:Pointer<-Pointer,Pointer", {}},
                     {kVoidPtr, kVoidPtr, "=:Pointer<-Pointer,Pointer", {}},
                     {kIntPtr, kVoidPtr, "", e2006},
                     {kCharPtr, kIntPtr, "", e2006},
                     {kIntPtr, kIntPtr + 1, "", e2006},
                     {kIntPtr, TYPE_INT, "", e2006},
                     {kIntPtr, TYPE_DOUBLE, "", e2006},
                     {TYPE_VOID, TYPE_INT, "", {"Error2001"}},
                     {TYPE_INT, TYPE_VOID, "", {"Error2001"}},
                 });
}

TEST_F(AssignmentTest, AssignMessagesAndOperandChecksInOrder) {
    // A void operand is reported before an rvalue on the left.
    EXPECT_EQ(CreateAssignOperator(nullptr, Operand(TYPE_INT), Operand(TYPE_VOID)), nullptr);
    // The string would also be refused for its type, but the missing lvalue is reported first and
    // ends the check, so no Error2006 follows.
    EXPECT_EQ(
        CreateAssignOperator(nullptr, new CIntConstant(TYPE_INT, nullptr, 1), Operand(TYPE_STRING)),
        nullptr);
    // The right operand is an int that is not constant. A constant int takes another path, shown
    // in ThePointerRule.
    EXPECT_EQ(CreateAssignOperator(nullptr, CellOf(kIntPtr), Operand(TYPE_INT)), nullptr);
    EXPECT_NE(CreateAssignOperator(nullptr, CellOf(TYPE_INT), Operand(TYPE_DOUBLE)), nullptr);
    // The log was not cleared between the four calls, so the list proves their order as well.
    // Texts are compared whole, down to the space before the last line break of the warning.
    EXPECT_EQ(MessageTexts(log),
              (std::vector<std::string>{
                  "Error2001: '=': void 型のオペランドを持っています。\n",
                  "Error2004: '=': 左のオペランドが左辺値になっていません。\n",
                  "Error2006: '=': 'int' から 'int *' に変換することはできません。\n",
                  "Warning0001: '=': 'double' から 'int' "
                  "に変換しました。データが失われているかもしれません。 \n",
              }));
}

TEST_F(AssignmentTest, AnAssignmentIsNoLValue) {
    CExpression* inner = CreateAssignOperator(nullptr, CellOf(TYPE_INT), Operand(TYPE_INT));
    EXPECT_FALSE(inner->IsLValue());
    // This is (a = b) = c: the inner node is valid in itself but answers a value, not a cell to
    // store into.
    EXPECT_EQ(CreateAssignOperator(nullptr, inner, Operand(TYPE_INT)), nullptr);
    // Stops the test here if the count is wrong, since the next line indexes the first record.
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].code, "Error2004");
}

TEST_F(AssignmentTest, ThePointerRule) {
    // The target starts at 0x20000, so a 0 found in it afterwards must have been stored by the
    // assignment.
    auto assign = [&](CExpression* right) {
        log.bytes.clear();
        return CreateAssignOperator(nullptr, CellOf(kIntPtr, 0x20000), right);
    };
    // 0, (char)0 and constant expressions of 0 become a null pointer cast.
    for (CExpression* zero :
         {static_cast<CExpression*>(new CIntConstant(TYPE_INT, nullptr, 0)),
          static_cast<CExpression*>(new CCharConstant(TYPE_CHAR, nullptr, 0)),
          static_cast<CExpression*>(new CTestLeaf<Kind::Int>(TYPE_INT, 0, /*constant=*/true))}) {
        // The cast checks the node's class and also gives access to `right`, where the inserted
        // conversion can be inspected.
        auto* node = dynamic_cast<CBinomialOperator<Kind::Pointer, Kind::Pointer, Kind::Pointer>*>(
            assign(zero));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(ClassOf(node->right), "cast:Pointer<-Int");
        EXPECT_EQ(node->right->type, kIntPtr);
        // Evaluation has to come before the next line, because it is what writes the null into the
        // cell.
        EXPECT_EQ(node->EvaluateInt(), 0);
        EXPECT_EQ(IntAt(lastCell), 0);
        EXPECT_TRUE(Records().empty());
    }
    // Any other constant fails without a message and has been consumed.
    CExpression* five = new CIntConstant(TYPE_INT, nullptr, 5);
    EXPECT_EQ(assign(five), nullptr);
    // The resolver disposes of the operand even when it fails, so `five` may be tested as an
    // address but not used again.
    EXPECT_FALSE(IsLiveScriptObject(five));
    EXPECT_TRUE(Records().empty());
}

TEST_F(AssignmentTest, AssignValues) {
    // Conversions cut towards zero, so -2.9 stores -2, and a char keeps the low 8 bits, so 300
    // becomes 300 - 256 = 44. A float put into a double keeps the float's rounding, hence the
    // expected 0.1f instead of 0.1.
    const struct {
        TypeCode left, right;
        double value;
        double stored;
    } cases[] = {
        {TYPE_INT, TYPE_DOUBLE, 2.9, 2},
        {TYPE_INT, TYPE_DOUBLE, -2.9, -2},
        {TYPE_CHAR, TYPE_INT, 300, 44},
        {TYPE_INT, TYPE_CHAR, -1, -1},
        {TYPE_FLOAT, TYPE_INT, 1, 1},
        {TYPE_FLOAT, TYPE_DOUBLE, 0.1, static_cast<float>(0.1)},
        {TYPE_DOUBLE, TYPE_FLOAT, 0.1, static_cast<double>(0.1f)},
        // Values no integer can hold store 0.
        {TYPE_INT, TYPE_DOUBLE, NAN, 0},
        {TYPE_INT, TYPE_DOUBLE, INFINITY, 0},
        {TYPE_CHAR, TYPE_DOUBLE, 1e300, 0},
        {TYPE_CHAR, TYPE_FLOAT, -INFINITY, 0},
        {TYPE_INT, TYPE_DOUBLE, 4294967298.0, 2},  // low 32 bits of the 64-bit truncation
    };
    for (const auto& c : cases) {
        CExpression* node =
            CreateAssignOperator(nullptr, CellOf(c.left), Operand(c.right, c.value));
        ASSERT_NE(node, nullptr);
        // `lastCell` still belongs to the CellOf call inside the resolver's arguments just above.
        const auto [answer, stored] = AnswerAndStored(node, c.left, lastCell);
        // Exact comparison works because each expected value is written as the target type holds
        // it, and the NaN row expects 0.
        EXPECT_EQ(answer, c.stored) << ClassOf(node) << " " << c.value;
        EXPECT_EQ(stored, c.stored) << ClassOf(node) << " " << c.value;
    }
}

TEST_F(AssignmentTest, ChainedAssignmentNarrowsOnlyTheCharTarget) {
    CExpression* b = CellOf(TYPE_INT);
    // Saved at once, as the CellOf call for `a` overwrites `lastCell`.
    const uint32_t bCell = lastCell;
    CExpression* a = CellOf(TYPE_CHAR);
    const uint32_t aCell = lastCell;
    CExpression* chain = CreateAssignOperator(
        nullptr, a, CreateAssignOperator(nullptr, b, new CIntConstant(TYPE_INT, nullptr, 300)));
    // The inner assignment answers the full 300 of its int target. Only the outer store into a
    // char narrows it, to 44, and that narrowed value is the answer of the whole chain.
    EXPECT_EQ(chain->EvaluateInt(), 44);
    EXPECT_EQ(IntAt(bCell), 300);
    EXPECT_EQ(g_scriptMemory.Load<int8_t>(ScriptAddr{aCell}), 44);
}

TEST_F(AssignmentTest, StringAssignValues) {
    // A char is written as its number, so 65 gives "65" and not "A", and a double gets six
    // decimals.
    const struct {
        CExpression* right;
        const char* expected;
    } cases[] = {
        {new CTestLeaf<Kind::Char>(TYPE_CHAR, 65), "65"},
        {new CTestLeaf<Kind::Char>(TYPE_CHAR, -1), "-1"},
        {new CTestLeaf<Kind::Double>(TYPE_DOUBLE, 1.5), "1.500000"},
        {new CTestStringLeaf("copy"), "copy"},
    };
    for (const auto& c : cases) {
        CExpression* node = CreateAssignOperator(nullptr, CellOf(TYPE_STRING), c.right);
        CString answer;
        static_cast<CStringExpression*>(node)->Evaluate(answer);
        EXPECT_STREQ(answer.text, c.expected);
        EXPECT_EQ(StringAt(lastCell), c.expected);
    }
    // Assigned to itself, a string keeps its text.
    const uint32_t s = NewStringCell("self");
    // Both nodes name the same cell. The right text has to be taken before the old text of the
    // target is given up, or nothing would be left to copy.
    CreateAssignOperator(nullptr, new CCellNode<Kind::String>(TYPE_STRING, s),
                         new CCellNode<Kind::String>(TYPE_STRING, s))
        ->Execute();
    EXPECT_EQ(StringAt(s), "self");
}

TEST_F(AssignmentTest, CompoundArithmeticTyping) {
    const std::vector<std::string> w = {"Warning0001"};
    // For `+=` a string accepts a pointer on the right, which plain `=` refuses. Pointer classes
    // are chosen by what they point to, and `void *` shares the class of pointers to pointers. A
    // floating count for a pointer has its own code, Error2005, apart from the general Error2003
    // for a bad right operand.
    ExpectTyping(CreateAddAssignOperator,
                 {
                     {TYPE_INT, TYPE_CHAR, "+=:Int<-Int,Char", {}},
                     {TYPE_CHAR, TYPE_FLOAT, "+=:Char<-Char,Float", w},
                     {TYPE_STRING, TYPE_INT, "+=:String<-String,Int", {}},
                     {TYPE_STRING, kIntPtr + 1, "+=:String<-String,Pointer", {}},
                     {kIntPtr, TYPE_CHAR, "+=:IntPointer<-IntPointer,Char", {}},
                     {kVoidPtr, TYPE_INT, "+=:PointerPointer<-PointerPointer,Int", {}},
                     {kDoublePtr, TYPE_INT, "+=:DoublePointer<-DoublePointer,Int", {}},
                     {kIntPtr, TYPE_DOUBLE, "", {"Error2005"}},
                     {TYPE_INT, TYPE_STRING, "", {"Error2003"}},
                     {TYPE_INT, kIntPtr, "", {"Error2003"}},
                     {TYPE_STRING, TYPE_VOID, "", {"Error2001"}},
                 });
    // Strings have no `-=`, so the left operand is refused whatever stands on the right. A pointer
    // on the right of a pointer counts as a bad step, not as a difference.
    ExpectTyping(CreateSubtractAssignOperator,
                 {
                     {TYPE_FLOAT, TYPE_DOUBLE, "-=:Float<-Float,Double", w},
                     {kStringPtr, TYPE_INT, "-=:StringPointer<-StringPointer,Int", {}},
                     {TYPE_STRING, TYPE_INT, "", {"Error2002"}},
                     {TYPE_STRING, TYPE_STRING, "", {"Error2002"}},
                     {kCharPtr, kCharPtr, "", {"Error2005"}},
                 });
    // Both sides are checked before the resolver gives up, so two bad operands give two messages,
    // left before right.
    ExpectTyping(CreateMultiplyAssignOperator,
                 {
                     {TYPE_DOUBLE, TYPE_CHAR, "*=:Double<-Double,Char", {}},
                     {TYPE_STRING, TYPE_STRING, "", {"Error2002", "Error2003"}},
                     {kIntPtr, TYPE_INT, "", {"Error2002"}},
                     {TYPE_INT, TYPE_STRING, "", {"Error2003"}},
                 });
    ExpectTyping(CreateDivideAssignOperator, {
                                                 {TYPE_INT, TYPE_DOUBLE, "/=:Int<-Int,Double", w},
                                                 {kIntPtr, kIntPtr, "", {"Error2002", "Error2003"}},
                                             });
}

TEST_F(AssignmentTest, CompoundMessagesKeepTheirExactTexts) {
    // The line ending is left to each case because it differs: `/=` into char and `*=` into int
    // end with a space and a line break, `/=` into int or float with the line break alone.
    const char* lossy = "に変換しました。データが失われているかもしれません。";
    const struct {
        Resolver resolve;
        TypeCode left, right;
        std::string text;
    } cases[] = {
        {CreateDivideAssignOperator, TYPE_CHAR, TYPE_FLOAT,
         std::string("Warning0001: '/=': 'float' から 'char' ") + lossy + " \n"},
        {CreateDivideAssignOperator, TYPE_INT, TYPE_FLOAT,
         std::string("Warning0001: '/=': 'float' から 'int' ") + lossy + "\n"},
        {CreateDivideAssignOperator, TYPE_FLOAT, TYPE_DOUBLE,
         std::string("Warning0001: '/=': 'double' から 'float' ") + lossy + "\n"},
        {CreateMultiplyAssignOperator, TYPE_INT, TYPE_FLOAT,
         std::string("Warning0001: '*=': 'float' から 'int' ") + lossy + " \n"},
        {CreateSubtractAssignOperator, TYPE_STRING, TYPE_INT,
         "Error2002: '-=': 不正な左オペランドです。\n"},
        {CreateAddAssignOperator, kIntPtr, TYPE_FLOAT,
         "Error2005: '+=': "
         "左オペランドがポインタなので、右オペランドは整数値でなければなりません。\n"},
        {CreateModuloAssignOperator, TYPE_VOID, TYPE_INT,
         "Error2001: '%=': void 型のオペランドを持っています。\n"},
        {CreateShiftLeftAssignOperator, TYPE_INT, TYPE_DOUBLE,
         "Error2003: '<<=': 不正な右オペランドです。\n"},
    };
    for (const auto& c : cases) {
        log.bytes.clear();
        // The returned node is ignored, since some rows only warn and others are refused; the
        // messages alone are compared.
        c.resolve(nullptr, CellOf(c.left), Operand(c.right));
        EXPECT_EQ(MessageTexts(log), std::vector<std::string>{c.text});
    }
}

// `value` is what the left cell holds at the start, and `expected` is both the answer and the
// content of the cell afterwards. Doubles carry each int and char here without loss.
struct CompoundCase {
    Resolver resolve;
    TypeCode left;
    double value;
    TypeCode right;
    double operand;
    double expected;
};

// Mixed operands are calculated in floating point and cut only when stored: 10 - 2.5 is 7.5 and
// stores 7, where cutting the operand first would give 8. Likewise 3 * 0.5 stores 1, not 0. A char
// target is calculated as int and then narrowed, so -128 / -1 is 128 and wraps back to -128.
TEST_F(AssignmentTest, CompoundValues) {
    // Shift counts use their low five bits: 33 shifts by 1, 32 by 0 and -1 by 31. This holds for a
    // char on the left too, so 1 << 8 is 256 and narrows to 0. Right shifts keep the sign. A char
    // operand is sign-extended, so -1 masks nothing out of 0x0F0, and 0x0F | 0x1F0 is 0x1FF, whose
    // low byte is -1 as a char.
    const CompoundCase cases[] = {
        {CreateDivideAssignOperator, TYPE_INT, 7, TYPE_INT, 2, 3},
        {CreateDivideAssignOperator, TYPE_INT, -7, TYPE_INT, 2, -3},
        {CreateDivideAssignOperator, TYPE_INT, -7, TYPE_DOUBLE, 2.0, -3},
        {CreateMultiplyAssignOperator, TYPE_CHAR, 100, TYPE_INT, 3, 44},
        {CreateDivideAssignOperator, TYPE_CHAR, -128, TYPE_CHAR, -1, -128},
        {CreateSubtractAssignOperator, TYPE_INT, 10, TYPE_DOUBLE, 2.5, 7},
        {CreateMultiplyAssignOperator, TYPE_INT, 3, TYPE_DOUBLE, 0.5, 1},
        {CreateDivideAssignOperator, TYPE_FLOAT, 1, TYPE_INT, 3, 1.0f / 3.0f},
        {CreateDivideAssignOperator, TYPE_FLOAT, 1, TYPE_DOUBLE, 3, static_cast<float>(1.0 / 3.0)},
        {CreateAddAssignOperator, TYPE_DOUBLE, 0.5, TYPE_CHAR, -1, -0.5},
        {CreateAddAssignOperator, TYPE_INT, 0x7FFFFFFF, TYPE_INT, 1, kIntMin},
        {CreateMultiplyAssignOperator, TYPE_INT, 0x10000, TYPE_INT, 0x10000, 0},
        // Integer division never traps.
        {CreateDivideAssignOperator, TYPE_INT, 5, TYPE_INT, 0, 0},
        {CreateDivideAssignOperator, TYPE_INT, kIntMin, TYPE_INT, -1, kIntMin},
        {CreateModuloAssignOperator, TYPE_INT, 5, TYPE_INT, 0, 0},
        {CreateModuloAssignOperator, TYPE_INT, kIntMin, TYPE_INT, -1, 0},
        {CreateModuloAssignOperator, TYPE_CHAR, -128, TYPE_INT, 0, 0},
        // A floating result no integer holds stores 0.
        {CreateDivideAssignOperator, TYPE_INT, 1, TYPE_DOUBLE, 0.0, 0},
        {CreateMultiplyAssignOperator, TYPE_CHAR, 1, TYPE_DOUBLE, 1e300, 0},
        // The integer families.
        {CreateAndAssignOperator, TYPE_INT, 12, TYPE_INT, 10, 8},
        {CreateOrAssignOperator, TYPE_INT, 12, TYPE_INT, 10, 14},
        {CreateXorAssignOperator, TYPE_INT, 12, TYPE_INT, 10, 6},
        {CreateAndAssignOperator, TYPE_INT, 0x0F0, TYPE_CHAR, -1, 0x0F0},
        {CreateOrAssignOperator, TYPE_CHAR, 0x0F, TYPE_INT, 0x1F0, -1},
        {CreateShiftLeftAssignOperator, TYPE_INT, 1, TYPE_INT, 33, 2},
        {CreateShiftLeftAssignOperator, TYPE_INT, 1, TYPE_INT, 32, 1},
        {CreateShiftLeftAssignOperator, TYPE_INT, 1, TYPE_INT, -1, kIntMin},
        {CreateShiftLeftAssignOperator, TYPE_INT, -1, TYPE_INT, 31, kIntMin},
        {CreateShiftRightAssignOperator, TYPE_INT, -8, TYPE_INT, 1, -4},
        {CreateShiftRightAssignOperator, TYPE_INT, kIntMin, TYPE_INT, 0x7FFFFFFF, -1},
        {CreateShiftLeftAssignOperator, TYPE_CHAR, 1, TYPE_INT, 7, -128},
        {CreateShiftLeftAssignOperator, TYPE_CHAR, 1, TYPE_CHAR, 8, 0},
        {CreateShiftRightAssignOperator, TYPE_CHAR, -128, TYPE_INT, 1, -64},
        {CreateShiftRightAssignOperator, TYPE_CHAR, -128, TYPE_CHAR, 9, -1},
        {CreateModuloAssignOperator, TYPE_INT, -7, TYPE_INT, 3, -1},
        {CreateModuloAssignOperator, TYPE_INT, 7, TYPE_INT, -3, 1},
    };
    for (const CompoundCase& c : cases) {
        CExpression* node =
            c.resolve(nullptr, CellOf(c.left, c.value), Operand(c.right, c.operand));
        ASSERT_NE(node, nullptr);
        // The label has both inputs, as many rows share one class and the class name alone would
        // not tell which row failed.
        const std::string label =
            ClassOf(node) + " " + std::to_string(c.value) + ", " + std::to_string(c.operand);
        const auto [answer, stored] = AnswerAndStored(node, c.left, lastCell);
        EXPECT_EQ(answer, c.expected) << label;
        EXPECT_EQ(stored, c.expected) << label;
    }
}

TEST_F(AssignmentTest, PointerStepsMoveByWholeElements) {
    // `moved` is in bytes: the count times the element size, which is 1 for char, 4 for int and
    // for pointers, and 8 for double and string. `void *` moves by 4. A negative count turns the
    // direction round, so subtracting -2 doubles moves by +16.
    const struct {
        Resolver resolve;
        TypeCode type;
        TypeCode countType;
        int32_t count;
        int32_t moved;
    } cases[] = {
        {CreateAddAssignOperator, kIntPtr, TYPE_INT, 2, 8},
        {CreateSubtractAssignOperator, kIntPtr, TYPE_INT, 1, -4},
        {CreateAddAssignOperator, kCharPtr, TYPE_INT, 3, 3},
        {CreateAddAssignOperator, kDoublePtr, TYPE_INT, 1, 8},
        {CreateAddAssignOperator, kStringPtr, TYPE_INT, 1, 8},
        {CreateAddAssignOperator, kVoidPtr, TYPE_INT, 1, 4},
        {CreateAddAssignOperator, kIntPtr + 1, TYPE_INT, 1, 4},
        {CreateAddAssignOperator, kIntPtr, TYPE_CHAR, -1, -4},
        {CreateSubtractAssignOperator, kDoublePtr, TYPE_CHAR, -2, 16},
    };
    for (const auto& c : cases) {
        CExpression* node =
            c.resolve(nullptr, CellOf(c.type, 0x20000), Operand(c.countType, c.count));
        ASSERT_NE(node, nullptr) << GetTypeName(c.type).text;
        // EvaluateInt also answers the address of a pointer node. It runs once, and the next line
        // only reads the cell, so the step is not applied twice.
        EXPECT_EQ(node->EvaluateInt(), 0x20000 + c.moved) << ClassOf(node);
        EXPECT_EQ(IntAt(lastCell), 0x20000 + c.moved) << ClassOf(node);
    }
    // The address wraps at 32 bits.
    CExpression* wrap =
        CreateSubtractAssignOperator(nullptr, CellOf(kIntPtr, 0), Operand(TYPE_INT, 1));
    // 0 - 4 is -4 as a signed int, so the cast is needed to compare it as an address.
    EXPECT_EQ(static_cast<uint32_t>(wrap->EvaluateInt()), 0xFFFFFFFCu);
}

TEST_F(AssignmentTest, StringAppends) {
    const uint32_t s = NewStringCell("a");
    // Each call builds a new node over the same cell `s`, so the text grows from one check to the
    // next and the order of the checks matters.
    auto append = [&](CExpression* right) {
        CExpression* node =
            CreateAddAssignOperator(nullptr, new CCellNode<Kind::String>(TYPE_STRING, s), right);
        CString answer;
        static_cast<CStringExpression*>(node)->Evaluate(answer);
        return std::string(answer.text);
    };
    EXPECT_EQ(append(new CTestLeaf<Kind::Int>(TYPE_INT, 1)), "a1");
    EXPECT_EQ(append(new CTestLeaf<Kind::Double>(TYPE_DOUBLE, 2.5)), "a12.500000");
    // The answer was a separate CString; this shows that the cell received the same text.
    EXPECT_EQ(StringAt(s), "a12.500000");
    EXPECT_EQ(append(new CTestLeaf<Kind::Char>(TYPE_CHAR, 65)), "a12.50000065");
    // A pointer is appended as eight upper-case hex digits filled with zeros, so null adds
    // "00000000" and 0xABC adds "00000ABC".
    EXPECT_EQ(append(new CTestLeaf<Kind::Pointer>(kCharPtr, 0)), "a12.5000006500000000");
    EXPECT_EQ(append(new CTestLeaf<Kind::Pointer>(kCharPtr, 0xABC)),
              "a12.500000650000000000000ABC");

    const uint32_t d = NewStringCell("ab");
    // Left and right are the same cell, and the text doubles on each round. The right text must be
    // complete before the left one is replaced, or the second half would be lost or wrong.
    for (const char* expected : {"abab", "abababab"}) {
        CreateAddAssignOperator(nullptr, new CCellNode<Kind::String>(TYPE_STRING, d),
                                new CCellNode<Kind::String>(TYPE_STRING, d))
            ->Execute();
        EXPECT_EQ(StringAt(d), expected);
    }
}

TEST_F(AssignmentTest, RightGroupingOfCompoundAssignments) {
    CExpression* a = CellOf(TYPE_INT, 10);
    const uint32_t aCell = lastCell;
    CExpression* b = CellOf(TYPE_INT, 5);
    const uint32_t bCell = lastCell;
    // The inner node stores 6 in `b` and answers it, and the outer one adds that to 10. Had the
    // outer one used the old `b`, the result would be 15.
    CreateAddAssignOperator(nullptr, a, CreateAddAssignOperator(nullptr, b, Operand(TYPE_INT, 1)))
        ->Execute();
    EXPECT_EQ(IntAt(bCell), 6);
    EXPECT_EQ(IntAt(aCell), 16);
}

TEST_F(AssignmentTest, EvaluationOrder) {
    // "L@" is recorded when the address of the left cell is taken and "R" when the right operand
    // is evaluated. The trace does not show when the left value is read; the next test covers
    // that.
    const struct {
        Resolver resolve;
        TypeCode left;
        CExpression* right;
        const char* trace;
    } cases[] = {
        {CreateAssignOperator, TYPE_INT, new CTraceLeaf<Kind::Int>(TYPE_INT, 1, "R"), "L@ R"},
        {CreateAssignOperator, kIntPtr, new CTraceLeaf<Kind::Pointer>(kIntPtr, 0, "R"), "L@ R"},
        {CreateSubtractAssignOperator, TYPE_INT, new CTraceLeaf<Kind::Int>(TYPE_INT, 1, "R"),
         "L@ R"},
        {CreateShiftLeftAssignOperator, TYPE_CHAR, new CTraceLeaf<Kind::Int>(TYPE_INT, 1, "R"),
         "L@ R"},
        {CreateAddAssignOperator, kIntPtr, new CTraceLeaf<Kind::Int>(TYPE_INT, 1, "R"), "L@ R"},
        // The string classes of `=` and `+=` take the right value first.
        {CreateAssignOperator, TYPE_STRING, new CTraceLeaf<Kind::String>("x", "R"), "R L@"},
        {CreateAssignOperator, TYPE_STRING, new CTraceLeaf<Kind::Int>(TYPE_INT, 1, "R"), "R L@"},
        {CreateAddAssignOperator, TYPE_STRING, new CTraceLeaf<Kind::Double>(TYPE_DOUBLE, 1, "R"),
         "R L@"},
    };
    for (const auto& c : cases) {
        // The trace is one global text, so it has to be empty before each case runs.
        g_trace.clear();
        CExpression* node = c.resolve(nullptr, CellOf(c.left, 0, "L"), c.right);
        ASSERT_NE(node, nullptr);
        node->Execute();
        EXPECT_EQ(g_trace, c.trace) << ClassOf(node);
    }
}

// The lossy classes of `-=` and `/=` read the left value before the right operand; every
// other class reads it after.
TEST_F(AssignmentTest, TheLossyClassesOfSubtractAndDivideReadTheLeftFirst) {
    // The right operand puts 100 into the left cell while it is evaluated, so the result tells
    // which value was used. An early read gives 10 - 2 = 8 and a late one 98; for `+=` it is 12
    // against the expected 102.
    const struct {
        Resolver resolve;
        int32_t expected;
    } cases[] = {
        {CreateSubtractAssignOperator, 10 - 2},  // 10 read before the right operand stores 100
        {CreateDivideAssignOperator, 10 / 2},
        {CreateAddAssignOperator, 100 + 2},
        {CreateMultiplyAssignOperator, 100 * 2},
    };
    for (const auto& c : cases) {
        // CellOf has its own statement because the next line passes `lastCell` as an argument.
        // Within one call the order of the arguments is not fixed, and the leaf could receive the
        // address of an older cell.
        CExpression* left = CellOf(TYPE_INT, 10);
        CExpression* node = c.resolve(nullptr, left, new CSideEffectLeaf(lastCell, 100, 2.0));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->EvaluateInt(), c.expected) << ClassOf(node);
    }
}

TEST_F(AssignmentTest, IntegerCompoundTyping) {
    const struct {
        Resolver resolve;
        std::string name;
    } families[] = {{CreateAndAssignOperator, "&="},         {CreateXorAssignOperator, "^="},
                    {CreateOrAssignOperator, "|="},          {CreateShiftLeftAssignOperator, "<<="},
                    {CreateShiftRightAssignOperator, ">>="}, {CreateModuloAssignOperator, "%="}};
    for (const auto& f : families) {
        // These strings are named so that they outlive the call below, since a TypingCase keeps
        // only the pointer from c_str().
        const std::string cc = f.name + ":Char<-Char,Char", ci = f.name + ":Char<-Char,Int";
        const std::string ic = f.name + ":Int<-Int,Char", ii = f.name + ":Int<-Int,Int";
        // Floating operands are refused here on either side, not converted with a warning, and
        // each bad side adds its own code. A void operand ends the check alone: the double beside
        // it gets no Error2003. An int right operand for a char left passes without a message.
        ExpectTyping(f.resolve, {
                                    {TYPE_CHAR, TYPE_CHAR, cc.c_str(), {}},
                                    {TYPE_CHAR, TYPE_INT, ci.c_str(), {}},
                                    {TYPE_INT, TYPE_CHAR, ic.c_str(), {}},
                                    {TYPE_INT, TYPE_INT, ii.c_str(), {}},
                                    {TYPE_FLOAT, TYPE_INT, "", {"Error2002"}},
                                    {TYPE_FLOAT, TYPE_FLOAT, "", {"Error2002", "Error2003"}},
                                    {TYPE_FLOAT, TYPE_STRING, "", {"Error2002", "Error2003"}},
                                    {TYPE_INT, TYPE_DOUBLE, "", {"Error2003"}},
                                    {kIntPtr, TYPE_INT, "", {"Error2002"}},
                                    {TYPE_VOID, TYPE_DOUBLE, "", {"Error2001"}},
                                });
        // An rvalue of int type on the left.
        log.bytes.clear();
        // Both types are valid for these operators, so the missing lvalue is the only thing left
        // to report.
        EXPECT_EQ(f.resolve(nullptr, Operand(TYPE_INT), Operand(TYPE_INT)), nullptr);
        EXPECT_EQ(MessageTexts(log),
                  std::vector<std::string>{"Error2004: '" + f.name +
                                           "': 左のオペランドが左辺値になっていません。\n"});
    }
}

// A store into a string cell in a hard region stops the script before any text is made or
// freed; a corrupted cell as the target frees nothing that the codec did not make.
TEST_F(AssignmentTest, StringStoresThroughBadCells) {
    for (uint32_t cell : {16u, CScriptMemory::kHandleBegin + 8, CScriptMemory::kArenaEnd}) {
        for (Resolver resolve : {CreateAssignOperator, CreateAddAssignOperator}) {
            // Building the node does not touch the cell, so a bad address passes the resolver and
            // faults only when the node is executed.
            CExpression* node = resolve(nullptr, new CCellNode<Kind::String>(TYPE_STRING, cell),
                                        new CTestStringLeaf("abc"));
            // Taken after the node is built and right before it runs, so an unchanged top
            // afterwards shows that the failed store did not raise the arena's top.
            const uint32_t top = g_scriptMemory.Top();
            EXPECT_THROW(node->Execute(), CScriptFaultHandler) << cell;
            EXPECT_EQ(g_scriptMemory.Top(), top) << cell;
        }
    }
    // A cell that names a malloc block and one that names the middle of another text.
    const uint32_t block = ToOffset(g_scriptMemory.Allocate(16, BlockTag::MALLOC));
    const uint32_t other = NewStringCell("other");
    const uint32_t otherText = g_scriptMemory.Load<uint32_t>(ScriptAddr{other});
    // `otherText + 1` lies inside a valid text but is not its start, so freeing it would damage
    // the text that `other` still uses.
    for (uint32_t foreign : {block, otherText + 1}) {
        const uint32_t cell = NewCell();
        // Overwrites the cell with an address that it does not own, in place of a text made for
        // it.
        g_scriptMemory.Store<uint32_t>(ScriptAddr{cell}, foreign);
        CreateAssignOperator(nullptr, new CCellNode<Kind::String>(TYPE_STRING, cell),
                             new CTestStringLeaf("new"))
            ->Execute();
        EXPECT_EQ(StringAt(cell), "new");
    }
    // Both foreign targets must survive: the block still starts where it did under its own tag,
    // and the other string still reads in full.
    EXPECT_TRUE(g_scriptMemory.IsBlockStart(ScriptAddr{block}, BlockTag::MALLOC));
    EXPECT_EQ(StringAt(other), "other");
}

// A text that could never be stored raises the arena fault before the host builds it.
TEST_F(AssignmentTest, AnAppendBeyondTheArenaIsAHardFault) {
    // The limit itself is allowed and one more is not. The check works on the length alone, so the
    // test needs no text of that size.
    EXPECT_NO_THROW(CheckScriptTextLength(kMaxScriptTextLength, nullptr));
    EXPECT_THROW(CheckScriptTextLength(kMaxScriptTextLength + 1, nullptr), CScriptFaultHandler);
    // The exception type is the same as for a bad cell; the kind left in the global fault record
    // tells the two apart.
    EXPECT_EQ(g_scriptFault.kind, ScriptFaultKind::OutOfMemory);
}

}  // namespace
