// The statement parser: function bodies into trees of statement nodes.
#include "script/compiler/StatementParser.h"

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/compiler/DeclarationParser.h"
#include "script/compiler/ExpressionParser.h"
#include "script/compiler/Scanner.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/ExpressionStatement.h"
#include "script/runtime/JumpStatement.h"
#include "script/runtime/LabelStatement.h"
#include "script/runtime/LoopStatement.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/SelectionStatement.h"

namespace {

// Depth of the statements being parsed right now.
int g_statementNesting = 0;

// Counts one level of statement nesting for the life of a statement routine.
class CNestingLevel {
public:
    // Tied to an object so that every return of ParseStatement, early or late, gives its level
    // back; a manual decrement would have to stand before each of them.
    CNestingLevel() { ++g_statementNesting; }
    ~CNestingLevel() { --g_statementNesting; }
    CNestingLevel(const CNestingLevel&) = delete;
    CNestingLevel& operator=(const CNestingLevel&) = delete;
};

const char* Fail(const char* at, const char* format, const char* text = nullptr) {
    ReportCompileError(at, format, text);
    return AbortParse();
}

const char* FailExpected(const char* at, char expected) {
    ReportCompileError(at, kErrorExpected, expected, DescribeToken(at));
    return AbortParse();
}

// `(` condition `)` of if, switch and while (at `p`, behind the word at `word`): the cursor
// behind the `)`, or null after the statement's message and an abort.
const char* ParseCondition(const char* word, const char* p, const char* name,
                           CExpression*& condition) {
    // A missing `(` is reported at the statement's word; the later failures are reported where the
    // text goes wrong.
    if (*p != '(') return Fail(word, kErrorNoConditionParen, name);
    const char* q = SkipSpace(p + 1);
    // SkipSpace has already reported the open comment, so only the abort is left to do; the same
    // holds wherever AbortParse is called directly on its null.
    if (q == nullptr) return AbortParse();
    const char* r = ParseExpression(q, condition);
    if (r == nullptr) return Fail(q, kErrorBadCondition, name);
    if (*r != ')') return FailExpected(r, ')');
    q = SkipSpace(r + 1);
    return q != nullptr ? q : AbortParse();
}

// `;` at `p`: the cursor behind it, or null after the `;` form of Error1029 and an abort.
const char* ExpectSemicolon(const char* p) {
    if (*p != ';') return FailExpected(p, ';');
    const char* q = SkipSpace(p + 1);
    return q != nullptr ? q : AbortParse();
}

// One optional part of a for header: the cursor behind it, or `p` itself (the part then
// absent) when it is empty or does not parse.
const char* ParseForPart(const char* p, CExpression*& part) {
    part = nullptr;
    const char* q = ParseExpression(p, part);
    if (q == nullptr) {
        part = nullptr;
        // Not null, so the for parser can test the byte at the cursor at once; text that did not
        // parse then fails its test for `;` or `)`.
        return p;
    }
    return q;
}

}  // namespace

// Tries the statement kinds in turn at the same `p`. A null with `g_parseAborted` clear means that
// this kind does not begin here and the next may try; with the flag set, the body is abandoned and
// nothing more is tried. The flag is not cleared here, so it must be clear on entry; ParseBlock
// sees to that.
const char* ParseStatement(const char* p, CStatement*& statement, CBlockStatement* block,
                           CStatement* breakTarget, CLoopStatement* continueTarget,
                           CSwitchStatement* currentSwitch, bool mustBeStatement) {
    CNestingLevel level;
    // The level counts itself first, so depth 4096 still parses and depth 4097 is refused.
    if (g_statementNesting > kMaxStatementNesting) {
        ReportCompileError(p, kErrorTooDeep);
        return AbortParse();
    }
    statement = nullptr;
    // Labels come first: in `next: x;` the expression parser could take `next` and the statement
    // would then abort over the missing `;`.
    if (const char* q = ParseLabeledStatement(p, statement, block, breakTarget, continueTarget,
                                              currentSwitch)) {
        return q;
    }
    if (g_parseAborted) return nullptr;
    CBlockStatement* nested = nullptr;
    if (const char* q = ParseBlock(p, nested, block, breakTarget, continueTarget, currentSwitch)) {
        statement = nested;
        return q;
    }
    if (g_parseAborted) return nullptr;
    // `if`, `while` and the other statement words pass through here first, so ParseExpression has
    // to answer null on them without an abort, or the parsers below are never reached.
    if (const char* q = ParseExpressionStatement(p, statement, block)) return q;
    if (g_parseAborted) return nullptr;
    if (const char* q = ParseSelectionStatement(p, statement, block, breakTarget, continueTarget,
                                                currentSwitch)) {
        return q;
    }
    if (g_parseAborted) return nullptr;
    if (const char* q = ParseIterationStatement(p, statement, block, breakTarget, continueTarget,
                                                currentSwitch)) {
        return q;
    }
    if (g_parseAborted) return nullptr;
    if (const char* q =
            ParseJumpStatement(p, statement, block, breakTarget, continueTarget, currentSwitch)) {
        return q;
    }
    // ParseStatementList passes false because a `}` is the normal end of its list; a label, if,
    // switch or loop passes true because its body may not be left out.
    if (g_parseAborted || !mustBeStatement) return nullptr;
    return FailExpected(p, ';');
}

