// Address-of, indirection, casts, implicit conversions, unary arithmetic, sizeof and steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "script/compiler/Resolvers.h"
#include "script/compiler/UntypedNodes.h"
#include "script/nodes/CastOperator.h"
#include "script/nodes/ConstantExpression.h"
#include "tests/script/OperatorFixture.h"

namespace {

// A typed operand of `type` over a fresh cell (an lvalue), or a non-constant rvalue.
CExpression* CellOf(TypeCode type, uint32_t cell) {
    // Pointer type codes go on without end, as kIntPtr + 1 is int**, so they are caught before the
    // switch over the base types. The node is of the general pointer kind and the type code alone
    // carries the pointee.
    if (IsPointerType(type)) return new CCellNode<Kind::Pointer>(type, cell);
    switch (type) {
        case TYPE_CHAR:
            return new CCellNode<Kind::Char>(type, cell);
        case TYPE_FLOAT:
            return new CCellNode<Kind::Float>(type, cell);
        case TYPE_DOUBLE:
            return new CCellNode<Kind::Double>(type, cell);
        case TYPE_STRING:
            return new CCellNode<Kind::String>(type, cell);
        default:  // int, and void as a void call is of the int kind
            return new CCellNode<Kind::Int>(type, cell);
    }
}

// A pointer-kind leaf that stands for an array of `count` elements.
class CArrayLeaf final : public CPointerKindExpression<Kind::Pointer> {
public:
    CArrayLeaf(TypeCode type, int count) : CPointerKindExpression(type, nullptr), count(count) {}
    // A count of 0 makes the leaf a plain pointer for sizeof: an int* leaf gives 40 with 10
    // elements but 4 with 0.
    int GetArraySize() override { return count; }
    CExpression* Optimize() override { return this; }
    uint32_t Evaluate() override { return 0; }
    void DumpSelf(int) override {}
    int count;
};

using Resolver = CExpression* (*)(const char*, CExpression*);

// One row of a typing table. The class text reads operator:Result<-Operand, and expectedType is
// not looked at when the resolver refuses, which is why those rows hold 0.
struct TypingCase {
    TypeCode operand;
    bool lvalue;
    const char* expectedClass;  // empty: the resolver refuses
    TypeCode expectedType;
    // Compared as a whole list, so an empty one demands that the resolver stays silent.
    std::vector<std::string> messages;
};

class UnaryOperatorTest : public OperatorTest {
protected:
    // Runs the resolver once per row on a fresh operand. Nothing is evaluated: only the class,
    // type and messages of the answer are compared.
    void ExpectTyping(Resolver resolve, const std::vector<TypingCase>& cases) {
        for (const TypingCase& c : cases) {
            // Without this, messages of earlier rows would count against the current one.
            log.bytes.clear();
            // An lvalue operand needs a cell of its own to have an address; the rvalue comes from
            // the fixture.
            CExpression* operand = c.lvalue ? CellOf(c.operand, NewCell()) : Operand(c.operand);
            CExpression* node = resolve(nullptr, operand);
            const std::string label =
                GetTypeName(c.operand).text + std::string(" ") + (c.lvalue ? "lvalue" : "rvalue");
            if (c.expectedClass[0] == '\0') {
                EXPECT_EQ(node, nullptr) << label;
            } else if (node == nullptr) {
                ADD_FAILURE() << label;
            } else {
                EXPECT_EQ(ClassOf(node), c.expectedClass) << label;
                EXPECT_EQ(node->type, c.expectedType) << label;
            }
            // Checked for refusals as well as for built nodes, so a node that comes with an
            // unexpected warning fails too.
            EXPECT_EQ(MessageTexts(log), c.messages) << label;
        }
    }

