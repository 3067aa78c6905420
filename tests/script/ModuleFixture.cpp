// Test support for whole sources: stub built-ins, a module whose sources hold in-memory
// texts, compiling as the module's loader does, and teardown through both registries.
#include "ModuleFixture.h"

#include "GeneratedModule.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/ExpressionStatement.h"
#include "script/runtime/JumpStatement.h"
#include "script/runtime/LabelStatement.h"
#include "script/runtime/LoopStatement.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/SelectionStatement.h"

// Sets up the global state the script compiler works on, feeds it texts and turns the results into
// strings a test can compare. Set-up fills the built-in registry before it selects the script
// registry, and teardown empties the two in the opposite order. In between, sources are added to
// the module's folder tree and parsed, with errors read back from the captured log and functions
// looked up in the module's tables. Statement trees are printed by a recursive walk over the node
// classes.
const std::vector<StubBuiltIn> kStubBuiltIns = {
    {"Wait", TYPE_VOID, {TYPE_INT}},
    {"Message", TYPE_INT, {}},
    {"SetWindowPos", TYPE_VOID, {TYPE_INT, TYPE_INT, TYPE_INT}},
    {"GetName", TYPE_STRING, {}},
    {"FindChara", TYPE_VOID + 1, {TYPE_STRING}},
};

namespace {

void StubHandler() {}

}  // namespace

void ModuleTest::SetUp() {
    // The built-ins go into a registry of their own, so that deleting a module's compiled objects
    // leaves them in place.
    SetObjectRegistry(&g_systemObjects);
    for (const StubBuiltIn& b : BuiltIns()) {
        AddSystemFunction(b.name, b.returnType, StubHandler);
        // AddSystemParam names no function: it adds to the one just opened, in list order, until
        // EndSystemFunction closes it.
        for (TypeCode t : b.parameters) AddSystemParam(t);
        EndSystemFunction();
    }
    SetObjectRegistry(&g_scriptObjects);
    g_compileLog = &log;
    module = new CScript;
    module->root = new CScriptFolder(nullptr, "S");
    g_compilingScript = module;
}

void ModuleTest::TearDown() {
    DeleteCompiledModule(module);
    module = nullptr;
    EXPECT_EQ(g_scriptObjects, nullptr);
    FreeSystemFunctions();
    EXPECT_EQ(g_systemObjects, nullptr);
    EXPECT_EQ(g_objectRegistry, &g_systemObjects);
    EXPECT_EQ(g_systemFunctions.count, 0);
    // FreeSystemFunctions leaves the built-in registry selected, as checked above, so the script
    // registry is chosen again for whatever runs next.
    SetObjectRegistry(&g_scriptObjects);
}

void ModuleTest::Reset() {
    // These may still point into the module about to be deleted, so they are cleared before it
    // goes.
    g_currentSource = nullptr;
    g_currentFunction = nullptr;
    g_currentBlock = nullptr;
    delete module;
    DeleteScriptObjects();
    // The log object itself stays, because g_compileLog still points to it.
    log.bytes.clear();
    module = new CScript;
    module->root = new CScriptFolder(nullptr, "S");
    g_compilingScript = module;
}

CScriptSource* ModuleTest::AddSource(const std::string& text, const char* name,
                                     CScriptFolder* folder) {
    CScriptSource* source = (folder != nullptr ? folder : module->root)->AddSource(name);
    source->SetText(text.data(), static_cast<int32_t>(text.size()));
    return source;
}

// The source is returned whether or not its text compiled; a test learns of errors from the log.
CScriptSource* ModuleTest::CompileText(const std::string& text, const char* name) {
    CScriptSource* source = AddSource(text, name);
    Compile(source);
    return source;
}

std::string ModuleTest::Codes() const {
    std::string codes;
    for (const CompileRecord& r : Records()) {
        if (!codes.empty()) codes += " ";
        codes += (r.code.empty() ? r.text : r.code) + "@" + std::to_string(r.line);
    }
    return codes;
}

