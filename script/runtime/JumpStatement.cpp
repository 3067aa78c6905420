// The jumps (goto, continue, break) and return.
#include "script/runtime/JumpStatement.h"

#include "script/nodes/Expression.h"

CReturnStatement::~CReturnStatement() {
    DeleteChild(expression);
}
