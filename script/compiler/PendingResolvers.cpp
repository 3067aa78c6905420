// Null answers for the resolvers whose operator families are not built yet.
#include "script/compiler/Resolvers.h"

// Until its family exists a node of that family optimises to null without a message. A
// family that defines its resolver deletes the line here.

CExpression* CreateSubscriptOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateFunctionCall(const char*, const CString&, CScriptFunction*, int, CArgument*) {
    return nullptr;
}

// The constant of a const variable comes from its type handler, which the runtime adds.
#include "script/runtime/Variable.h"
CExpression* CVariable::MakeConstant() {
    return nullptr;
}
