// The statement parser: function bodies into trees of statement nodes.
#pragma once

#include "script/ScriptTexts.h"

class CBlockStatement;
class CLoopStatement;
class CStatement;
class CSwitchStatement;

// Every routine takes the cursor and the statement context: the enclosing block, the break
// target (innermost loop or switch), the continue target (innermost loop) and the current
// switch. It answers the cursor behind the statement and the blanks after it, or null; a
// null with g_parseAborted set means the body is abandoned.

// With `mustBeStatement` clear a text that is no statement answers null silently; with it
// set it is the `;` form of Error1029 and an abort.
const char* ParseStatement(const char* p, CStatement*& statement, CBlockStatement* block,
                           CStatement* breakTarget, CLoopStatement* continueTarget,
                           CSwitchStatement* currentSwitch, bool mustBeStatement);
// A brace group; the block is stored in `out` as soon as it is made.
const char* ParseBlock(const char* p, CBlockStatement*& out, CBlockStatement* enclosing,
                       CStatement* breakTarget, CLoopStatement* continueTarget,
                       CSwitchStatement* currentSwitch);
// Statements appended to `block` until one does not parse: the cursor behind the last.
const char* ParseStatementList(const char* p, CBlockStatement* block, CStatement* breakTarget,
                               CLoopStatement* continueTarget, CSwitchStatement* currentSwitch);

const char* ParseLabeledStatement(const char* p, CStatement*& statement, CBlockStatement* block,
                                  CStatement* breakTarget, CLoopStatement* continueTarget,
                                  CSwitchStatement* currentSwitch);
const char* ParseExpressionStatement(const char* p, CStatement*& statement, CBlockStatement* block);
const char* ParseSelectionStatement(const char* p, CStatement*& statement, CBlockStatement* block,
                                    CStatement* breakTarget, CLoopStatement* continueTarget,
                                    CSwitchStatement* currentSwitch);
const char* ParseIterationStatement(const char* p, CStatement*& statement, CBlockStatement* block,
                                    CStatement* breakTarget, CLoopStatement* continueTarget,
                                    CSwitchStatement* currentSwitch);
const char* ParseJumpStatement(const char* p, CStatement*& statement, CBlockStatement* block,
                               CStatement* breakTarget, CLoopStatement* continueTarget,
                               CSwitchStatement* currentSwitch);

// Statements nest on the host stack (blocks, if/else chains, loops, labels before labels).
// Beyond this depth the statement that goes too deep gets Error3005 and the body is
// abandoned like any syntax error.
constexpr int kMaxStatementNesting = 4096;

// kErrorBadCondition (Error1010) and kErrorBadExpression (Error1014) take the statement's word.
