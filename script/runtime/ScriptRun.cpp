// Running a script function or a map function by name, with the messages of an unsuitable one.
#include <string>

#include "platform/MessageBox.h"
#include "platform/host/TextCodec.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFunction.h"

namespace {

const std::string& NoFunctionMessage() {
    static const std::string text = kestu::Cp932Literal("非 static 関数 '%s' が見つかりません。");
    return text;
}
const std::string& NotVoidMessage() {
    static const std::string text =
        kestu::Cp932Literal("関数 '%s' は void 型でなければなりません。");
    return text;
}
const std::string& HasParametersMessage() {
    static const std::string text = kestu::Cp932Literal("関数 '%s' は引数を取れません。");
    return text;
}
const std::string& NoMapFunctionMessage() {
    static const std::string text = kestu::Cp932Literal("マップ関数 '%s' が見つかりません。");
    return text;
}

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
        MessageBoxF(NoFunctionMessage().c_str(), name.text);
        return false;
    }
    if (function->returnType != TYPE_VOID) {
        MessageBoxF(NotVoidMessage().c_str(), name.text);
        return false;
    }
    if (function->parameterCount != 0) {
        MessageBoxF(HasParametersMessage().c_str(), name.text);
        return false;
    }
    // A game-flow exception leaves the frame on the live list for DeleteCallFrames.
    RunInNewFrame(function);
    return true;
}

bool CScript::RunMapFunction(const CString& name) {
    CScriptFunction* function = FindMapFunction(name);
    if (!CanRun(function)) {
        MessageBoxF(NoMapFunctionMessage().c_str(), name.text);
        return false;
    }
    RunInNewFrame(function);
    return true;
}