    // Optimises a fresh untyped node and evaluates it as an int.
    int32_t IntOf(CExpression* untyped) {
        // Optimize may delete the untyped node and answer with another, so the argument must not
        // be used after this call.
        CExpression* node = untyped->Optimize();
        // A refused node becomes -999, a value no caller expects, so the comparison fails instead
        // of a null being dereferenced.
        return node == nullptr ? -999 : node->EvaluateInt();
    }
};

// The two void rows fix the order of the tests: a void rvalue breaks both rules and reports 2009
// for the missing lvalue, while a void lvalue gets as far as 2001. Taking an address adds one
// level to a pointer type, so kIntPtr gives kIntPtr + 1.
TEST_F(UnaryOperatorTest, AddressOfTypesByOperandAndTestsLValueBeforeVoid) {
    const std::string e2009 = "Error2009: '&': 左辺値がありません。\n";
    ExpectTyping(
        CreateAddressOperator,
        {
            {TYPE_CHAR, true, "&:CharPointer<-Char", kCharPtr, {}},
            {TYPE_INT, true, "&:IntPointer<-Int", kIntPtr, {}},
            {TYPE_FLOAT, true, "&:FloatPointer<-Float", kFloatPtr, {}},
            {TYPE_DOUBLE, true, "&:DoublePointer<-Double", kDoublePtr, {}},
            {TYPE_STRING, true, "&:StringPointer<-String", kStringPtr, {}},
            {kIntPtr, true, "&:Pointer<-Pointer", kIntPtr + 1, {}},
            {kVoidPtr, true, "&:Pointer<-Pointer", kVoidPtr + 1, {}},
            {TYPE_INT, false, "", 0, {e2009}},
            {TYPE_VOID, false, "", 0, {e2009}},
            {TYPE_VOID, true, "", 0, {"Error2001: '&': void 型のオペランドを持っています。\n"}},
        });
}

// The operands are rvalues, as indirection needs a value and no address. One level is taken off,
// so int** gives int*. A void* has its own message, but void** is accepted because its pointee is
// a pointer of known size.
TEST_F(UnaryOperatorTest, IndirectionTypesByPointee) {
    const std::string e2010 = "Error2010: '*': 間接指定演算子の使い方が不正です。\n";
    ExpectTyping(
        CreateIndirectionOperator,
        {
            {kCharPtr, false, "*:Char<-CharPointer", TYPE_CHAR, {}},
            {kIntPtr, false, "*:Int<-IntPointer", TYPE_INT, {}},
            {kFloatPtr, false, "*:Float<-FloatPointer", TYPE_FLOAT, {}},
            {kDoublePtr, false, "*:Double<-DoublePointer", TYPE_DOUBLE, {}},
            {kStringPtr, false, "*:String<-StringPointer", TYPE_STRING, {}},
            {kIntPtr + 1, false, "*:Pointer<-PointerPointer", kIntPtr, {}},
            {kVoidPtr + 1, false, "*:Pointer<-PointerPointer", kVoidPtr, {}},
            {kVoidPtr, false, "", 0, {"Error2012: '*': void ポインタを逆参照しようとしました。\n"}},
            {TYPE_INT, false, "", 0, {e2010}},
            {TYPE_STRING, false, "", 0, {e2010}},
            {TYPE_VOID, false, "", 0, {e2010}},
        });
}

TEST_F(UnaryOperatorTest, IndirectionIsAnLValueThatIsNeverConstant) {
    // Address 16 lies in the null region, where a store would stop the script, so asking for the
    // address must not touch memory. The node is not constant although its operand is, since what
    // the address holds can change.
    CExpression* deref =
        CreateIndirectionOperator(nullptr, new CIntPointerConstant(kIntPtr, nullptr, 16));
    ASSERT_NE(deref, nullptr);
    EXPECT_TRUE(deref->IsLValue());
    EXPECT_FALSE(deref->IsConstant());
    EXPECT_EQ(deref->GetAddress(), 16u);  // computed, not checked
    // Folding keeps the read for run time.
    EXPECT_EQ(ClassOf(deref->FoldConstant()), "*:Int<-IntPointer");
}

// *(int*)(int)&x = 7 sets x.
TEST_F(UnaryOperatorTest, AnAddressRoundTripsThroughIntAndBack) {
    const uint32_t x = NewCell();
    CExpression* address = CreateAddressOperator(nullptr, new CCellNode<Kind::Int>(TYPE_INT, x));
    // Script addresses are 32 bits wide, so an int holds one without loss and the cast back gives
    // the same cell.
    CExpression* asInt = CreateCastOperator(nullptr, address, TYPE_INT);
    CExpression* asPointer = CreateCastOperator(nullptr, asInt, kIntPtr);
    CExpression* target = CreateIndirectionOperator(nullptr, asPointer);
    CExpression* store =
        CreateAssignOperator(nullptr, target, new CIntConstant(TYPE_INT, nullptr, 7));
    ASSERT_NE(store, nullptr);
    // The assignment yields the stored value, and evaluating it is what performs the store, so
    // this comes before the load.
    EXPECT_EQ(store->EvaluateInt(), 7);
    EXPECT_EQ(g_scriptMemory.Load<int32_t>(ScriptAddr{x}), 7);
}

// The bytes 1, 2, 3, 4 of an int 0x04030201 through *p++ with a char* p.
TEST_F(UnaryOperatorTest, ASteppedCharPointerReadsTheBytesOfAnInt) {
    const uint32_t x = NewCell();
    const uint32_t p = NewCell();
    // The lowest byte goes first in memory: x holds 01, x + 1 holds 02, and so on up to 04 at x +
    // 3.
    g_scriptMemory.Store<int32_t>(ScriptAddr{x}, 0x04030201);
    g_scriptMemory.Store<uint32_t>(ScriptAddr{p}, x);
    // The cell p has type char*, so a step adds 1, and the postfix form hands the address before
    // the step to the indirection.
    CExpression* read = CreateIndirectionOperator(
        nullptr, CreatePostIncrementOperator(nullptr, new CCellNode<Kind::Pointer>(kCharPtr, p)));
    ASSERT_NE(read, nullptr);
    // The same tree is evaluated four times. Its progress is kept in the cell p, which moves from
    // x to x + 4, not in the nodes.
    for (int expected = 1; expected <= 4; ++expected) EXPECT_EQ(read->EvaluateInt(), expected);
    EXPECT_EQ(g_scriptMemory.Load<uint32_t>(ScriptAddr{p}), x + 4);
}

TEST_F(UnaryOperatorTest, IndirectionReadsUnalignedAndSignedValues) {
    const uint32_t buffer = NewCell(16);
    // The int starts one byte into the buffer: 78 56 34 12 read lowest byte first makes
    // 0x12345678. The leading FF is read as a signed char.
    const uint8_t bytes[] = {0xFF, 0x78, 0x56, 0x34, 0x12, 0, 0, 0};
    g_scriptMemory.WriteBytes(ScriptAddr{buffer}, bytes, sizeof bytes);
    CExpression* unaligned =
        CreateIndirectionOperator(nullptr, new CIntPointerConstant(kIntPtr, nullptr, buffer + 1));
    EXPECT_EQ(unaligned->EvaluateInt(), 0x12345678);
    CExpression* signedByte =
        CreateIndirectionOperator(nullptr, new CCharPointerConstant(kCharPtr, nullptr, buffer));
    // The byte 0xFF is -1 as a signed char, and widening to int keeps the sign; an unsigned read
    // would give 255.
    EXPECT_EQ(signedByte->EvaluateInt(), -1);
}

// A string cell through casts: its first 4 bytes hold the text address, the next 4 the
// length; writing through that text address changes the string; `*` of a string* copies.
TEST_F(UnaryOperatorTest, AStringCellSeenThroughCasts) {
    const uint32_t s = NewStringCell("abc");
    // Builds a new node at each call, so that no two of the trees below share an operand.
    auto addressOfS = [&] {
        return CreateAddressOperator(nullptr, new CCellNode<Kind::String>(TYPE_STRING, s));
    };
    // An int* that holds s is stepped before the read, so the read is at s + 4, the length word.
    // The step happens again at each evaluation, and a second one would read at s + 8.
    CExpression* lengthWord = CreateIndirectionOperator(
        nullptr, CreatePreIncrementOperator(nullptr, new CCellNode<Kind::Pointer>(kIntPtr, [&] {
                                                // The pointer needs a cell of its own, as a step
                                                // takes an lvalue and writes the new address back.
                                                const uint32_t p = NewCell();
                                                g_scriptMemory.Store<uint32_t>(ScriptAddr{p}, s);
                                                return p;
                                            }())));
    EXPECT_EQ(lengthWord->EvaluateInt(), 3);

    // Reading the string cell through an int* gives the address of the text as an int.
    CExpression* textAddress =
        CreateIndirectionOperator(nullptr, CreateCastOperator(nullptr, addressOfS(), kIntPtr));
    // That int, cast to char* and dereferenced, is an lvalue for the first character, so it can
    // stand on the left of the assignment.
    CExpression* firstChar =
        CreateIndirectionOperator(nullptr, CreateCastOperator(nullptr, textAddress, kCharPtr));
    CExpression* store =
        CreateAssignOperator(nullptr, firstChar, new CCharConstant(TYPE_CHAR, nullptr, 'X'));
    ASSERT_NE(store, nullptr);
    // The store goes to the text that the cell points at. The cell itself is unchanged, yet
    // reading the string at s now shows the new character.
    store->Execute();
    EXPECT_EQ(StringAt(s), "Xbc");

    // Evaluating the indirection fills a separate CString. Appending the number 1 to it makes
    // Xbc1, while the string in the cell stays Xbc.
    CExpression* copy = CreateIndirectionOperator(nullptr, addressOfS());
    CString text;
    static_cast<CStringExpression*>(copy)->Evaluate(text);
    text += 1;
    EXPECT_STREQ(text.text, "Xbc1");
    EXPECT_EQ(StringAt(s), "Xbc");
}

TEST_F(UnaryOperatorTest, StoresThroughBadAddressesFollowTheFaultRules) {
    const uint32_t block = ToOffset(g_scriptMemory.Allocate(8, BlockTag::MALLOC));
    // After the free the address is still inside the arena but belongs to no live block, which is
    // the soft case.
    g_scriptMemory.Free(ScriptAddr{block}, BlockTag::MALLOC);
    // Builds the tree for *(int*)address = 1. Building it does not access the address; that waits
    // for evaluation, so the hard cases below can build theirs outside the check for a throw.
    auto storeThrough = [](uint32_t address) {
        return CreateAssignOperator(
            nullptr,
            CreateIndirectionOperator(nullptr, new CIntPointerConstant(kIntPtr, nullptr, address)),
            new CIntConstant(TYPE_INT, nullptr, 1));
    };
    // A freed block: the store is dropped and counted.
    const uint64_t softBefore = g_scriptMemory.SoftFaultCount();
    // The assignment still answers 1 although nothing was written, so an enclosing expression goes
    // on as if the store had worked.
    EXPECT_EQ(storeThrough(block)->EvaluateInt(), 1);
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), softBefore + 1);
    // The null region, the handles and outside the arena stop the script.
    const struct {
        uint32_t address;
        ScriptFaultKind kind;
    } hard[] = {{16, ScriptFaultKind::NullPointer},
                {CScriptMemory::kHandleBegin, ScriptFaultKind::HandleAsData},
                {CScriptMemory::kArenaEnd, ScriptFaultKind::BadAddress}};
    for (const auto& h : hard) {
        CExpression* node = storeThrough(h.address);
        EXPECT_THROW(node->Execute(), CScriptFaultHandler) << h.address;
        // The exception only unwinds; the kind of fault is left in g_scriptFault, which is read
        // after the throw.
        EXPECT_EQ(g_scriptFault.kind, h.kind) << h.address;
    }
}

