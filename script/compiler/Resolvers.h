// The resolvers that the check pass calls to type the parser's untyped nodes.
#pragma once

#include "script/nodes/Expression.h"

// Each takes the node's position and its already optimised children and answers the typed
// node that now owns them, or null after reporting its own error (the children then stay
// with the caller). The operator families define them; PendingResolvers.cpp answers null
// for each family that is not there yet, and a family deletes its line there when it
// arrives.

// Two operands.
CExpression* CreateMultiplyOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateDivideOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateModuloOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateAddOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateSubtractOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateShiftLeftOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateShiftRightOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateLessEqualOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateGreaterEqualOperator(const char* position, CExpression* left,
                                        CExpression* right);
CExpression* CreateLessOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateGreaterOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateEqualOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateNotEqualOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateAndOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateOrOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateXorOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateLogicalAndOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateLogicalOrOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateSubscriptOperator(const char* position, CExpression* base, CExpression* index);
CExpression* CreateCommaOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateAssignOperator(const char* position, CExpression* target, CExpression* value);
CExpression* CreateMultiplyAssignOperator(const char* position, CExpression* left,
                                          CExpression* right);
CExpression* CreateDivideAssignOperator(const char* position, CExpression* left,
                                        CExpression* right);
CExpression* CreateModuloAssignOperator(const char* position, CExpression* left,
                                        CExpression* right);
CExpression* CreateAddAssignOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateSubtractAssignOperator(const char* position, CExpression* left,
                                          CExpression* right);
CExpression* CreateShiftLeftAssignOperator(const char* position, CExpression* left,
                                           CExpression* right);
CExpression* CreateShiftRightAssignOperator(const char* position, CExpression* left,
                                            CExpression* right);
CExpression* CreateAndAssignOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateXorAssignOperator(const char* position, CExpression* left, CExpression* right);
CExpression* CreateOrAssignOperator(const char* position, CExpression* left, CExpression* right);

// One operand.
CExpression* CreatePreIncrementOperator(const char* position, CExpression* operand);
CExpression* CreatePreDecrementOperator(const char* position, CExpression* operand);
CExpression* CreatePostIncrementOperator(const char* position, CExpression* operand);
CExpression* CreatePostDecrementOperator(const char* position, CExpression* operand);
CExpression* CreateAddressOperator(const char* position, CExpression* operand);
CExpression* CreateIndirectionOperator(const char* position, CExpression* operand);
CExpression* CreateUnaryPlusOperator(const char* position, CExpression* operand);
CExpression* CreateNegateOperator(const char* position, CExpression* operand);
CExpression* CreateComplementOperator(const char* position, CExpression* operand);
CExpression* CreateNotOperator(const char* position, CExpression* operand);
// The typed sizeof of an expression: an int constant that does not hold the operand; the
// operand stays the resolver's to delete (or to leave to the registry).
CExpression* CreateSizeofOperator(const char* position, CExpression* operand);
CExpression* CreateCastOperator(const char* position, CExpression* operand, TypeCode type);

// The conditional operator.
CExpression* CreateTrinomialOperator(const char* position, CExpression* condition,
                                     CExpression* then, CExpression* otherwise);

// Calls: the callee looked up by name unless `function` is given; the resolver consumes
// the argument expressions it reaches.
class CArgument;
class CScriptFunction;
CExpression* CreateFunctionCall(const char* position, const CString& name,
                                CScriptFunction* function, int argumentCount,
                                CArgument* firstArgument);
