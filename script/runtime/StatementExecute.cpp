// The check and run passes of the block and of every control statement.
#include <algorithm>

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/nodes/CastOperator.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/ExpressionStatement.h"
#include "script/runtime/JumpStatement.h"
#include "script/runtime/LabelStatement.h"
#include "script/runtime/LoopStatement.h"
#include "script/runtime/RunWatch.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/SelectionStatement.h"
#include "script/runtime/Variable.h"

namespace {

// Optimizes a condition in place: Error1010 when it fails, Error1011 when it is void.
bool CheckCondition(CExpression*& condition, const char* keyword, const char* position) {
    // Optimize answers the tree that replaces the old one, or null on failure. The reference
    // writes that answer into the statement's own field, so the run uses the optimized tree. A
    // missing condition takes the same error path as a failed one.
    condition = condition != nullptr ? condition->Optimize() : nullptr;
    if (condition == nullptr) {
        ReportCompileError(position, kErrorBadCondition, keyword);
        return false;
    }
    if (condition->type == TYPE_VOID) {
        ReportCompileError(position, kErrorVoidCondition, keyword);
        return false;
    }
    return true;
}

bool IsCharOrInt(TypeCode type) {
    return type == TYPE_CHAR || type == TYPE_INT;
}

// True when entering a block runs something for the scope: an auto local with initialisers
// (the others are left as they are at entry).
bool InitialisesAny(const CScope& scope) {
    // An empty scope is answered first, because firstLink is dereferenced below.
    if (scope.IsEmpty()) return false;
    for (CDeclaration* d = *scope.firstLink; d != nullptr; d = d->next) {
        const auto* variable = static_cast<const CVariable*>(d);
        if (variable->storageClass != SC_CONST && variable->initialisers != nullptr) return true;
        // The scope's own last declaration ends the walk, not a null link, so declarations chained
        // behind it are not counted as this scope's.
        if (d == scope.last) break;
    }
    return false;
}

// The body a loop may run in place (CLoopStatement::bodyInPlace), once the body is checked.
CExpressionStatement* BodyInPlace(CLoopStatement* loop) {
    // Starting from the entry looks through blocks and labels that only hand over: in `while (c) {
    // x++; }` the block's entry is the expression statement itself.
    auto* statement = dynamic_cast<CExpressionStatement*>(loop->body->entry);
    // Only a body that is this one expression returns straight to the loop. With `{ a; b; }` the
    // entry is a, whose successor is b, so the loop keeps going through the executor.
    if (statement == nullptr || statement->successor != loop ||
        statement->successorMode != MODE_CONTINUE) {
        return nullptr;
    }
    return statement;
}

// Runs the turns of a loop's body in place while `holds()`, calling `step()` after each.
// The frame's statement is the body while the body runs and the loop while its own parts
// do, as if the executor ran each turn; a loop whose parts cannot fault keeps the body as
// the statement throughout. Kept out of line: the registers its loop holds would otherwise
// be saved and restored by every run of the loop statement, in place or not.
template <class Holds, class Step>
[[gnu::noinline]] void RunTurnsInPlace(CLoopStatement* loop, Holds holds, Step step) {
    CExpressionStatement* const body = loop->bodyInPlace;
    CExpression* const work = body->expression;
    CCallFrame* const frame = g_currentFrame;
    // With a quiet header the statement is set once before the turns and once after them, which
    // spares two writes a turn.
    if (loop->quietHeader) {
        frame->statement = body;
        while (holds()) {
            if (work != nullptr) work->Execute();
            step();
            // Stands for the call that Execute makes on MODE_CONTINUE, since turns run here do not
            // come back through Execute.
            WatchRunTurn();
        }
        frame->statement = loop;
        return;
    }
    while (holds()) {
        frame->statement = body;
        if (work != nullptr) work->Execute();
        frame->statement = loop;
        step();
        WatchRunTurn();
    }
}

// Case values spanning at most this many numbers get a table indexed by value.
constexpr int64_t kMaxCaseTableSpan = 1024;

}  // namespace

// --- block ---

bool CBlockStatement::Check(CStatement* next, ExecMode nextMode) {
    successor = next;
    successorMode = nextMode;
    if (!staticScope->Check() || !autoScope->Check()) return false;
    for (CStatementItem* item = firstItem; item != nullptr; item = item->next) {
        // The last item inherits the block's own successor and mode; the others enter the item
        // behind them. In `while (c) { a; b; }` a leads to b with MODE_ENTER, and b leads to the
        // loop with MODE_CONTINUE.
        const bool last = item->next == nullptr;
        CStatement* following = last ? successor : item->next->statement;
        if (!item->statement->Check(following, last ? successorMode : MODE_ENTER)) return false;
    }
    // This must follow the items' checks, which settle their entries: for `{ { x; } }` the inner
    // block already points at x, and the outer one copies that. An empty block stays its own
    // entry, because its Execute has to pass control to the successor.
    if (!InitialisesAny(*autoScope) && firstItem != nullptr) entry = firstItem->statement->entry;
    return true;
}

