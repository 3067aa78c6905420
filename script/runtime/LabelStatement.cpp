// The labels: the common base, default, case and named labels.
#include "script/runtime/LabelStatement.h"

#include "script/nodes/Expression.h"

CLabelStatement::~CLabelStatement() {
    DeleteChild(statement);
}

CCaseStatement::~CCaseStatement() {
    DeleteChild(expression);
}
