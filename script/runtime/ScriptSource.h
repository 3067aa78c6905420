// A script source as the compiler sees it: its text's line index and its own declarations.
#pragma once

#include <memory>

#include "script/compiler/CompileError.h"
#include "script/runtime/Declaration.h"
#include "script/runtime/Scope.h"

class CScriptFunction;
class CVariable;

class CScriptSource {
public:
    CString name;
    std::unique_ptr<CLineIndex> lineIndex;  // made when the source is compiled
    CDeclarationChain fileStatics;
    CVariableList staticLocals;  // the static locals of every block of the source
    CDeclarationChain staticFunctions;

    CScriptSource() = default;
    explicit CScriptSource(const CString& name) : name(name) {}
    ~CScriptSource();

    // 1 plus the line feeds before the position; 0 while the source has no line index.
    int LineOf(const char* position) const;

    // Appends without any test; the declaring side checks names first.
    CVariable* AddFileStatic(CVariable* variable);
    CScriptFunction* AddStaticFunction(CScriptFunction* function);

    CVariable* FindFileStatic(const CString& name) const;
    CScriptFunction* FindStaticFunction(const CString& name) const;
};

// The source whose text is being compiled or whose declarations are being checked.
extern CScriptSource* g_currentSource;
