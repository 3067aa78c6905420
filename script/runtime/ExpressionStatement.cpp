// The expression statement and the empty statement.
#include "script/runtime/ExpressionStatement.h"

#include "script/nodes/Expression.h"

CExpressionStatement::~CExpressionStatement() {
    DeleteChild(expression);
}