void CBlockStatement::Execute(ExecMode) {
    if (!autoScope->IsEmpty()) autoScope->Init();
    if (firstItem != nullptr) {
        SetNext(firstItem->statement, MODE_ENTER);
    } else {
        SetNext(successor, successorMode);
    }
}

// --- expression ---

bool CExpressionStatement::Check(CStatement* next, ExecMode nextMode) {
    successor = next;
    successorMode = nextMode;
    // An empty statement has nothing to optimize, but still needs the successor set above.
    if (expression == nullptr) return true;
    expression = expression->Optimize();
    return expression != nullptr;
}

void CExpressionStatement::Execute(ExecMode) {
    // The successor is named before the expression runs, so that a next statement set during the
    // evaluation is not overwritten afterwards.
    SetNext(successor, successorMode);
    if (expression != nullptr) expression->Execute();
}

// --- if and switch ---

bool CIfStatement::Check(CStatement* next, ExecMode nextMode) {
    successor = next;
    successorMode = nextMode;
    if (!CheckCondition(condition, "if", position)) return false;
    // Taken after CheckCondition, since Optimize may have replaced the tree that the form is read
    // from.
    counterTest = CCounterForm::Of(condition, CCounterForm::Shape::Test);
    // Both arms get the successor of the if itself, so control does not return here after an arm.
    // As the last statement of a loop body, either arm leads straight to the loop with
    // MODE_CONTINUE.
    if (!then->Check(successor, successorMode)) return false;
    return otherwise == nullptr || otherwise->Check(successor, successorMode);
}

void CIfStatement::Execute(ExecMode) {
    if (counterTest.TruthOf(condition)) {
        SetNext(then->entry, MODE_ENTER);
    } else if (otherwise != nullptr) {
        SetNext(otherwise->entry, MODE_ENTER);
    } else {
        SetNext(successor, successorMode);
    }
}

CCaseStatement* CSwitchStatement::FindCase(int32_t value) const {
    if (!caseTable.empty()) {
        // The unsigned subtraction lets one comparison reject both sides. With caseBase 10 and 5
        // slots, value 12 gives slot 2, while value 9 wraps to 4294967295 and fails the size test.
        // A slot without a case holds null, which Execute treats as no match.
        const uint32_t slot = uint32_t(value) - uint32_t(caseBase);
        return slot < caseTable.size() ? caseTable[slot] : nullptr;
    }
    const auto found = caseIndex.find(value);
    return found == caseIndex.end() ? nullptr : found->second;
}

bool CSwitchStatement::Check(CStatement* next, ExecMode nextMode) {
    successor = next;
    successorMode = nextMode;
    // While the table is empty, FindCase searches caseIndex, and the duplicate test below depends
    // on that.
    caseTable.clear();
    condition = condition != nullptr ? condition->Optimize() : nullptr;
    if (condition == nullptr) {
        ReportCompileError(position, kErrorBadCondition, "switch");
        return false;
    }
    if (!IsCharOrInt(condition->type)) {
        ReportCompileError(position, kErrorSwitchNotInteger);
        return false;
    }
    for (CStatementItem* item = cases.first; item != nullptr; item = item->next) {
        auto* label = static_cast<CCaseStatement*>(item->statement);
        CExpression* value = label->expression;
        // The label lets go of its expression before Optimize, which may answer another node or
        // null, so it keeps no stale pointer. The errors for a value that is not constant or not
        // an integer put the value back.
        label->expression = nullptr;
        value = value != nullptr ? value->Optimize() : nullptr;
        const char* error = nullptr;
        if (value == nullptr) {
            ReportCompileError(label->position, kErrorBadExpression, "case");
            return false;
        }
        if (!value->IsConstant()) {
            error = kErrorCaseNotConstant;
        } else if (!IsCharOrInt(value->type)) {
            error = kErrorCaseNotInteger;
        }
        if (error != nullptr) {
            label->expression = value;
            ReportCompileError(label->position, error);
            return false;
        }
        label->value = value->EvaluateConstant();
        // Values are compared as numbers whatever their type, so `case 65` after a char constant
        // of value 65 is a duplicate.
        if (FindCase(label->value) != nullptr) {
            ReportCompileError(label->position, kErrorCaseUsed, label->value);
            return false;
        }
        caseIndex.emplace(label->value, label);
    }
    if (!caseIndex.empty()) {
        int32_t low = caseIndex.begin()->first;
        int32_t high = low;
        for (const auto& [value, label] : caseIndex) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
        // The difference is taken in 64 bits because it can exceed int32: cases -2000000000 and
        // 2000000000 lie 4000000000 apart. Cases 1 and 1024 differ by 1023 and get a table of 1024
        // slots; cases 1 and 1025 stay in the index.
        if (int64_t(high) - low < kMaxCaseTableSpan) {
            caseBase = low;
            caseTable.assign(size_t(int64_t(high) - low + 1), nullptr);
            for (const auto& [value, label] : caseIndex) caseTable[size_t(value - low)] = label;
        }
    }
    // The body leads directly to what follows the switch, so running off its end does not re-enter
    // the switch. Only a break comes back here, with MODE_BREAK.
    return body == nullptr || body->Check(successor, successorMode);
}

