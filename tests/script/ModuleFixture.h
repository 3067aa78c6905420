// Test support for whole sources: stub built-ins, a module whose sources hold in-memory
// texts, compiling as the module's loader does, and teardown through both registries.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompilerFixture.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptSource.h"

class CStatement;

// One stub built-in: a name, a return type and the parameter types; the handler does
// nothing.
struct StubBuiltIn {
    const char* name;
    TypeCode returnType;
    std::vector<TypeCode> parameters;
};

// The stubs every module test starts with: Wait(int), Message() int, SetWindowPos(int,
// int, int), GetName() string, FindChara(string) void *.
extern const std::vector<StubBuiltIn> kStubBuiltIns;

// SetUp declares the stubs into g_systemObjects, selects g_scriptObjects, opens a
// captured log and makes a module with a root folder "S". TearDown deletes the module
// (with the tree), then every compiled object through the registry, then the built-ins
// through FreeSystemFunctions, and expects both registries empty: every test also runs
// the bulk deletion.
class ModuleTest : public ::testing::Test {
protected:
    CCapturedLog log;
    CScript* module = nullptr;

    void SetUp() override;
    void TearDown() override;

    // The built-ins declared by SetUp; a test class may declare more or others.
    virtual std::vector<StubBuiltIn> BuiltIns() const { return kStubBuiltIns; }

    // Starts again with an empty log and a new module, the old one deleted as at teardown
    // (the built-ins stay).
    void Reset();

    // A source named `name` holding `text`, appended to `folder` (the root by default).
    CScriptSource* AddSource(const std::string& text, const char* name = "test.ks",
                             CScriptFolder* folder = nullptr);
    // Parses the source's text as the loader compiles it.
    void Compile(CScriptSource* source) { source->ParseText(); }
    // AddSource and Compile in one.
    CScriptSource* CompileText(const std::string& text, const char* name = "test.ks");

    std::vector<CompileRecord> Records() const { return log.Records(); }
    // The records as "Code@line" items joined by blanks: "Error1035@1 Error1036@2".
    std::string Codes() const;
    // The function of that name among the module's functions, map functions and the
    // current source's static functions; null when none.
    CScriptFunction* Function(const char* name, CScriptSource* source = nullptr) const;
};

// A statement tree as an S-expression: (block ...), expressions as ToSExpression, ";" for
// an empty statement, (if c t e), (switch c body), (while c body), (do body c),
// (for init cond step body) with "_" for an absent part, (case v s), (default s),
// (label name s), (goto name), (continue), (break), (return e) and (return).
std::string StatementSExpression(CStatement* statement);