// Optimising stores through constant addresses reads and writes nothing and folds nothing.
TEST_F(UnaryOperatorTest, OptimisingAStoreThroughAConstantAddressTouchesNoMemory) {
    // An access at 16 would stop the script with a fault, so that round would not get through
    // Optimize if it read or wrote there.
    for (int32_t address : {0x10000, 16}) {
        // The New functions build untyped nodes that are resolved by Optimize, whereas the Create
        // functions used elsewhere answer typed nodes at once.
        CExpression* tree = NewAssignOperator(
            nullptr,
            NewIndirectionOperator(
                nullptr,
                NewCastOperator(nullptr, new CIntConstant(TYPE_INT, nullptr, address), kIntPtr)),
            new CIntConstant(TYPE_INT, nullptr, 1));
        CExpression* node = tree->Optimize();
        ASSERT_NE(node, nullptr);
        // The assignment must remain as a node: folding it to the constant 1 would lose the store.
        EXPECT_EQ(ClassOf(node), "=:Int<-Int,Int");
        EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 0u);
        // The test allocates no cell, so the top still at the beginning of the arena shows that
        // optimising allocated nothing either.
        EXPECT_EQ(g_scriptMemory.Top(), CScriptMemory::kArenaBegin);
    }
}

TEST_F(UnaryOperatorTest, AddressOfAStepNodeStepsAtEveryEvaluation) {
    const uint32_t x = NewCell();
    g_scriptMemory.Store<int32_t>(ScriptAddr{x}, 10);
    // A postfix step can itself be the operand of address-of, and its address is that of the cell
    // it steps.
    CExpression* address = CreateAddressOperator(
        nullptr, CreatePostDecrementOperator(nullptr, new CCellNode<Kind::Int>(TYPE_INT, x)));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->type, kIntPtr);
    // Both calls answer x, but each one steps the value: 10 becomes 9, then 8.
    EXPECT_EQ(static_cast<CPointerExpression*>(address)->Evaluate(), x);
    EXPECT_EQ(static_cast<CPointerExpression*>(address)->Evaluate(), x);
    EXPECT_EQ(g_scriptMemory.Load<int32_t>(ScriptAddr{x}), 8);
}

