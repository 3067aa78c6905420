// Null answers for the resolvers whose operator families are not built yet.
#include "script/compiler/Resolvers.h"

// Until its family exists a node of that family optimises to null without a message. A
// family that defines its resolver deletes the line here.

CExpression* CreateMultiplyOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateDivideOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateModuloOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateAddOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateSubtractOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateShiftLeftOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateShiftRightOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateLessEqualOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateGreaterEqualOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateLessOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateGreaterOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateEqualOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateNotEqualOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateAndOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateOrOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateXorOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateLogicalAndOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateLogicalOrOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateSubscriptOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateCommaOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateAssignOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateMultiplyAssignOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateDivideAssignOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateModuloAssignOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateAddAssignOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateSubtractAssignOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateShiftLeftAssignOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateShiftRightAssignOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateAndAssignOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateXorAssignOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreateOrAssignOperator(const char*, CExpression*, CExpression*) {
    return nullptr;
}
CExpression* CreatePreIncrementOperator(const char*, CExpression*) {
    return nullptr;
}
CExpression* CreatePreDecrementOperator(const char*, CExpression*) {
    return nullptr;
}
CExpression* CreatePostIncrementOperator(const char*, CExpression*) {
    return nullptr;
}
CExpression* CreatePostDecrementOperator(const char*, CExpression*) {
    return nullptr;
}
CExpression* CreateAddressOperator(const char*, CExpression*) {
    return nullptr;
}
CExpression* CreateIndirectionOperator(const char*, CExpression*) {
    return nullptr;
}
CExpression* CreateUnaryPlusOperator(const char*, CExpression*) {
    return nullptr;
}
CExpression* CreateNegateOperator(const char*, CExpression*) {
    return nullptr;
}
CExpression* CreateComplementOperator(const char*, CExpression*) {
    return nullptr;
}
CExpression* CreateNotOperator(const char*, CExpression*) {
    return nullptr;
}
CExpression* CreateSizeofOperator(const char*, CExpression*) {
    return nullptr;
}
CExpression* CreateCastOperator(const char*, CExpression*, TypeCode) {
    return nullptr;
}
CExpression* CreateTrinomialOperator(const char*, CExpression*, CExpression*, CExpression*) {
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
