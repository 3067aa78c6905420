// A scope of declarations over a chain that several scopes share, with its own lookup.
#pragma once

#include "script/runtime/Declaration.h"

class CVariable;

// The locals of a function, the static locals of a source: one chain that the scopes of
// every block append to in turn, and the count that numbers them.
struct CVariableList {
    CDeclaration* head = nullptr;
    CDeclaration** end = &head;
    int count = 0;
};

class CScope : public CScriptObject {
public:
    int* ownerCount;           // the owner's count of declarations
    int baseIndex;             // storage index of the scope's first declaration
    CDeclaration** firstLink;  // the link at which the scope's first declaration hangs
    CVariable* last = nullptr;

    // Opens the scope at the current end of `list`.
    explicit CScope(CVariableList& list);

    // Appends the variable to the shared chain and numbers it; answers it. Null after
    // Error0003 when a later scope has appended behind this one's last declaration.
    CVariable* Declare(CVariable* variable);
    // The scope's first declaration of that name, or null.
    CVariable* Find(const CString& name) const;
    bool IsEmpty() const { return last == nullptr; }
    // CVariable::Check of each declaration in order; false at the first failure.
    bool Check();
    // CVariable::Init (false) of each declaration in order: a block's entry.
    void Init();

private:
    CVariableList* m_list;
    CNameIndex m_index;
};