const char* ParseBlock(const char* p, CBlockStatement*& out, CBlockStatement* enclosing,
                       CStatement* breakTarget, CLoopStatement* continueTarget,
                       CSwitchStatement* currentSwitch) {
    if (*p != '{') return nullptr;
    auto* block = new CBlockStatement(p, enclosing);
    out = block;
    // Clears what an earlier, abandoned body may have left. In a nested block the flag is clear
    // already, since ParseStatement goes no further after an abort.
    g_parseAborted = false;
    const char* q = SkipSpace(p + 1);
    if (q == nullptr) return AbortParse();
    // Declarations are read only here, ahead of the statements; none is looked for once the
    // statement list has begun.
    q = ParseLocalDeclarations(q, block);
    if (g_parseAborted) return nullptr;
    q = ParseStatementList(q, block, breakTarget, continueTarget, currentSwitch);
    if (g_parseAborted) return nullptr;
    // The list also stops at text that begins no statement, such as a stray `)`; this is where
    // that gets its message.
    if (*q != '}') return FailExpected(q, '}');
    q = SkipSpace(q + 1);
    return q != nullptr ? q : AbortParse();
}

const char* ParseStatementList(const char* p, CBlockStatement* block, CStatement* breakTarget,
                               CLoopStatement* continueTarget, CSwitchStatement* currentSwitch) {
    for (;;) {
        CStatement* statement = nullptr;
        const char* q =
            ParseStatement(p, statement, block, breakTarget, continueTarget, currentSwitch, false);
        // `p` is still the cursor behind the last good statement, and it is answered after an
        // abort too, so the caller has to test the flag. In `a; b; }` two statements are added and
        // the answer stands at `}`.
        if (q == nullptr) return p;
        block->AddStatement(statement);
        p = q;
    }
}

// Labels do not make their block current: a case value is looked up from the block that
// the preceding statement left current.
const char* ParseLabeledStatement(const char* p, CStatement*& statement, CBlockStatement* block,
                                  CStatement* breakTarget, CLoopStatement* continueTarget,
                                  CSwitchStatement* currentSwitch) {
    CLabelStatement* label = nullptr;
    const char* q = nullptr;
    if ((q = SkipWord(p, "case")) != nullptr) {
        // `currentSwitch` passes unchanged through loops and blocks, so a case inside a loop
        // inside a switch still belongs to that switch.
        if (currentSwitch == nullptr) return Fail(p, kErrorMisplaced, "case");
        CExpression* value = nullptr;
        const char* r = ParseConditional(q, value);
        if (r == nullptr) return Fail(q, kErrorBadExpression, "case");
        if (*r != ':') return FailExpected(r, ':');
        auto* caseLabel = new CCaseStatement(p, value);
        currentSwitch->AddCase(caseLabel, p);
        label = caseLabel;
        q = r;
    } else if ((q = SkipWord(p, "default")) != nullptr) {
        if (currentSwitch == nullptr) return Fail(p, kErrorMisplaced, "default");
        if (*q != ':') return FailExpected(q, ':');
        auto* defaultLabel = new CDefaultStatement(p);
        if (currentSwitch->SetDefault(defaultLabel, p) == nullptr) return AbortParse();
        label = defaultLabel;
    } else {
        // ParseIdentifier, paying for the name's text only when a label is there.
        const char* end = IdentifierEnd(p);
        if (end == nullptr) return nullptr;
        q = SkipSpace(end);
        // An identifier without `:` behind it is left to the expression parser. The keyword test
        // keeps `else:` from becoming a label.
        if (q == nullptr || *q != ':' || IsKeyword(p, static_cast<size_t>(end - p))) return nullptr;
        auto* named = new CNamedLabelStatement(p, CopyRange(p, end));
        // `g_currentFunction` must be set before a body is parsed; this line and the return
        // statement read it without a test.
        if (g_currentFunction->DefineLabel(named, p) == nullptr) return AbortParse();
        label = named;
    }
    // All three branches leave `q` on the `:`.
    const char* r = SkipSpace(q + 1);
    if (r == nullptr) return AbortParse();
    CStatement* labelled = nullptr;
    // A label needs a statement behind it, so `case 1: }` is an error. In `case 1: case 2: x;` the
    // second label is the first one's statement and `x;` the second one's, each taking one nesting
    // level.
    r = ParseStatement(r, labelled, block, breakTarget, continueTarget, currentSwitch, true);
    if (r == nullptr) return nullptr;
    label->SetStatement(labelled);
    statement = label;
    return r;
}

