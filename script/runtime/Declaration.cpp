// Named declarations, the chains that hold them and the hashed lookup beside each chain.
#include "script/runtime/Declaration.h"

#include "script/runtime/ScriptSource.h"

CDeclaration::CDeclaration(const CString& name, const char* position)
    : position(position), name(name), source(g_currentSource) {}

CDeclaration::~CDeclaration() {
    CDeclaration* behind = next;
    next = nullptr;
    while (behind != nullptr && IsLiveScriptObject(behind)) {
        CDeclaration* after = behind->next;
        behind->next = nullptr;
        delete behind;
        behind = after;
    }
}

CDeclaration* CDeclaration::FindByName(CDeclaration* head, const CString& name) {
    for (CDeclaration* d = head; d != nullptr; d = d->next) {
        if (d->name == name) return d;
    }
    return nullptr;
}

void CNameIndex::Insert(CDeclaration* declaration) {
    m_first.emplace(std::string(declaration->name.text, declaration->name.length), declaration);
}

CDeclaration* CNameIndex::Find(const char* name, size_t length) const {
    auto found = m_first.find(std::string(name, length));
    return found == m_first.end() ? nullptr : found->second;
}

CDeclaration* CDeclarationChain::Append(CDeclaration* declaration) {
    *end = declaration;
    end = &declaration->next;
    ++count;
    m_index.Insert(declaration);
    return declaration;
}

void CDeclarationChain::Delete() {
    if (head != nullptr && IsLiveScriptObject(head)) delete head;
    head = nullptr;
    end = &head;
    count = 0;
    m_index.Clear();
}