TEST_F(UnaryOperatorTest, CastTypingAndMessages) {
    struct Case {
        TypeCode from, to;
        const char* expectedClass;
        const char* message;
    };
    // Integers and pointers cast both ways, while a pointer to float, a double or string to a
    // pointer, and anything to void in this table are refused. A void operand is reported with
    // 2001 rather than with the 2006 of a bad pair.
    const Case cases[] = {
        {TYPE_CHAR, TYPE_INT, "cast:Int<-Char", nullptr},
        {TYPE_INT, kIntPtr, "cast:Pointer<-Int", nullptr},
        {TYPE_CHAR, kCharPtr + 1, "cast:Pointer<-Char", nullptr},
        {TYPE_DOUBLE, TYPE_FLOAT, "cast:Float<-Double", nullptr},
        {TYPE_STRING, TYPE_DOUBLE, "cast:Double<-String", nullptr},
        {kIntPtr, TYPE_STRING, "cast:String<-Pointer", nullptr},
        {kIntPtr, kCharPtr, "cast:Pointer<-Pointer", nullptr},
        {kIntPtr, TYPE_CHAR, "cast:Char<-Pointer", nullptr},
        {kIntPtr, TYPE_FLOAT, "",
         "Error2006: 'cast': 'int *' から 'float' に変換することはできません。\n"},
        {TYPE_DOUBLE, kVoidPtr, "",
         "Error2006: 'cast': 'double' から 'void *' に変換することはできません。\n"},
        {TYPE_STRING, kCharPtr, "",
         "Error2006: 'cast': 'string' から 'char *' に変換することはできません。\n"},
        {TYPE_INT, TYPE_VOID, "",
         "Error2006: 'cast': 'int' から 'void' に変換することはできません。\n"},
        {TYPE_VOID, TYPE_INT, "", "Error2001: 'cast': void 型のオペランドを持っています。\n"},
    };
    for (const Case& c : cases) {
        log.bytes.clear();
        CExpression* node = CreateCastOperator(nullptr, Operand(c.from), c.to);
        const std::string label =
            std::string(GetTypeName(c.from).text) + " to " + GetTypeName(c.to).text;
        // A refusal is turned into the empty text, so one comparison serves both the accepted and
        // the refused rows.
        EXPECT_EQ(node ? ClassOf(node) : "", c.expectedClass) << label;
        if (node) {
            EXPECT_EQ(node->type, c.to) << label;
        }
        EXPECT_EQ(MessageTexts(log),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << label;
    }
}

TEST_F(UnaryOperatorTest, CastValues) {
    // The leaf is not marked constant, so the value comes from evaluating the cast and not from
    // folding it.
    auto castString = [&](const char* text, TypeCode to) {
        return CreateCastOperator(nullptr, new CTestStringLeaf(text), to);
    };
    // Leading digits are read up to the first other character, and a text without any gives 0.
    EXPECT_EQ(castString("12abc", TYPE_INT)->EvaluateInt(), 12);
    EXPECT_EQ(castString("abc", TYPE_INT)->EvaluateInt(), 0);
    EXPECT_EQ(static_cast<CDoubleExpression*>(castString("1e3", TYPE_DOUBLE))->Evaluate(), 1000.0);
    // A string becomes a char by its first character, not by reading a number: "A" gives 65 and an
    // empty string 0.
    EXPECT_EQ(castString("", TYPE_CHAR)->EvaluateInt(), 0);
    EXPECT_EQ(castString("A", TYPE_CHAR)->EvaluateInt(), 65);

    // The result is converted to UTF-8 because the text for a null pointer is not ASCII and is
    // compared with a literal of this file.
    auto toString = [&](CExpression* operand) {
        CString out;
        static_cast<CStringExpression*>(CreateCastOperator(nullptr, operand, TYPE_STRING))
            ->Evaluate(out);
        return Utf8Of(out);
    };
    // A char is written as its number, a double with six decimals, and a pointer as eight
    // hexadecimal digits unless it is null, which has a text of its own.
    EXPECT_EQ(toString(new CTestLeaf<Kind::Char>(TYPE_CHAR, 'A')), "65");
    EXPECT_EQ(toString(new CTestLeaf<Kind::Double>(TYPE_DOUBLE, 3.5)), "3.500000");
    EXPECT_EQ(toString(new CTestLeaf<Kind::Pointer>(kIntPtr, 0)), "(ぬるぽ)");
    EXPECT_EQ(toString(new CTestLeaf<Kind::Pointer>(kIntPtr, 0x1A)), "0000001A");

    auto intCast = [&](CExpression* operand, TypeCode to) {
        return CreateCastOperator(nullptr, operand, to)->EvaluateInt();
    };
    // Fractions are cut towards zero, so -2.7 gives -2 and -1.5 gives -1.
    EXPECT_EQ(intCast(new CTestLeaf<Kind::Double>(TYPE_DOUBLE, -2.7), TYPE_INT), -2);
    EXPECT_EQ(intCast(new CTestLeaf<Kind::Double>(TYPE_DOUBLE, -1.5), TYPE_CHAR), -1);
    // The low byte is kept: 300 - 256 is 44. In the next case 200 becomes -56 as a signed char,
    // and the cast back to int keeps that value.
    EXPECT_EQ(intCast(new CTestLeaf<Kind::Int>(TYPE_INT, 300), TYPE_CHAR), 44);
    EXPECT_EQ(
        intCast(CreateCastOperator(nullptr, new CTestLeaf<Kind::Int>(TYPE_INT, 200), TYPE_CHAR),
                TYPE_INT),
        -56);
    // The sign is extended over all 32 bits, so the pointer is 0xFFFFFFFF, which reads as -1
    // through EvaluateInt.
    EXPECT_EQ(intCast(new CTestLeaf<Kind::Char>(TYPE_CHAR, -1), kIntPtr), -1);
    EXPECT_EQ(intCast(new CTestLeaf<Kind::Pointer>(kIntPtr, 0x1234), TYPE_CHAR), 0x34);
    // NaN and values out of range give 0. C++ leaves such conversions undefined, so a plain
    // static_cast would not guarantee these three results.
    EXPECT_EQ(intCast(new CTestLeaf<Kind::Float>(TYPE_FLOAT, NAN), TYPE_INT), 0);
    EXPECT_EQ(intCast(new CTestLeaf<Kind::Double>(TYPE_DOUBLE, 1e300), TYPE_CHAR), 0);
    EXPECT_EQ(intCast(new CTestLeaf<Kind::Double>(TYPE_DOUBLE, -INFINITY), TYPE_INT), 0);
}

TEST_F(UnaryOperatorTest, CastsOfConstantsFoldToTheTargetType) {
    CExpression* three =
        NewCastOperator(nullptr, new CIntConstant(TYPE_INT, nullptr, 3), TYPE_DOUBLE)->Optimize();
    ASSERT_EQ(ClassOf(three), "const:Double");
    EXPECT_EQ(static_cast<CDoubleConstant*>(three)->value, 3.0);
    // The folded constant must keep the full pointer type, here int**, not just the value 0x20.
    CExpression* pointer =
        NewCastOperator(nullptr, new CIntConstant(TYPE_INT, nullptr, 0x20), kIntPtr + 1)
            ->Optimize();
    ASSERT_EQ(ClassOf(pointer), "const:Pointer");
    EXPECT_EQ(pointer->type, kIntPtr + 1);
    EXPECT_EQ(static_cast<CPointerConstant*>(pointer)->value, 0x20u);
}

TEST_F(UnaryOperatorTest, ImplicitConversions) {
    // The end of the warning for a target of int; the rows with other targets spell out the whole
    // text.
    const std::string lossy = "から 'int' に変換しました。データが失われているかもしれません。 \n";
    struct Case {
        CExpression* operand;
        TypeCode to;
        const char* expectedClass;  // empty: null
        std::vector<std::string> messages;
    };
    // Being constant matters here: a constant 0 converts to a pointer, while the non-constant int
    // from Operand is refused with a message.
    auto constant = [](int32_t v) { return new CIntConstant(TYPE_INT, nullptr, v); };
    // Implicit conversion is stricter than a cast: string to int and void* to char* are refused.
    // Losing precision only warns and still gives a node. Equal types are wrapped in a cast too,
    // and void to void shows as Int<-Int because void is of the int kind.
    const Case cases[] = {
        {Operand(TYPE_DOUBLE),
         TYPE_INT,
         "cast:Int<-Double",
         {"Warning0001: 'cast': 'double' " + lossy}},
        {Operand(TYPE_FLOAT),
         TYPE_CHAR,
         "cast:Char<-Float",
         {"Warning0001: 'cast': 'float' から 'char' "
          "に変換しました。データが失われているかもしれません。 \n"}},
        {Operand(TYPE_DOUBLE),
         TYPE_FLOAT,
         "cast:Float<-Double",
         {"Warning0001: 'cast': 'double' から 'float' "
          "に変換しました。データが失われているかもしれません。 \n"}},
        {Operand(TYPE_INT), TYPE_DOUBLE, "cast:Double<-Int", {}},
        {Operand(TYPE_INT), TYPE_STRING, "cast:String<-Int", {}},
        {Operand(TYPE_STRING), TYPE_STRING, "cast:String<-String", {}},
        {Operand(TYPE_STRING),
         TYPE_INT,
         "",
         {"Error2006: 'cast': 'string' から 'int' に変換することはできません。\n"}},
        {Operand(kIntPtr),
         TYPE_STRING,
         "",
         {"Error2006: 'cast': 'int *' から 'string' に変換することはできません。\n"}},
        {constant(0), kCharPtr, "cast:Pointer<-Pointer", {}},
        {new CCharConstant(TYPE_CHAR, nullptr, 0), kIntPtr, "cast:Pointer<-Pointer", {}},
        {constant(5), kCharPtr, "", {}},
        {Operand(TYPE_INT),
         kIntPtr,
         "",
         {"Error2006: 'cast': 'int' から 'int *' に変換することはできません。\n"}},
        {Operand(kCharPtr), kVoidPtr, "cast:Pointer<-Pointer", {}},
        {Operand(kVoidPtr),
         kCharPtr,
         "",
         {"Error2006: 'cast': 'void *' から 'char *' に変換することはできません。\n"}},
        {Operand(kIntPtr),
         kIntPtr + 1,
         "",
         {"Error2006: 'cast': 'int *' から 'int **' に変換することはできません。\n"}},
        {Operand(kIntPtr), kIntPtr, "cast:Pointer<-Pointer", {}},
        {constant(0),
         TYPE_VOID,
         "",
         {"Error2006: 'cast': 'int' から 'void' に変換することはできません。\n"}},
        {Operand(TYPE_VOID), TYPE_VOID, "cast:Int<-Int", {}},
    };
    for (const Case& c : cases) {
        log.bytes.clear();
        // The operand's type is read before the conversion, which can replace the operand, as it
        // does when a constant 0 becomes a null pointer.
        const std::string label =
            std::string(GetTypeName(c.operand->type).text) + " to " + GetTypeName(c.to).text;
        CExpression* node = CreateConversion(nullptr, c.operand, c.to);
        EXPECT_EQ(node ? ClassOf(node) : "", c.expectedClass) << label;
        if (node) {
            EXPECT_EQ(node->type, c.to) << label;
        }
        EXPECT_EQ(MessageTexts(log), c.messages) << label;
    }
}

TEST_F(UnaryOperatorTest, AConstantZeroBecomesANullPointerOfTheTarget) {
    CExpression* node = CreateConversion(nullptr, new CIntConstant(TYPE_INT, nullptr, 0), kCharPtr);
    ASSERT_NE(node, nullptr);
    // The conversion gives a cast over a pointer constant, and folding it must leave a constant of
    // the target type char*, not of int.
    CExpression* folded = node->FoldConstant();
    ASSERT_EQ(ClassOf(folded), "const:Pointer");
    EXPECT_EQ(folded->type, kCharPtr);
    EXPECT_EQ(static_cast<CPointerConstant*>(folded)->value, 0u);
}

TEST_F(UnaryOperatorTest, UnaryArithmeticTyping) {
    // Builds the expected message list for one operator, as the refusals in this test differ only
    // in its sign.
    auto bad = [](const char* op) {
        return std::vector<std::string>{std::string("Error2011: '") + op +
                                        "': オペランドが不正です。\n"};
    };
    // Complement takes the integer types and widens char to int; floating operands are refused.
    ExpectTyping(CreateComplementOperator, {
                                               {TYPE_CHAR, false, "~:Int<-Char", TYPE_INT, {}},
                                               {TYPE_INT, false, "~:Int<-Int", TYPE_INT, {}},
                                               {TYPE_FLOAT, false, "", 0, bad("~")},
                                               {kIntPtr, false, "", 0, bad("~")},
                                           });
    // Negation widens char to int but leaves float as float, without going through double.
    ExpectTyping(CreateNegateOperator,
                 {
                     {TYPE_CHAR, false, "-:Int<-Char", TYPE_INT, {}},
                     {TYPE_FLOAT, false, "-:Float<-Float", TYPE_FLOAT, {}},
                     {TYPE_DOUBLE, false, "-:Double<-Double", TYPE_DOUBLE, {}},
                     {TYPE_STRING, false, "", 0, bad("-")},
                     {kIntPtr, false, "", 0, bad("-")},
                     {TYPE_VOID, false, "", 0, bad("-")},
                 });
    // Logical not also takes strings and pointers, and answers int whatever the operand's type.
    ExpectTyping(CreateNotOperator, {
                                        {TYPE_DOUBLE, false, "!:Int<-Double", TYPE_INT, {}},
                                        {TYPE_STRING, false, "!:Int<-String", TYPE_INT, {}},
                                        {kIntPtr, false, "!:Int<-Pointer", TYPE_INT, {}},
                                        {TYPE_VOID, false, "", 0, bad("!")},
                                    });
    ExpectTyping(CreateUnaryPlusOperator, {
                                              {TYPE_CHAR, false, "+:Int<-Char", TYPE_INT, {}},
                                              {TYPE_FLOAT, false, "+:Float<-Float", TYPE_FLOAT, {}},
                                              {TYPE_STRING, false, "", 0, bad("+")},
                                              {kIntPtr, false, "", 0, bad("+")},
                                          });
}

TEST_F(UnaryOperatorTest, UnaryArithmeticValues) {
    auto charLeaf = [](int8_t v) { return new CTestLeaf<Kind::Char>(TYPE_CHAR, v); };
    auto intLeaf = [](int32_t v) { return new CTestLeaf<Kind::Int>(TYPE_INT, v); };
    auto doubleLeaf = [](double v) { return new CTestLeaf<Kind::Double>(TYPE_DOUBLE, v); };
    // Char is widened before negation, so -(-128) is 128, while the smallest int wraps to itself.
    // For logical not a string is false only when empty, so "0" counts as true; NaN counts as
    // false, unlike in C++, where it converts to true.
    const struct {
        Resolver resolve;
        CExpression* operand;
        int32_t expected;
    } cases[] = {
        {CreateComplementOperator, charLeaf(-1), 0},
        {CreateComplementOperator, intLeaf(0), -1},
        {CreateNegateOperator, charLeaf(-128), 128},
        {CreateNegateOperator, intLeaf(std::numeric_limits<int32_t>::min()),
         std::numeric_limits<int32_t>::min()},
        {CreateUnaryPlusOperator, charLeaf(-5), -5},
        {CreateNotOperator, new CTestStringLeaf(""), 1},
        {CreateNotOperator, new CTestStringLeaf("0"), 0},
        {CreateNotOperator, new CTestLeaf<Kind::Pointer>(kIntPtr, 0), 1},
        {CreateNotOperator, new CTestLeaf<Kind::Pointer>(kIntPtr, 0x10000), 0},
        {CreateNotOperator, doubleLeaf(0.5), 0},
        {CreateNotOperator, doubleLeaf(-0.0), 1},
        {CreateNotOperator, doubleLeaf(NAN), 1},
        {CreateNotOperator, charLeaf(0), 1},
    };
    for (const auto& c : cases) {
        CExpression* node = c.resolve(nullptr, c.operand);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->EvaluateInt(), c.expected) << ClassOf(node);
    }
    const float negatedZero =
        static_cast<CFloatExpression*>(
            CreateNegateOperator(nullptr, new CTestLeaf<Kind::Float>(TYPE_FLOAT, 0.0f)))
            ->Evaluate();
    // The sign bit is tested because -0.0 == 0.0 holds. Negating as 0 - x would give +0.0 and fail
    // here.
    EXPECT_TRUE(std::signbit(negatedZero));
}