void CSwitchStatement::Execute(ExecMode mode) {
    if (mode == MODE_BREAK) {
        SetNext(successor, successorMode);
        return;
    }
    // Control enters the body at the label and runs on from there, so a case without a break falls
    // through into the next one.
    if (CCaseStatement* label = FindCase(condition->EvaluateInt())) {
        SetNext(label->entry, MODE_ENTER);
    } else if (defaultLabel != nullptr) {
        SetNext(defaultLabel->entry, MODE_ENTER);
    } else {
        SetNext(successor, successorMode);
    }
}

// --- loops ---

bool CWhileStatement::Check(CStatement* next, ExecMode nextMode) {
    successor = next;
    successorMode = nextMode;
    if (!CheckCondition(condition, "while", position)) return false;
    counterTest = CCounterForm::Of(condition, CCounterForm::Shape::Test);
    quietHeader = counterTest.shape == CCounterForm::Shape::Test;
    // The loop is its body's successor, so the end of the body comes back here with MODE_CONTINUE.
    if (!body->Check(this, MODE_CONTINUE)) return false;
    // Must follow the body's check, which sets the entry and successor that BodyInPlace inspects.
    bodyInPlace = BodyInPlace(this);
    return true;
}

void CWhileStatement::Execute(ExecMode mode) {
    // Counts a turn that came back through the executor; the first entry is not a turn yet.
    if (mode == MODE_CONTINUE) WatchRunTurn();
    if (bodyInPlace != nullptr) {
        // RunTurnsInPlace returns once the condition fails, so afterwards the loop is finished and
        // only the successor remains.
        if (mode != MODE_BREAK) {
            RunTurnsInPlace(
                this, [this] { return ConditionHolds(); }, [] {});
        }
        SetNext(successor, successorMode);
        return;
    }
    if (mode != MODE_BREAK && ConditionHolds()) {
        SetNext(body->entry, MODE_ENTER);
    } else {
        SetNext(successor, successorMode);
    }
}

bool CDoStatement::Check(CStatement* next, ExecMode nextMode) {
    successor = next;
    successorMode = nextMode;
    if (!CheckCondition(condition, "do", position)) return false;
    counterTest = CCounterForm::Of(condition, CCounterForm::Shape::Test);
    return body->Check(this, MODE_CONTINUE);
}

void CDoStatement::Execute(ExecMode mode) {
    if (mode == MODE_CONTINUE) WatchRunTurn();
    // The first entry runs the body untested; the condition is asked only on MODE_CONTINUE. With a
    // condition that is always false the body therefore runs exactly once.
    if (mode == MODE_ENTER || (mode == MODE_CONTINUE && ConditionHolds())) {
        SetNext(body->entry, MODE_ENTER);
    } else {
        SetNext(successor, successorMode);
    }
}

bool CForStatement::Check(CStatement* next, ExecMode nextMode) {
    successor = next;
    successorMode = nextMode;
    // Null means two things here: before Optimize the part was omitted, which is allowed; after it
    // the part failed. The assignment inside the test keeps the two apart.
    if (initial != nullptr && (initial = initial->Optimize()) == nullptr) {
        ReportCompileError(position, kErrorBadCondition, "for");
        return false;
    }
    // CheckCondition would report a null condition as bad, so an omitted one must bypass it.
    if (condition != nullptr && !CheckCondition(condition, "for", position)) return false;
    if (step != nullptr && (step = step->Optimize()) == nullptr) {
        ReportCompileError(position, kErrorBadCondition, "for");
        return false;
    }
    counterTest = CCounterForm::Of(condition, CCounterForm::Shape::Test);
    counterStep = CCounterForm::Of(step, CCounterForm::Shape::Step);
    // An omitted part counts as quiet because it runs nothing. The initial expression is left out
    // of the test, since Execute runs it before any turn in place.
    quietHeader = (condition == nullptr || counterTest.shape == CCounterForm::Shape::Test) &&
                  (step == nullptr || counterStep.shape == CCounterForm::Shape::Step);
    if (!body->Check(this, MODE_CONTINUE)) return false;
    bodyInPlace = BodyInPlace(this);
    return true;
}

