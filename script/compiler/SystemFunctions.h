// The declarations of the built-in functions: functions with a native handler and no body.
#pragma once

#include "script/nodes/Expression.h"
#include "script/runtime/ScriptFunction.h"

// The function being declared and the number of parameters it has received so far.
extern CScriptFunction* g_currentSystemFunction;
extern int g_systemParamCounter;

// Declaring one built-in is always AddSystemFunction, AddSystemParam once per parameter in
// order, then EndSystemFunction, with g_systemObjects selected. The functions are appended
// to g_systemFunctions (Script.h), whose count is their number.

// Makes the function (no position, no declaring source) and appends it.
void AddSystemFunction(const char* name, TypeCode returnType, CScriptFunction::Handler handler);
// Declares the next parameter, named "arg%02d" from 00, into the function's outer scope.
void AddSystemParam(TypeCode type);
// Makes every parameter added a parameter of the call.
void EndSystemFunction();
// At shutdown: forgets the list, then deletes every object of g_systemObjects, which stays
// selected.
void FreeSystemFunctions();
