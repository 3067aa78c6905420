// CreateSizeofOperator: `sizeof` of an expression, an int constant that never evaluates it.
#include "script/compiler/Resolvers.h"
#include "script/compiler/UntypedNodes.h"

CExpression* CreateSizeofOperator(const char* position, CExpression* operand) {
    TypeCode type = operand->type;
    int count = 1;
    // An array reference decays to a pointer to its first element: count times the element.
    const int elements = IsPointerType(type) ? operand->GetArraySize() : 0;
    if (elements != 0 && type != TYPE_VOID + 1) {
        type -= 1;
        count = elements;
    }
    // The size of the type, or Error2018 for void: the rule of `sizeof` of a type name.
    CExpression* size = CreateSizeofType(position, type, count);
    if (size != nullptr && IsLiveScriptObject(operand)) delete operand;
    return size;
}
