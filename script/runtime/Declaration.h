// Named declarations, the chains that hold them and the hashed lookup beside each chain.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "script/runtime/ScriptObject.h"

class CScriptSource;

// A variable or function declaration: a link of its chain and a live script object.
class CDeclaration : public CScriptObject {
public:
    CDeclaration* next = nullptr;  // the declaration behind this one in its chain
    const char* position;          // the name in the source text; null for built-ins
    CString name;
    CScriptSource* source;  // the source being compiled when the declaration was made

    CDeclaration(const CString& name, const char* position);
    // Deletes the declarations behind this one while they are live, in a loop, so that a
    // long chain never becomes stack depth.
    ~CDeclaration() override;

    // The first declaration of a chain with that name, compared byte for byte.
    static CDeclaration* FindByName(CDeclaration* head, const CString& name);
};

// Name to the first declaration of that name. Entered only when the name is absent, so a
// lookup answers the first match in chain order, as a walk of the chain would. The keys are
// the declarations' own names: an indexed declaration lives, unrenamed, until Clear.
class CNameIndex {
public:
    void Insert(CDeclaration* declaration);
    CDeclaration* Find(const char* name, size_t length) const;
    CDeclaration* Find(const CString& name) const { return Find(name.text, name.length); }
    void Clear();

private:
    // Most scopes hold a handful of names: those are compared in place, and a table is
    // made only for more.
    static constexpr size_t kInPlace = 4;
    struct Slot {
        size_t hash;
        CDeclaration* declaration;  // null for a free slot
    };

    CDeclaration* m_inPlace[kInPlace] = {};
    size_t m_count = 0;
    std::vector<Slot> m_slots;  // open addressing, at most half full; empty while in place

    CDeclaration* Find(const char* name, size_t length, size_t hash) const;
    void Place(size_t hash, CDeclaration* declaration);
};

// A chain of declarations owned by one holder (the module's globals, a source's file
// statics, ...), with its count, its end and its index.
class CDeclarationChain {
public:
    CDeclaration* head = nullptr;
    CDeclaration** end = &head;  // the link at which the next declaration is appended
    int count = 0;

    CDeclarationChain() = default;
    CDeclarationChain(const CDeclarationChain&) = delete;
    CDeclarationChain& operator=(const CDeclarationChain&) = delete;

    // Appends, counts and indexes the declaration; answers it.
    CDeclaration* Append(CDeclaration* declaration);
    CDeclaration* Find(const CString& name) const { return m_index.Find(name); }
    // Deletes the chain when its first declaration is still live, and forgets it.
    void Delete();

private:
    CNameIndex m_index;
};
