// Script and system functions: return type, locals with the parameters first, body, labels.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/nodes/Expression.h"
#include "script/runtime/Declaration.h"
#include "script/runtime/Scope.h"
#include "script/runtime/StatementItem.h"

class CBlockStatement;
class CFlatForm;
class CNamedLabelStatement;

// The function whose header or body is being parsed or checked.
extern class CScriptFunction* g_currentFunction;

// Where one activation's cells lie in its frame, worked out once before the first call:
// each local's cell 8-aligned and followed by a poisoned 8-byte gap, in local-list order
// (parameters first); a const local has none.
struct CFrameLayout {
    bool done = false;
    uint32_t size = 0;                // bytes of one frame, gaps included
    std::vector<uint32_t> offsets;    // per local, from the frame base (0 for a const)
    std::vector<uint32_t> cellSizes;  // per local, 0 for a const
    std::vector<int> stringLocals;    // the locals whose cells hold strings
    std::vector<const CVariable*> stringVariables;  // those locals, in the same order
    // The shadow of a pushed frame, one byte per granule: the cells addressable, the gaps
    // poisoned. A push lays it in one step.
    std::vector<uint8_t> shadow;
    // For a frame of at most eight granules: that shadow padded with poison, as one word.
    bool small = false;
    uint64_t smallShadow = 0;
    // Small and without string cells: a push lays it and a pop poisons it in a few words.
    bool plain = false;
};

class CScriptFunction : public CDeclaration {
public:
    using Handler = void (*)();

    TypeCode returnType;
    CVariableList locals;  // parameters first, then the autos of every block; count = locals
    int parameterCount = 0;
    CScope* parameterScope;           // over `locals`; the parameters are declared in it
    CBlockStatement* body = nullptr;  // null for a system function, a header without a body
                                      // and a body whose parse was abandoned
    CStatementChain labels;           // the named labels in definition order, not owned
    Handler handler;                  // set for a system function only
    // Set only by a CheckBody that succeeded. A script function without it never runs:
    // its tree may hold raw nodes and unlinked statements.
    bool runnable = false;
    CFrameLayout frame;  // laid out by the call frames on first use
    // The body's flat form, made at the first call that may run it (FlatForm.h); owned.
    CFlatForm* flat = nullptr;

    CScriptFunction(const CString& name, TypeCode returnType, const char* position,
                    Handler handler);
    ~CScriptFunction() override;

    // The parameter of that name (the first one when two share it), or null.
    CVariable* FindParameter(const CString& name) const { return parameterScope->Find(name); }

    // Enters the label in the label list and answers it; null after Error1001 at `position`
    // when the function has a label of that name already.
    CNamedLabelStatement* DefineLabel(CNamedLabelStatement* label, const char* position);
    // The label of that name (letter case counts), or null.
    CNamedLabelStatement* FindLabel(const CString& name) const;

    // Makes the function and its source current and checks the body, linked to nothing.
    // False for a function without a body. Only a true answer marks the function runnable.
    bool CheckBody();

private:
    std::unordered_map<std::string, CNamedLabelStatement*> m_labelIndex;
};
