// Checks and execution of the statements and the variable check, until the runtime's
// statement layer defines them: each file that does deletes its lines here.
#include "script/compiler/CompileError.h"
#include "script/compiler/FunctionCall.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/ExpressionStatement.h"
#include "script/runtime/JumpStatement.h"
#include "script/runtime/LabelStatement.h"
#include "script/runtime/LoopStatement.h"
#include "script/runtime/SelectionStatement.h"
#include "script/runtime/Variable.h"

// A statement that cannot be checked yet fails its check, so no function becomes runnable
// and nothing unchecked ever runs.
bool CBlockStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CBlockStatement::Execute(ExecMode) {}
bool CExpressionStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CExpressionStatement::Execute(ExecMode) {}
bool CIfStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CIfStatement::Execute(ExecMode) {}
bool CSwitchStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CSwitchStatement::Execute(ExecMode) {}
bool CWhileStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CWhileStatement::Execute(ExecMode) {}
bool CDoStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CDoStatement::Execute(ExecMode) {}
bool CForStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CForStatement::Execute(ExecMode) {}
bool CLabelStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CLabelStatement::Execute(ExecMode) {}
bool CGotoStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CGotoStatement::Execute(ExecMode) {}
bool CContinueStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CContinueStatement::Execute(ExecMode) {}
bool CBreakStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CBreakStatement::Execute(ExecMode) {}
bool CReturnStatement::Check(CStatement*, ExecMode) {
    return false;
}
void CReturnStatement::Execute(ExecMode) {}

namespace {

// "Error1026: '%s': 初期化式が不正です。\n"
const char kErrorBadInitialiserExpr[] =
    "Error1026: '%s': \x8F\x89\x8A\xFA\x89\xBB\x8E\xAE\x82\xAA\x95s\x90\xB3\x82\xC5\x82"
    "\xB7\x81"
    "B\n";

}  // namespace

// Until the full check exists: every initialiser must be a constant of exactly the
// declared type, anything else is refused with Error1026.
bool CVariable::Check() {
    for (CArgument* item = initialisers; item != nullptr; item = item->next) {
        CExpression* parsed = item->expression;
        item->expression = nullptr;
        CExpression* optimised = parsed != nullptr ? parsed->Optimize() : nullptr;
        item->expression = optimised;
        if (optimised == nullptr || !optimised->IsConstant() || optimised->type != type) {
            ReportCompileError(position, kErrorBadInitialiserExpr, name.text);
            return false;
        }
    }
    return true;
}
