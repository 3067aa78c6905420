// Script and system functions: return type, locals with the parameters first, body.
#include "script/runtime/ScriptFunction.h"

#include "script/runtime/Variable.h"

CScriptFunction::CScriptFunction(const CString& name, TypeCode returnType, const char* position,
                                 Handler handler)
    : CDeclaration(name, position),
      returnType(returnType),
      parameterScope(new CScope(locals)),
      handler(handler) {}

CScriptFunction::~CScriptFunction() {
    if (locals.head != nullptr && IsLiveScriptObject(locals.head)) delete locals.head;
    locals.head = nullptr;
    if (parameterScope != nullptr && IsLiveScriptObject(parameterScope)) delete parameterScope;
    parameterScope = nullptr;
}
