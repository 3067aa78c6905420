// The loop statements: the common base and while, do and for.
#include "script/runtime/LoopStatement.h"

#include "script/nodes/Expression.h"

CLoopStatement::~CLoopStatement() {
    DeleteChild(condition);
    DeleteChild(body);
}

CForStatement::~CForStatement() {
    DeleteChild(initial);
    DeleteChild(step);
}