// Module-wide tables are searched first, so a static function of the same name is not reached.
// After Reset there is no current source, and statics are then found only through an explicit
// `source`.
CScriptFunction* ModuleTest::Function(const char* name, CScriptSource* source) const {
    const CString key(name);
    if (CDeclaration* f = module->functions.Find(key)) return static_cast<CScriptFunction*>(f);
    if (CDeclaration* f = module->mapFunctions.Find(key)) return static_cast<CScriptFunction*>(f);
    if (source == nullptr) source = g_currentSource;
    if (source != nullptr) return source->FindStaticFunction(key);
    return nullptr;
}

namespace {

// The placeholder keeps the three header parts of a for in fixed positions: with all of them
// absent and an empty body, the loop reads "(for _ _ _ ;)".
std::string Part(CExpression* e) {
    return e == nullptr ? "_" : ToSExpression(e);
}

}  // namespace

// Each class is tried in turn by dynamic_cast. A missing statement gives "NULL", which stays
// distinct from the ";" of an expression statement that has no expression.
std::string StatementSExpression(CStatement* s) {
    if (s == nullptr) return "NULL";
    if (auto* b = dynamic_cast<CBlockStatement*>(s)) {
        std::string out = "(block";
        for (CStatementItem* i = b->firstItem; i != nullptr; i = i->next) {
            out.append(" ").append(StatementSExpression(i->statement));
        }
        return out + ")";
    }
    if (auto* e = dynamic_cast<CExpressionStatement*>(s)) {
        return e->expression == nullptr ? ";" : ToSExpression(e->expression);
    }
    if (auto* i = dynamic_cast<CIfStatement*>(s)) {
        std::string out =
            "(if " + ToSExpression(i->condition) + " " + StatementSExpression(i->then);
        // An absent else adds nothing, so the number of parts tells the two forms apart.
        if (i->otherwise != nullptr) out.append(" ").append(StatementSExpression(i->otherwise));
        return out + ")";
    }
    if (auto* w = dynamic_cast<CSwitchStatement*>(s)) {
        return "(switch " + ToSExpression(w->condition) + " " + StatementSExpression(w->body) + ")";
    }
    if (auto* w = dynamic_cast<CWhileStatement*>(s)) {
        return "(while " + ToSExpression(w->condition) + " " + StatementSExpression(w->body) + ")";
    }
    if (auto* d = dynamic_cast<CDoStatement*>(s)) {
        return "(do " + StatementSExpression(d->body) + " " + ToSExpression(d->condition) + ")";
    }
    if (auto* f = dynamic_cast<CForStatement*>(s)) {
        return "(for " + Part(f->initial) + " " + Part(f->condition) + " " + Part(f->step) + " " +
               StatementSExpression(f->body) + ")";
    }
    // A label holds a single statement, so labels in a row nest: (case v (case w s)).
    if (auto* c = dynamic_cast<CCaseStatement*>(s)) {
        return "(case " + ToSExpression(c->expression) + " " + StatementSExpression(c->statement) +
               ")";
    }
    if (auto* d = dynamic_cast<CDefaultStatement*>(s)) {
        return "(default " + StatementSExpression(d->statement) + ")";
    }
    if (auto* l = dynamic_cast<CNamedLabelStatement*>(s)) {
        return "(label " + std::string(l->name.text) + " " + StatementSExpression(l->statement) +
               ")";
    }
    if (auto* g = dynamic_cast<CGotoStatement*>(s)) {
        return "(goto " + std::string(g->name.text) + ")";
    }
    if (dynamic_cast<CContinueStatement*>(s) != nullptr) return "(continue)";
    if (dynamic_cast<CBreakStatement*>(s) != nullptr) return "(break)";
    if (auto* r = dynamic_cast<CReturnStatement*>(s)) {
        return r->expression == nullptr ? "(return)"
                                        : "(return " + ToSExpression(r->expression) + ")";
    }
    // A statement class not handled above shows up as "?" in the compared text instead of stopping
    // the test.
    return "?";
}
