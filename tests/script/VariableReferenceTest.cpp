// Variable references: which declaration a name binds to, the typed classes and the
// hashed lookups that keep chain order.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "CompilerFixture.h"
#include "script/compiler/ExpressionParser.h"
#include "script/compiler/VariableReference.h"
#include "script/nodes/ConstantExpression.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/ScriptFunction.h"

namespace {

// Checks how a name in a script is bound to a declaration and turned into a typed reference. The
// tests declare variables in scopes, file statics or module globals, then call
// NewVariableReference, which tries to bind at once. Optimize is the later check: it looks again
// if nothing was bound and returns the typed object. Lookups depend on g_currentFunction,
// g_currentBlock and g_currentSource, so the order in which a test declares, switches these and
// makes references is part of what it tests.
class VariableReferenceTest : public CompilerTest {
protected:
    CScriptFunction* function = nullptr;

    void SetUp() override {
        CompilerTest::SetUp();
        SetText("text");
        function = new CScriptFunction(CString("f"), TYPE_VOID, nullptr, nullptr);
        // NewVariableReference takes no function argument, so the parameters a test declares are
        // reached through this global.
        g_currentFunction = function;
    }
    void TearDown() override {
        // A block or function left set here would change what names bind to in the next test.
        g_currentBlock = nullptr;
        g_currentFunction = nullptr;
        CompilerTest::TearDown();
    }

