// The compound statement: its two scopes of locals, its statements and the lookup of names.
#include "script/runtime/BlockStatement.h"

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/Variable.h"

CScriptFunction* g_currentFunction = nullptr;
CBlockStatement* g_currentBlock = nullptr;

// Needs g_currentFunction and g_currentSource to be set already, since both scopes are built over
// their lists.
CBlockStatement::CBlockStatement(const char* position, CBlockStatement* parent)
    : CStatement(position),
      autoScope(new CScope(g_currentFunction->locals)),
      staticScope(new CScope(g_currentSource->staticLocals)),
      parent(parent) {}

CBlockStatement::~CBlockStatement() {
    // The items go as one chain from its head; m_lastItem points into that chain and must not
    // outlive it.
    DeleteChild(firstItem);
    m_lastItem = nullptr;
}

// The check covers both scopes, so within one block an auto and a static local cannot share a
// name.
CVariable* CBlockStatement::DeclareAuto(CVariable* variable, const char* position) {
    if (CheckRedefinition(variable, position) != nullptr) return nullptr;
    return autoScope->Declare(variable);
}

CVariable* CBlockStatement::DeclareStatic(CVariable* variable, const char* position) {
    if (CheckRedefinition(variable, position) != nullptr) return nullptr;
    return staticScope->Declare(variable);
}

CVariable* CBlockStatement::CheckRedefinition(CVariable* variable, const char* position) {
    CVariable* clash = staticScope->Find(variable->name);
    if (clash == nullptr) clash = autoScope->Find(variable->name);
    // Parameters are compared only when there is no parent block. With a parameter `x`, declaring
    // `x` in the outermost block is an error, while a nested block may declare its own.
    if (clash == nullptr && parent == nullptr && g_currentFunction != nullptr) {
        clash = g_currentFunction->FindParameter(variable->name);
    }
    if (clash != nullptr) ReportCompileError(position, kErrorRedefined, variable->name.text);
    return clash;
}

void CBlockStatement::AddStatement(CStatement* statement) {
    // Appending at m_lastItem keeps source order without walking the chain; the first item becomes
    // both head and tail.
    auto* item = new CStatementItem(statement);
    if (m_lastItem == nullptr) {
        firstItem = item;
    } else {
        m_lastItem->next = item;
    }
    m_lastItem = item;
}

CVariable* CBlockStatement::FindVariable(const CBlockStatement* block, const CString& name) {
    // The innermost declaration wins: a nested block's `x` is found before an outer block's `x`,
    // and a parameter `x` only when no block on the way out declares one.
    for (; block != nullptr; block = block->parent) {
        if (CVariable* found = block->staticScope->Find(name)) return found;
        if (CVariable* found = block->autoScope->Find(name)) return found;
    }
    return g_currentFunction != nullptr ? g_currentFunction->FindParameter(name) : nullptr;
}