TEST_F(UnaryOperatorTest, UnaryOperatorsOfConstantsFold) {
    // The constant -128 is a char, but the result 128 does not fit one, so the folded node must be
    // an int constant.
    CExpression* node =
        NewNegateOperator(nullptr, new CCharConstant(TYPE_CHAR, nullptr, -128))->Optimize();
    ASSERT_EQ(ClassOf(node), "const:Int");
    EXPECT_EQ(static_cast<CIntConstant*>(node)->value, 128);
}

TEST_F(UnaryOperatorTest, SizeofOfExpressions) {
    // An array gives count times element size: 3 strings of 8 bytes make 24, and 3 pointers of 4
    // bytes make 12 whatever they point to. Other operands give the size of their type.
    const struct {
        CExpression* operand;
        int32_t expected;
    } cases[] = {
        {new CArrayLeaf(kIntPtr, 10), 40},
        {new CArrayLeaf(kStringPtr, 3), 24},
        {new CArrayLeaf(kCharPtr, 5), 5},
        {new CArrayLeaf(kDoublePtr, 2), 16},
        {new CArrayLeaf(kIntPtr + 1, 3), 12},
        {new CArrayLeaf(kIntPtr, 0), 4},
        {Operand(TYPE_STRING), 8},
        {Operand(TYPE_DOUBLE), 8},
        {Operand(TYPE_CHAR), 1},
        {Operand(TYPE_FLOAT), 4},
    };
    for (const auto& c : cases) {
        // Taken before the call, because the answer is a constant that no longer refers to the
        // operand.
        const TypeCode type = c.operand->type;
        CExpression* node = CreateSizeofOperator(nullptr, c.operand);
        // The resolver answers a constant directly, with no Optimize needed.
        ASSERT_EQ(ClassOf(node), "const:Int") << GetTypeName(type).text;
        EXPECT_EQ(node->EvaluateInt(), c.expected) << GetTypeName(type).text;
    }
    EXPECT_EQ(CreateSizeofOperator(nullptr, Operand(TYPE_VOID)), nullptr);
    // The log was not cleared in the loop, so this also shows that none of the accepted operands
    // produced a message.
    EXPECT_EQ(
        MessageTexts(log),
        std::vector<std::string>{"Error2018: 'sizeof': void 型のサイズは定義されていません。\n"});
}

