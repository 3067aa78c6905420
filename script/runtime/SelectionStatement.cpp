// The selection statements: if with its branches, switch with its case list and default.
#include "script/runtime/SelectionStatement.h"

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/nodes/Expression.h"
#include "script/runtime/LabelStatement.h"

CSelectionStatement::~CSelectionStatement() {
    DeleteChild(condition);
}

CIfStatement::~CIfStatement() {
    DeleteChild(then);
    DeleteChild(otherwise);
}

// The labels belong to the blocks of the body: the case list lets go of them, and the
// default label is not deleted here.
CSwitchStatement::~CSwitchStatement() {
    CStatementItem::ReleaseList(cases.first);
    cases = CStatementChain();
    defaultLabel = nullptr;
    DeleteChild(body);
}

void CSwitchStatement::AddCase(CCaseStatement* label, const char*) {
    cases.Append(label);
}

CDefaultStatement* CSwitchStatement::SetDefault(CDefaultStatement* label, const char* position) {
    if (defaultLabel != nullptr) {
        ReportCompileError(position, kErrorSecondDefault);
        return nullptr;
    }
    defaultLabel = label;
    return label;
}