const char* ParseExpressionStatement(const char* p, CStatement*& statement,
                                     CBlockStatement* block) {
    // Set again for each statement, because a nested block parsed before may have left itself
    // current, and names would then be looked up from there.
    g_currentBlock = block;
    if (*p == ';') {
        const char* q = SkipSpace(p + 1);
        if (q == nullptr) return AbortParse();
        statement = new CExpressionStatement(p, nullptr);
        return q;
    }
    CExpression* expression = nullptr;
    const char* q = ParseExpression(p, expression);
    // No message here: the text may be another kind of statement. Once an expression has been read
    // the `;` is owed, and its absence aborts.
    if (q == nullptr) return nullptr;
    if ((q = ExpectSemicolon(q)) == nullptr) return nullptr;
    statement = new CExpressionStatement(p, expression);
    return q;
}

const char* ParseSelectionStatement(const char* p, CStatement*& statement, CBlockStatement* block,
                                    CStatement* breakTarget, CLoopStatement* continueTarget,
                                    CSwitchStatement* currentSwitch) {
    g_currentBlock = block;
    if (const char* q = SkipWord(p, "if")) {
        CExpression* condition = nullptr;
        if ((q = ParseCondition(p, q, "if", condition)) == nullptr) return nullptr;
        CStatement* then = nullptr;
        // In `if (a) if (b) x; else y;` this call parses the inner if, which takes the else; the
        // outer if then finds none.
        if ((q = ParseStatement(q, then, block, breakTarget, continueTarget, currentSwitch,
                                true)) == nullptr) {
            return nullptr;
        }
        // An else binds to the nearest if without one: this one.
        CStatement* otherwise = nullptr;
        if (const char* e = SkipWord(q, "else")) {
            if ((q = ParseStatement(e, otherwise, block, breakTarget, continueTarget, currentSwitch,
                                    true)) == nullptr) {
                return nullptr;
            }
        }
        statement = new CIfStatement(p, condition, then, otherwise);
        return q;
    }
    if (const char* q = SkipWord(p, "switch")) {
        CExpression* condition = nullptr;
        if ((q = ParseCondition(p, q, "switch", condition)) == nullptr) return nullptr;
        auto* selection = new CSwitchStatement(p, condition);
        CStatement* body = nullptr;
        // Break now targets the switch, while continue still reaches the loop around it. The node
        // is made before the body because the case labels in the body enter themselves in it.
        if ((q = ParseStatement(q, body, block, selection, continueTarget, selection, true)) ==
            nullptr) {
            return nullptr;
        }
        selection->SetBody(body);
        statement = selection;
        return q;
    }
    return nullptr;
}

