// Running a script function or a map function by name, with the messages of an unsuitable one.
#include "platform/MessageBox.h"
#include "script/ScriptTexts.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFunction.h"

namespace {

// A system function always runs; a script function only after a check that succeeded, since
// its tree may otherwise hold unresolved nodes. One that cannot run is treated as absent.
bool CanRun(const CScriptFunction* function) {
    return function != nullptr &&
           (function->handler != nullptr || (function->body != nullptr && function->runnable));
}

}  // namespace

bool CScript::RunFunction(const CString& name) {
    CScriptFunction* function = FindFunction(name);
    if (!CanRun(function)) {
        MessageBoxF(kNoFunctionMessage, name.text);
        return false;
    }
    if (function->returnType != TYPE_VOID) {
        MessageBoxF(kNotVoidFunctionMessage, name.text);
        return false;
    }
    if (function->parameterCount != 0) {
        MessageBoxF(kFunctionHasParametersMessage, name.text);
        return false;
    }
    // A game-flow exception leaves the frame on the live list for DeleteCallFrames.
    RunInNewFrame(function);
    return true;
}

bool CScript::RunMapFunction(const CString& name) {
    CScriptFunction* function = FindMapFunction(name);
    if (!CanRun(function)) {
        MessageBoxF(kNoMapFunctionMessage, name.text);
        return false;
    }
    RunInNewFrame(function);
    return true;
}