TEST_F(UnaryOperatorTest, SizeofNeverEvaluatesItsOperand) {
    const uint32_t x = NewCell();
    g_scriptMemory.Store<int32_t>(ScriptAddr{x}, 5);
    // The operand x++ is typed to find its size, 4, but its step must not run, so x still holds 5
    // at the end.
    CExpression* size =
        NewSizeofOperator(nullptr,
                          NewPostIncrementOperator(nullptr, new CCellNode<Kind::Int>(TYPE_INT, x)))
            ->Optimize();
    ASSERT_EQ(ClassOf(size), "const:Int");
    EXPECT_EQ(size->EvaluateInt(), 4);
    EXPECT_EQ(g_scriptMemory.Load<int32_t>(ScriptAddr{x}), 5);
}

TEST_F(UnaryOperatorTest, StepTypingAndMessages) {
    const std::string plus = "Error2009: '++': 左辺値がありません。\n";
    const std::string minus = "Error2009: '--': 左辺値がありません。\n";
    // A step keeps the operand's type, so char stays char instead of widening to int. String and
    // void operands are refused with the message for a missing lvalue even when they have a cell.
    ExpectTyping(CreatePostIncrementOperator,
                 {
                     {TYPE_CHAR, true, "X++:Char<-Char", TYPE_CHAR, {}},
                     {TYPE_DOUBLE, true, "X++:Double<-Double", TYPE_DOUBLE, {}},
                     {kStringPtr, true, "X++:StringPointer<-StringPointer", kStringPtr, {}},
                     {kVoidPtr, true, "X++:PointerPointer<-PointerPointer", kVoidPtr, {}},
                     {kIntPtr + 1, true, "X++:PointerPointer<-PointerPointer", kIntPtr + 1, {}},
                     {TYPE_INT, false, "", 0, {plus}},
                     {TYPE_STRING, true, "", 0, {plus}},
                     {TYPE_VOID, true, "", 0, {plus}},
                 });
    // The prefix form follows the same rules; only the operator's sign in the class and message
    // changes.
    ExpectTyping(CreatePreDecrementOperator,
                 {
                     {TYPE_INT, true, "--X:Int<-Int", TYPE_INT, {}},
                     {kFloatPtr, true, "--X:FloatPointer<-FloatPointer", kFloatPtr, {}},
                     {TYPE_STRING, true, "", 0, {minus}},
                 });
    ExpectTyping(CreatePostDecrementOperator, {{TYPE_FLOAT, false, "", 0, {minus}}});
    ExpectTyping(CreatePreIncrementOperator,
                 {{kCharPtr, true, "++X:CharPointer<-CharPointer", kCharPtr, {}}});
}

