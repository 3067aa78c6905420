// The compound statement: its two scopes of locals and the lookup of names inside it.
#include "script/runtime/BlockStatement.h"

#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptSource.h"

CScriptFunction* g_currentFunction = nullptr;
CBlockStatement* g_currentBlock = nullptr;

CBlockStatement::CBlockStatement(const char* position, CBlockStatement* parent)
    : CStatement(position),
      autoScope(new CScope(g_currentFunction->locals)),
      staticScope(new CScope(g_currentSource->staticLocals)),
      parent(parent) {}

CVariable* CBlockStatement::FindVariable(const CBlockStatement* block, const CString& name) {
    for (; block != nullptr; block = block->parent) {
        if (CVariable* found = block->staticScope->Find(name)) return found;
        if (CVariable* found = block->autoScope->Find(name)) return found;
    }
    return g_currentFunction != nullptr ? g_currentFunction->FindParameter(name) : nullptr;
}

// The block's check and execution link and run its statements; they belong to the
// runtime's statement layer, which replaces these.
bool CBlockStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CBlockStatement::Execute(ExecMode) {}
