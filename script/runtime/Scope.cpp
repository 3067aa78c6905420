// A scope of declarations over a chain that several scopes share, with its own lookup.
#include "script/runtime/Scope.h"

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/runtime/Variable.h"

// Appends declarations to a chain shared by several scopes, while each scope indexes only its own
// names and numbers from the count found at its opening.
CScope::CScope(CVariableList& list)
    : ownerCount(&list.count), baseIndex(list.count), firstLink(list.end), m_list(&list) {}

CVariable* CScope::Declare(CVariable* variable) {
    if (last != nullptr && last->next != nullptr) {
        ReportCompileError(nullptr, kErrorScopeEnd);
        return nullptr;
    }
    ++*ownerCount;
    // Numbering follows this scope's own last declaration: opened at count 3, it hands out 3, then
    // 4.
    variable->storageIndex = last == nullptr ? baseIndex : last->storageIndex + 1;
    *m_list->end = variable;
    m_list->end = &variable->next;
    last = variable;
    m_index.Insert(variable);
    return variable;
}

CVariable* CScope::Find(const CString& name) const {
    return static_cast<CVariable*>(m_index.Find(name));
}
