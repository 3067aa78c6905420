// The declarations of the built-in functions: functions with a native handler and no body.
#include "script/compiler/SystemFunctions.h"

#include <cstdio>

#include "script/runtime/Script.h"
#include "script/runtime/Variable.h"

// Builds the table of native functions: AddSystemFunction opens an entry in `g_systemFunctions`
// and resets the parameter counter, AddSystemParam adds to the entry that this pointer selects,
// and EndSystemFunction fixes its parameter count, so one declaration must be finished before the
// next begins.
CScriptFunction* g_currentSystemFunction = nullptr;
int g_systemParamCounter = 0;

void AddSystemFunction(const char* name, TypeCode returnType, CScriptFunction::Handler handler) {
    auto* function = new CScriptFunction(CString(name), returnType, nullptr, handler);
    function->source = nullptr;
    g_systemFunctions.Append(function);
    g_currentSystemFunction = function;
    g_systemParamCounter = 0;
}

void AddSystemParam(TypeCode type) {
    // "arg%02d": a counter beyond 99 just takes more digits.
    char name[16];
    std::snprintf(name, sizeof name, "arg%02d", g_systemParamCounter++);
    g_currentSystemFunction->parameterScope->Declare(
        new CVariable(CString(name), type, nullptr, VK_AUTO, SC_NONE, nullptr));
}

void EndSystemFunction() {
    g_currentSystemFunction->parameterCount = g_currentSystemFunction->locals.count;
}

void FreeSystemFunctions() {
    g_systemFunctions.Delete();
    g_currentSystemFunction = nullptr;
    // Selected first, because DeleteScriptObjects takes no argument and works on the selected
    // registry.
    SetObjectRegistry(&g_systemObjects);
    DeleteScriptObjects();
}