    // Builds the variable without declaring it. The caller passes it to a scope, the module or the
    // source, with a kind that matches that place.
    CVariable* Var(const char* name, TypeCode type = TYPE_INT, VariableKind kind = VK_AUTO,
                   StorageClass sc = SC_NONE, CExpression* size = nullptr) {
        return new CVariable(CString(name), type, text.c_str(), kind, sc, size);
    }
    CVariable* Global(const char* name, TypeCode type = TYPE_INT) {
        return module->AddVariable(Var(name, type, VK_GLOBAL));
    }
    // The variable an untyped reference made now binds to.
    CVariable* Bound(const char* name) {
        // Before Optimize the reference is the Kind::Int class with type TYPE_VOID, whatever the
        // variable's own type, so this one cast serves all callers.
        auto* ref = dynamic_cast<CVariableReference<Kind::Int>*>(
            NewVariableReference(text.c_str(), CString(name)));
        EXPECT_NE(ref, nullptr);
        EXPECT_EQ(ref->type, TYPE_VOID);
        return ref->variable;
    }
};

TEST_F(VariableReferenceTest, ParseTimeLookupTakesTheInnermostDeclaration) {
    CVariable* global = Global("x");
    CVariable* parameter = function->parameterScope->Declare(Var("p"));
    CVariable* fileStatic = source->AddFileStatic(Var("s", TYPE_INT, VK_FILE_STATIC));
    EXPECT_EQ(Bound("x"), global) << "no block: file statics, then globals";

    auto* outer = new CBlockStatement(nullptr, nullptr);
    g_currentBlock = outer;
    CVariable* outerX = outer->autoScope->Declare(Var("x"));
    // The name y is declared twice in this block, once static and once automatic. The table below
    // expects the static one.
    CVariable* outerStatic = outer->staticScope->Declare(Var("y", TYPE_INT, VK_STATIC_LOCAL));
    outer->autoScope->Declare(Var("y"));
    // The second argument is the enclosing block, which lets a lookup from inner go on to outer
    // and find y there.
    auto* inner = new CBlockStatement(nullptr, outer);
    g_currentBlock = inner;
    CVariable* innerX = inner->autoScope->Declare(Var("x"));

    const struct {
        const char* name;
        CVariable* expected;
    } cases[] = {
        {"x", innerX},     {"y", outerStatic},   {"p", parameter},
        {"s", fileStatic}, {"nothing", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(Bound(c.name), c.expected) << c.name;
    // With outer current again, x must bind to the outer declaration even though inner's x still
    // exists.
    g_currentBlock = outer;
    EXPECT_EQ(Bound("x"), outerX);
    // Parameters and automatic variables of nested blocks share one numbering: p is 0, outer x 1,
    // outer y 2, inner x 3. The static y takes no number in it.
    EXPECT_EQ(innerX->storageIndex, 3) << "parameter, outer x, outer y, inner x";
}

TEST_F(VariableReferenceTest, GlobalsOfOtherSourcesBindInTheCheck) {
    CScriptSource other(CString("other.ks"));
    // The global is added while another source is current, then the fixture's source is restored
    // before the reference is made.
    g_currentSource = &other;
    CVariable* elsewhere = Global("g");
    g_currentSource = source.get();

    CExpression* ref = NewVariableReference(text.c_str(), CString("g"));
    // The global exists already, but at parse time one that belongs to another source stays
    // unbound.
    EXPECT_EQ(static_cast<CVariableReference<Kind::Int>*>(ref)->variable, nullptr);
    EXPECT_TRUE(ref->IsLValue()) << "an unbound name counts as an lvalue";
    CExpression* typed = ref->Optimize();
    auto* bound = dynamic_cast<CVariableReference<Kind::Int>*>(typed);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->variable, elsewhere);
    EXPECT_EQ(bound->type, TYPE_INT);
    EXPECT_TRUE(Records().empty());
}

TEST_F(VariableReferenceTest, FileStaticAboveItsDeclarationIsUndefined) {
    // The reference is made before the declaration. Optimize's second lookup finds globals but not
    // file statics, so it returns null and records one error.
    CExpression* ref = NewVariableReference(text.c_str(), CString("s"));
    source->AddFileStatic(Var("s", TYPE_INT, VK_FILE_STATIC));
    EXPECT_EQ(ref->Optimize(), nullptr);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    // The message is compared byte by byte. The literal is split before the final B because B is a
    // hex digit and would otherwise be read as part of the \x81 escape.
    EXPECT_EQ(records[0].text,
              "Error1002: 's': \x92\xE8\x8B`\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xC8\x82\xA2\x8E"
              "\xAF\x95\xCA\x8Eq\x82\xC5\x82\xB7\x81"
              "B\n");
}

TEST_F(VariableReferenceTest, ConstIsConstantAtParseTime) {
    Global("N");
    CVariable* n = module->AddVariable(Var("M", TYPE_INT, VK_GLOBAL, SC_CONST));
    EXPECT_EQ(Bound("M"), n);
    CExpression* ref = NewVariableReference(text.c_str(), CString("M"));
    // Constness already shows on the unoptimised reference. N differs from M only in lacking
    // SC_CONST.
    EXPECT_TRUE(ref->IsConstant());
    EXPECT_FALSE(ref->IsLValue());
    EXPECT_FALSE(NewVariableReference(text.c_str(), CString("N"))->IsConstant());
}

TEST_F(VariableReferenceTest, TypedClassesByDeclaration) {
    // An array's reference type is one pointer level above its element type: s holds TYPE_CHAR + 1
    // elements, so its reference is TYPE_CHAR + 2. Scalars keep their declared type.
    const struct {
        const char* name;
        TypeCode type;
        int count;  // as the declaration's check sets it; 0 for a scalar
        TypeCode refType;
        const char* dump;
        bool lvalue;
    } cases[] = {
        {"c", TYPE_CHAR, 0, TYPE_CHAR, "CVariableReference( c )\n", true},
        {"count", TYPE_INT, 0, TYPE_INT, "CVariableReference( count )\n", true},
        {"f", TYPE_FLOAT, 0, TYPE_FLOAT, "CVariableReference( f )\n", true},
        {"d", TYPE_DOUBLE, 0, TYPE_DOUBLE, "CVariableReference( d )\n", true},
        {"t", TYPE_STRING, 0, TYPE_STRING, "CVariableReference( t )\n", true},
        {"pp", TYPE_INT + 2, 0, TYPE_INT + 2, "CVariableReference( pp )\n", true},
        {"a", TYPE_INT, 4, TYPE_INT + 1, "CArrayReference( a )\n", false},
        {"s", TYPE_CHAR + 1, 2, TYPE_CHAR + 2, "CArrayReference( s )\n", false},
        {"ds", TYPE_DOUBLE, 3, TYPE_DOUBLE + 1, "CArrayReference( ds )\n", false},
        {"ts", TYPE_STRING, 5, TYPE_STRING + 1, "CArrayReference( ts )\n", false},
    };
    for (const auto& c : cases) {
        CExpression* size = c.count ? new CIntConstant(TYPE_INT, nullptr, c.count) : nullptr;
        CVariable* v = module->AddVariable(Var(c.name, c.type, VK_GLOBAL, SC_NONE, size));
        // A new array starts with an element count of 1, whatever its size expression says; a
        // scalar has 0.
        EXPECT_EQ(v->elementCount, c.count ? 1 : 0) << c.name;
        // The declaration's check does not run here, so the real count is stored by hand before
        // Optimize, and GetArraySize must report it.
        v->elementCount = c.count;
        CExpression* typed = NewVariableReference(text.c_str(), CString(c.name))->Optimize();
        ASSERT_NE(typed, nullptr) << c.name;
        EXPECT_EQ(typed->type, c.refType) << c.name;
        EXPECT_EQ(typed->GetArraySize(), c.count) << c.name;
        EXPECT_EQ(typed->IsLValue(), c.lvalue) << c.name;
        EXPECT_FALSE(typed->IsConstant()) << c.name;
        testing::internal::CaptureStdout();
        typed->DumpSelf(0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.dump) << c.name;

        // The class is noted before the second Optimize, since a scalar's typed must not be
        // touched afterwards. The type_info itself outlives the object.
        const std::type_info& typedClass = typeid(*typed);
        CExpression* again = typed->Optimize();  // consumes a scalar reference
        if (c.count != 0) {
            EXPECT_EQ(again, typed) << "an array reference optimises to itself";
        } else {
            ASSERT_NE(again, nullptr) << c.name;
            EXPECT_EQ(typeid(*again), typedClass) << c.name;
            EXPECT_EQ(again->type, c.refType) << c.name;
            EXPECT_EQ(again->GetAddress(), 0u) << "no cell laid out";
        }
    }
    auto* array = dynamic_cast<CArrayReference<Kind::PointerPointer>*>(
        NewVariableReference(text.c_str(), CString("s"))->Optimize());
    EXPECT_NE(array, nullptr) << "an array of pointers is the pointer-to-pointer kind";
}

TEST_F(VariableReferenceTest, ReferencesReadTheirCells) {
    CVariable* g = Global("g");
    CVariable* local = function->parameterScope->Declare(Var("l", TYPE_DOUBLE));
    ScriptAddr block = g_scriptMemory.Allocate(16, BlockTag::STATIC);
    // A global's cell is an absolute offset, while a local's is added to g_frameBase. The 16 bytes
    // hold the int at 0 and the double at 8.
    g->cell = ToOffset(block);
    local->cell = 8;  // offset in a frame that starts at `block`
    g_scriptMemory.StoreUnchecked<int32_t>(block, -7);
    g_scriptMemory.StoreUnchecked<double>(ScriptAddr{ToOffset(block) + 8}, 2.5);
    g_frameBase = ToOffset(block);
    g_currentBlock = new CBlockStatement(nullptr, nullptr);  // parameters are seen in a body

    CExpression* gRef = NewVariableReference(text.c_str(), CString("g"))->Optimize();
    auto* lRef = dynamic_cast<CVariableReference<Kind::Double>*>(
        NewVariableReference(text.c_str(), CString("l"))->Optimize());
    ASSERT_NE(lRef, nullptr);
    EXPECT_EQ(gRef->EvaluateInt(), -7);
    EXPECT_EQ(gRef->GetAddress(), ToOffset(block));
    EXPECT_EQ(lRef->Evaluate(), 2.5);
    EXPECT_EQ(lRef->GetAddress(), ToOffset(block) + 8);
    // The frame base is reset before the block is freed, so it does not go on pointing into
    // released memory.
    g_frameBase = 0;
    g_scriptMemory.Free(block, BlockTag::STATIC);
}

TEST_F(VariableReferenceTest, HashedLookupsKeepChainOrder) {
    CVariable* first = function->parameterScope->Declare(Var("a"));
    function->parameterScope->Declare(Var("a"));
    // A null block still reaches the parameter scope, and of two parameters with the same name the
    // first declared is found.
    EXPECT_EQ(CBlockStatement::FindVariable(nullptr, CString("a")), first);

    auto* builtin = new CScriptFunction(CString("Wait"), TYPE_VOID, nullptr, nullptr);
    g_systemFunctions.Append(builtin);
    auto* own =
        module->AddFunction(new CScriptFunction(CString("Wait"), TYPE_INT, nullptr, nullptr));
    // The module's own function is found even though a built-in of the same name was registered
    // first.
    EXPECT_EQ(module->FindFunction(CString("Wait")), own);
    EXPECT_EQ(module->FindFunction(CString("wait")), nullptr) << "names keep their case";
    g_systemFunctions.Delete();
    EXPECT_EQ(module->FindFunction(CString("Wait")), own);

    auto* map =
        module->AddMapFunction(new CScriptFunction(CString("M"), TYPE_VOID, nullptr, nullptr));
    // Map functions and a source's static functions have their own lookups, and FindFunction sees
    // neither.
    EXPECT_EQ(module->FindMapFunction(CString("M")), map);
    EXPECT_EQ(module->FindFunction(CString("M")), nullptr);
    auto* hidden =
        source->AddStaticFunction(new CScriptFunction(CString("h"), TYPE_VOID, nullptr, nullptr));
    EXPECT_EQ(source->FindStaticFunction(CString("h")), hidden);
    EXPECT_EQ(module->FindFunction(CString("h")), nullptr);
}

TEST_F(VariableReferenceTest, ScopeRefusesToGrowBehindALaterScope) {
    // Both scopes draw their indexes from this one list: x gets 0 and y gets 1.
    CVariableList list;
    auto* a = new CScope(list);
    a->Declare(Var("x"));
    auto* b = new CScope(list);
    EXPECT_EQ(b->Declare(Var("y"))->storageIndex, 1);
    // Once b has added y, a third variable in a would get index 2 and split a's run of indexes.
    // Declare returns null, leaves the count at 2 and records an error.
    EXPECT_EQ(a->Declare(Var("z")), nullptr);
    EXPECT_EQ(list.count, 2);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, "Error0003");
}

}  // namespace
