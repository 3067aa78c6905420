// A script source as the compiler sees it: its text's line index and its own declarations.
#include "script/runtime/ScriptSource.h"

#include "script/runtime/ScriptFunction.h"
#include "script/runtime/Variable.h"

CScriptSource* g_currentSource = nullptr;

CScriptSource::~CScriptSource() {
    fileStatics.Delete();
    if (staticLocals.head != nullptr && IsLiveScriptObject(staticLocals.head)) {
        delete staticLocals.head;
    }
    staticFunctions.Delete();
}

int CScriptSource::LineOf(const char* position) const {
    return lineIndex != nullptr ? lineIndex->LineOf(position) : 0;
}

CVariable* CScriptSource::AddFileStatic(CVariable* variable) {
    variable->storageIndex = fileStatics.count;
    fileStatics.Append(variable);
    return variable;
}

CScriptFunction* CScriptSource::AddStaticFunction(CScriptFunction* function) {
    staticFunctions.Append(function);
    return function;
}

CVariable* CScriptSource::FindFileStatic(const CString& name) const {
    return static_cast<CVariable*>(fileStatics.Find(name));
}

CScriptFunction* CScriptSource::FindStaticFunction(const CString& name) const {
    return static_cast<CScriptFunction*>(staticFunctions.Find(name));
}
