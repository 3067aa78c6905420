// A scope of declarations over a chain that several scopes share, with its own lookup.
#include "script/runtime/Scope.h"

#include "script/compiler/CompileError.h"
#include "script/runtime/Variable.h"

namespace {

// "Error0003: ローカル変数スタック終端エラー。\n"
const char kErrorScopeEnd[] =
    "Error0003: \x83\x8D\x81[\x83J\x83\x8B\x95\xCF\x90\x94\x83X\x83^\x83"
    "b\x83N\x8FI\x92[\x83G\x83\x89\x81[\x81"
    "B\n";

}  // namespace

CScope::CScope(CVariableList& list)
    : ownerCount(&list.count), baseIndex(list.count), firstLink(list.end), m_list(&list) {}

CVariable* CScope::Declare(CVariable* variable) {
    if (last != nullptr && last->next != nullptr) {
        ReportCompileError(nullptr, kErrorScopeEnd);
        return nullptr;
    }
    ++*ownerCount;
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
