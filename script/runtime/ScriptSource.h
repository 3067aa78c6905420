// A script source: a node of the source tree with its text, line index and own declarations.
#pragma once

#include <cstdint>
#include <memory>

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/runtime/Declaration.h"
#include "script/runtime/Scope.h"
#include "script/runtime/SourceTreeNode.h"

class CScriptFunction;
class CVariable;

class CScriptSource : public CSourceTreeNode {
public:
    std::unique_ptr<CLineIndex> lineIndex;  // made when the source is compiled
    int32_t textLength = 0;
    std::unique_ptr<char[]> text;  // textLength bytes and a NUL; null until loaded
    CDeclarationChain fileStatics;
    CVariableList staticLocals;  // the static locals of every block of the source
    CDeclarationChain staticFunctions;

    CScriptSource(CSourceTreeFolder* parent, const char* name);
    CScriptSource() : CScriptSource(nullptr, "") {}
    explicit CScriptSource(const CString& name) : CScriptSource(nullptr, name.text) {}
    ~CScriptSource() override;

    CRecord* Clone() const override;
    CRecord* CreateNext(CDataFile& file) override;

    // Takes a copy of `length` bytes as the source's text, NUL-terminated.
    void SetText(const char* bytes, int32_t length);

    // Compiles the text the source holds: makes it the current source with its full name,
    // builds the line index, skips leading blanks and comments and parses the rest. Nothing
    // happens without a text. The text must stay as it is while the nodes live.
    void ParseText();

    // 1 plus the line feeds before the position; 0 while the source has no line index.
    int LineOf(const char* position) const;
    // True when `position` points into the source's text (its NUL included). Any pointer
    // may be asked about, so the addresses are compared as numbers.
    bool Holds(const char* position) const {
        if (position == nullptr || text == nullptr) return false;
        const auto at = reinterpret_cast<uintptr_t>(position);
        const auto begin = reinterpret_cast<uintptr_t>(text.get());
        return at >= begin && at - begin <= uintptr_t(textLength);
    }

    // Declare into this source after CheckRedefinition; answer the declaration, or null on
    // a clash (it is then not entered).
    CVariable* DeclareFileStatic(CVariable* variable, const char* position);
    CScriptFunction* DeclareStaticFunction(CScriptFunction* function, const char* position);
    // The file static or static function of the same name, after Error1006 at `position`;
    // null when the name is free in this source. Module names are not consulted.
    CDeclaration* CheckRedefinition(CDeclaration* declaration, const char* position);

    // Appends without any test.
    CVariable* AddFileStatic(CVariable* variable);
    CScriptFunction* AddStaticFunction(CScriptFunction* function);

    // The cells of the source's file statics, then its static locals, laid out by the
    // module: made addressable, zeroed and initialised, or freed and poisoned. Each does
    // nothing when the cells already are in that state.
    void InitVariables();
    void FreeVariables();
    bool variablesLive = false;

    CVariable* FindFileStatic(const CString& name) const;
    CScriptFunction* FindStaticFunction(const CString& name) const;
};

// The source whose text is being compiled or whose declarations are being checked.
extern CScriptSource* g_currentSource;

// kErrorSameFile (Error1006), a name defined twice in one source, is reported by the source's
// own declarations and by the module's when the clash lies in the same source.