void CForStatement::Execute(ExecMode mode) {
    if (mode == MODE_BREAK) {
        SetNext(successor, successorMode);
        return;
    }
    // The initial expression runs on entry, the step on every later arrival, and both come before
    // the test. For `for (i = 0; i < 3; i++)` the entry sets 0, the steps give 1, 2 and 3, and the
    // test fails at 3 after three bodies.
    if (mode == MODE_ENTER) {
        if (initial != nullptr) initial->Execute();
    } else {
        WatchRunTurn();
        RunStep();
    }
    if (bodyInPlace != nullptr) {
        // The turns begin with the test, so the initial expression or step already run above is
        // not repeated.
        RunTurnsInPlace(
            this, [this] { return ForConditionHolds(); }, [this] { RunStep(); });
        SetNext(successor, successorMode);
        return;
    }
    if (ForConditionHolds()) {
        SetNext(body->entry, MODE_ENTER);
    } else {
        SetNext(successor, successorMode);
    }
}

// --- labels and jumps ---

bool CLabelStatement::Check(CStatement* next, ExecMode nextMode) {
    // The label keeps no successor of its own; its statement receives it directly. The entry is
    // copied afterwards, because only the check settles it.
    const bool checked = statement->Check(next, nextMode);
    entry = statement->entry;
    return checked;
}

void CLabelStatement::Execute(ExecMode) {
    SetNext(statement, MODE_ENTER);
}

bool CGotoStatement::Check(CStatement*, ExecMode) {
    // A goto has no use for the statement behind it, so both arguments are ignored. The label is
    // looked up by name in the function being checked, and without a current function it counts as
    // undefined.
    target = g_currentFunction != nullptr ? g_currentFunction->FindLabel(name) : nullptr;
    if (target == nullptr) {
        ReportCompileError(position, kErrorUndefinedLabel, name.text);
        return false;
    }
    return true;
}

void CGotoStatement::Execute(ExecMode) {
    WatchRunTurn();  // a jump of any way: the tree does not know which
    // The entry is read at run time, not stored by the check, because a label further down may not
    // have been checked yet when the goto is.
    SetNext(target->entry, MODE_ENTER);
}

bool CContinueStatement::Check(CStatement*, ExecMode) {
    return true;
}

void CContinueStatement::Execute(ExecMode) {
    // The loop decides what a continue means: a for runs its step and then its test, a while or do
    // only its test.
    SetNext(target, MODE_CONTINUE);
}

bool CBreakStatement::Check(CStatement*, ExecMode) {
    return true;
}

void CBreakStatement::Execute(ExecMode) {
    // Control goes to the loop or switch being left, not past it; that statement answers
    // MODE_BREAK by naming its own successor.
    SetNext(target, MODE_BREAK);
}

bool CReturnStatement::Check(CStatement*, ExecMode) {
    // A return without a value passes without a look at the function's return type.
    if (expression == nullptr) return true;
    expression = expression->Optimize();
    if (expression == nullptr) {
        ReportCompileError(position, kErrorBadExpression, "return");
        return false;
    }
    if (expression->type == TYPE_VOID) {
        ReportCompileError(position, kErrorVoidReturn);
        return false;
    }
    const TypeCode returnType = g_currentFunction->returnType;
    if (expression->type == returnType) return true;
    // Kept in a local first, so that a failed conversion does not overwrite the expression with
    // null.
    CExpression* converted = CreateConversion(position, expression, returnType);
    if (converted == nullptr) {
        ReportCompileError(position, kErrorBadExpression, "return");
        return false;
    }
    expression = converted;
    return true;
}

void CReturnStatement::Execute(ExecMode) {
    // The frame is fetched before the value is evaluated, so the result address comes from the
    // returning frame even if the evaluation changes the current one.
    CCallFrame* frame = g_currentFrame;
    // No statement follows a return in this frame.
    SetNext(nullptr, MODE_ENTER);
    if (expression == nullptr) return;
    // A run by name takes no result: the value is evaluated and dropped.
    if (ToOffset(frame->result) != 0) {
        StoreIntoEngineCell(expression, frame->result);
    } else {
        expression->Execute();
    }
}