TEST_F(UnaryOperatorTest, StepsOfEveryForm) {
    // Starting from 5, the postfix forms answer the old value and the prefix forms the new one,
    // while what is stored depends on the direction alone.
    const struct {
        Resolver resolve;
        int32_t answer, stored;
    } forms[] = {
        {CreatePostIncrementOperator, 5, 6},
        {CreatePreIncrementOperator, 6, 6},
        {CreatePostDecrementOperator, 5, 4},
        {CreatePreDecrementOperator, 4, 4},
    };
    for (const auto& f : forms) {
        const uint32_t x = NewCell();
        g_scriptMemory.Store<int32_t>(ScriptAddr{x}, 5);
        CExpression* node = f.resolve(nullptr, new CCellNode<Kind::Int>(TYPE_INT, x));
        // Were a step taken for a constant, folding would run it once and drop it from the tree.
        EXPECT_FALSE(node->IsConstant());
        EXPECT_EQ(node->EvaluateInt(), f.answer) << ClassOf(node);
        EXPECT_EQ(g_scriptMemory.Load<int32_t>(ScriptAddr{x}), f.stored) << ClassOf(node);
    }
}

TEST_F(UnaryOperatorTest, StepsWrapAndStrideByElement) {
    const uint32_t c = NewCell();
    // The step is stored back as a signed char: 127 + 1 wraps to -128, and stepping down from
    // there wraps back to 127.
    g_scriptMemory.Store<int8_t>(ScriptAddr{c}, 127);
    CreatePreIncrementOperator(nullptr, new CCellNode<Kind::Char>(TYPE_CHAR, c))->Execute();
    EXPECT_EQ(g_scriptMemory.Load<int8_t>(ScriptAddr{c}), -128);
    CreatePostDecrementOperator(nullptr, new CCellNode<Kind::Char>(TYPE_CHAR, c))->Execute();
    EXPECT_EQ(g_scriptMemory.Load<int8_t>(ScriptAddr{c}), 127);

    const uint32_t f = NewCell();
    g_scriptMemory.Store<float>(ScriptAddr{f}, 1.5f);
    CreatePostIncrementOperator(nullptr, new CCellNode<Kind::Float>(TYPE_FLOAT, f))->Execute();
    EXPECT_EQ(g_scriptMemory.Load<float>(ScriptAddr{f}), 2.5f);

    // The stride is the size of the pointee: 8 for double and string, and 4 for a pointer to a
    // pointer. A void* steps by 4 as well, although void has no size of its own.
    const struct {
        TypeCode type;
        uint32_t stride;
    } pointers[] = {{kCharPtr, 1},   {kIntPtr, 4},  {kFloatPtr, 4},   {kDoublePtr, 8},
                    {kStringPtr, 8}, {kVoidPtr, 4}, {kIntPtr + 1, 4}, {kVoidPtr + 2, 4}};
    for (const auto& p : pointers) {
        const uint32_t cell = NewCell();
        g_scriptMemory.Store<uint32_t>(ScriptAddr{cell}, 0x20000);
        CExpression* node =
            CreatePostIncrementOperator(nullptr, new CCellNode<Kind::Pointer>(p.type, cell));
        // The postfix form answers the old address; the stride shows in the cell.
        EXPECT_EQ(node->EvaluateInt(), 0x20000) << GetTypeName(p.type).text;
        EXPECT_EQ(g_scriptMemory.Load<uint32_t>(ScriptAddr{cell}), 0x20000 + p.stride)
            << GetTypeName(p.type).text;
        // Stepping back below 0 wraps at 32 bits.
        g_scriptMemory.Store<uint32_t>(ScriptAddr{cell}, 0);
        CreatePreDecrementOperator(nullptr, new CCellNode<Kind::Pointer>(p.type, cell))->Execute();
        // The expected value is computed unsigned, so it wraps the same way: a stride of 8 gives
        // 0xFFFFFFF8.
        EXPECT_EQ(g_scriptMemory.Load<uint32_t>(ScriptAddr{cell}), 0u - p.stride);
    }
}