// The enclosing break and continue targets have no name because the new loop takes the place of
// both for its body; the current switch is handed on.
const char* ParseIterationStatement(const char* p, CStatement*& statement, CBlockStatement* block,
                                    CStatement*, CLoopStatement*, CSwitchStatement* currentSwitch) {
    g_currentBlock = block;
    if (const char* q = SkipWord(p, "while")) {
        CExpression* condition = nullptr;
        if ((q = ParseCondition(p, q, "while", condition)) == nullptr) return nullptr;
        auto* loop = new CWhileStatement(p, condition);
        CStatement* body = nullptr;
        if ((q = ParseStatement(q, body, block, loop, loop, currentSwitch, true)) == nullptr) {
            return nullptr;
        }
        loop->SetBody(body);
        statement = loop;
        return q;
    }
    if (const char* q = SkipWord(p, "do")) {
        auto* loop = new CDoStatement();
        CStatement* body = nullptr;
        if ((q = ParseStatement(q, body, block, loop, loop, currentSwitch, true)) == nullptr) {
            return nullptr;
        }
        const char* whileAt = q;
        // Looked for behind exactly one statement, so this `while` closes the `do` and is not
        // tried as a loop of its own.
        const char* r = SkipWord(q, "while");
        if (r == nullptr) return Fail(p, kErrorNoWhile);
        if (*r != '(') return Fail(p, kErrorNoConditionParen, "do");
        const char* c = SkipSpace(r + 1);
        if (c == nullptr) return AbortParse();
        CExpression* condition = nullptr;
        const char* e = ParseExpression(c, condition);
        if (e == nullptr) return Fail(c, kErrorBadCondition, "do");
        if (*e != ')') return FailExpected(e, ')');
        if ((e = SkipSpace(e + 1)) == nullptr) return AbortParse();
        if ((e = ExpectSemicolon(e)) == nullptr) return nullptr;
        loop->SetBody(body);
        loop->SetCondition(condition, whileAt);
        statement = loop;
        return e;
    }
    if (const char* q = SkipWord(p, "for")) {
        if (*q != '(') return Fail(p, kErrorNoConditionParen, "for");
        const char* r = SkipSpace(q + 1);
        if (r == nullptr) return AbortParse();
        // A for statement declares nothing: its parts are expressions only. Without both
        // `;` it is no for statement, and the caller's message stands at the word.
        CExpression* initial = nullptr;
        CExpression* condition = nullptr;
        CExpression* step = nullptr;
        // In `for (;;)` the first part leaves the cursor on the first `;`, the second on the
        // second and the third on `)`, and all three stay null.
        r = ParseForPart(r, initial);
        if (*r != ';' || (r = SkipSpace(r + 1)) == nullptr) return nullptr;
        r = ParseForPart(r, condition);
        if (*r != ';' || (r = SkipSpace(r + 1)) == nullptr) return nullptr;
        r = ParseForPart(r, step);
        if (*r != ')') return FailExpected(r, ')');
        if ((r = SkipSpace(r + 1)) == nullptr) return AbortParse();
        auto* loop = new CForStatement(p, initial, condition, step);
        CStatement* body = nullptr;
        if ((r = ParseStatement(r, body, block, loop, loop, currentSwitch, true)) == nullptr) {
            return nullptr;
        }
        loop->SetBody(body);
        statement = loop;
        return r;
    }
    return nullptr;
}

const char* ParseJumpStatement(const char* p, CStatement*& statement, CBlockStatement* block,
                               CStatement* breakTarget, CLoopStatement* continueTarget,
                               CSwitchStatement*) {
    g_currentBlock = block;
    if (const char* q = SkipWord(p, "goto")) {
        CString name;
        const char* r = ParseIdentifier(q, name);
        // With no name, or a reserved word in its place, there is no abort, so the caller's
        // message stands at `goto`.
        if (r == nullptr) return nullptr;
        if ((r = ExpectSemicolon(r)) == nullptr) return nullptr;
        statement = new CGotoStatement(p, name);
        return r;
    }
    if (const char* q = SkipWord(p, "continue")) {
        if (continueTarget == nullptr) return Fail(p, kErrorMisplaced, "continue");
        if ((q = ExpectSemicolon(q)) == nullptr) return nullptr;
        statement = new CContinueStatement(p, continueTarget);
        return q;
    }
    if (const char* q = SkipWord(p, "break")) {
        if (breakTarget == nullptr) return Fail(p, kErrorMisplaced, "break");
        if ((q = ExpectSemicolon(q)) == nullptr) return nullptr;
        statement = new CBreakStatement(p, breakTarget);
        return q;
    }
    if (const char* q = SkipWord(p, "return")) {
        CExpression* expression = nullptr;
        const char* r = ParseExpression(q, expression);
        // `return;` lands here, and so does text that is no expression; the latter then fails the
        // value test or the `;` test below.
        if (r == nullptr) {
            expression = nullptr;
            r = q;
        }
        // Only a function of exactly void returns nothing; a void pointer needs a value.
        const TypeCode returnType = g_currentFunction->returnType;
        // A star adds 1 to the type code, so `void*` is TYPE_VOID + 1 and is held to the rule for
        // functions that return a value.
        if (expression != nullptr && returnType == TYPE_VOID) {
            return Fail(p, kErrorVoidReturnsValue, g_currentFunction->name.text);
        }
        if (expression == nullptr && returnType != TYPE_VOID) {
            return Fail(p, kErrorMustReturnValue, g_currentFunction->name.text);
        }
        if ((r = ExpectSemicolon(r)) == nullptr) return nullptr;
        statement = new CReturnStatement(p, expression);
        return r;
    }
    return nullptr;
}
