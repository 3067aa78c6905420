// Built-in declarations: parameters, counts, the shared name space and their release.
#include <gtest/gtest.h>

#include "ModuleFixture.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/Variable.h"

namespace {

using SystemFunctionsTest = ModuleTest;

TEST_F(SystemFunctionsTest, ParametersAreNamedAndCounted) {
    // The chain's count is held against the size of the stub table, so a stub that failed to
    // register shows here.
    EXPECT_EQ(g_systemFunctions.count, static_cast<int>(kStubBuiltIns.size()));
    auto* three = static_cast<CScriptFunction*>(g_systemFunctions.Find(CString("SetWindowPos")));
    ASSERT_NE(three, nullptr);
    // Parameters are kept as the function's first locals, and a built-in has no body to add more,
    // so both counts are 3.
    EXPECT_EQ(three->parameterCount, 3);
    EXPECT_EQ(three->locals.count, 3);
    EXPECT_EQ(three->returnType, TYPE_VOID);
    // A built-in has a handler and no body, source or position; a script function found by name
    // has no handler, as the next test checks.
    EXPECT_NE(three->handler, nullptr);
    EXPECT_EQ(three->body, nullptr);
    EXPECT_EQ(three->source, nullptr);
    EXPECT_EQ(three->position, nullptr);
    int index = 0;
    for (CDeclaration* d = three->locals.head; d != nullptr; d = d->next, ++index) {
        auto* v = static_cast<CVariable*>(d);
        char expected[16];  // room for any int
        std::snprintf(expected, sizeof expected, "arg%02d", index);
        EXPECT_STREQ(v->name.text, expected);
        EXPECT_EQ(v->storageIndex, index);
        EXPECT_EQ(v->type, TYPE_INT);
        EXPECT_EQ(v->kind, VK_AUTO);
        EXPECT_EQ(v->storageClass, SC_NONE);
        EXPECT_EQ(v->initialiserCount, 0);
    }
    // The walk itself must meet three nodes, so a wrong link cannot hide behind a correct count
    // field.
    EXPECT_EQ(index, 3);
    auto* none = static_cast<CScriptFunction*>(g_systemFunctions.Find(CString("Message")));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->parameterCount, 0);
    EXPECT_EQ(none->locals.head, nullptr);
    // Registration order is chain order.
    EXPECT_STREQ(g_systemFunctions.head->name.text, "Wait");
}

TEST_F(SystemFunctionsTest, BuiltInNamesAreTakenExceptByStaticFunctions) {
    CompileText("int Wait;\nstatic void Wait(void) { }\nint FindChara() { }");
    EXPECT_EQ(Codes(), "Error1008@1 Error1008@3");
    EXPECT_EQ(module->FindVariable(CString("Wait")), nullptr);
    CScriptFunction* own = g_currentSource->FindStaticFunction(CString("Wait"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->handler, nullptr);
    // Module lookups still reach the built-in.
    EXPECT_EQ(module->FindFunction(CString("Wait")), g_systemFunctions.Find(CString("Wait")));
}

// FreeSystemFunctions leaves g_systemObjects empty and selected; the fixture's teardown
// checks the same after every test.
TEST_F(SystemFunctionsTest, FreeLeavesTheSystemRegistryEmptyAndSelected) {
    // Declaring needs g_systemObjects selected. Going back to g_scriptObjects afterwards means the
    // selection checked below was made by FreeSystemFunctions.
    SetObjectRegistry(&g_systemObjects);
    AddSystemFunction("Extra", TYPE_INT, nullptr);
    AddSystemParam(TYPE_STRING);
    EndSystemFunction();
    SetObjectRegistry(&g_scriptObjects);
    EXPECT_NE(g_systemObjects, nullptr);
    FreeSystemFunctions();
    EXPECT_EQ(g_systemObjects, nullptr);
    EXPECT_EQ(g_objectRegistry, &g_systemObjects);
    EXPECT_EQ(g_systemFunctions.head, nullptr);
    EXPECT_EQ(g_systemFunctions.count, 0);
    EXPECT_EQ(g_systemFunctions.Find(CString("Wait")), nullptr);
    // Undoes the selection FreeSystemFunctions left behind.
    SetObjectRegistry(&g_scriptObjects);
}

}  // namespace