TEST_F(UnaryOperatorTest, AStepOfAStepStepsTwice) {
    const uint32_t x = NewCell();
    g_scriptMemory.Store<int32_t>(ScriptAddr{x}, 5);
    // The inner step serves as an lvalue for the same cell. It runs first and leaves 6 in x; the
    // outer one then reads 6 as its answer and stores 7.
    CExpression* twice = CreatePostIncrementOperator(
        nullptr, CreatePostIncrementOperator(nullptr, new CCellNode<Kind::Int>(TYPE_INT, x)));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->EvaluateInt(), 6);  // the value after the first step
    EXPECT_EQ(g_scriptMemory.Load<int32_t>(ScriptAddr{x}), 7);
}

TEST_F(UnaryOperatorTest, UntypedStepNodesOptimiseThroughTheirResolvers) {
    const uint32_t x = NewCell();
    g_scriptMemory.Store<int32_t>(ScriptAddr{x}, 1);
    EXPECT_EQ(IntOf(NewPreIncrementOperator(nullptr, new CCellNode<Kind::Int>(TYPE_INT, x))), 2);
    // A constant has no address, so the resolver refuses while the untyped node is being
    // optimised, and the null is passed on to the caller.
    EXPECT_EQ(NewPostIncrementOperator(nullptr, new CIntConstant(TYPE_INT, nullptr, 5))->Optimize(),
              nullptr);
    // The one message belongs to the refused step, so the accepted one before it was silent.
    EXPECT_EQ(MessageTexts(log),
              std::vector<std::string>{"Error2009: '++': 左辺値がありません。\n"});
}

}  // namespace

namespace {

TEST_F(UnaryOperatorTest, DumpNamesTheOperatorAndTheOperand) {
    CExpression* node = CreateNegateOperator(nullptr, Operand(TYPE_INT));
    // Dumping writes to the standard output, so the capture must start before Dump and be read
    // after it.
    testing::internal::CaptureStdout();
    CExpression::Dump(node, 0);
    // Each node is put on a line of its own after its type, and the operand is indented by two
    // spaces below its operator.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(int) CMonomialOperator( - )\n  (int) CTestLeaf\n");
}

}  // namespace
