// One element of a chain of statements: a block's items, a function's labels, a switch's cases.
#pragma once

#include "script/runtime/ScriptObject.h"

class CStatement;

// Holds one statement (or label) and, through the chain, the items behind it. A block's
// items own their statements; the label list and the case list only refer to labels that
// their blocks own, so they clear the references (ReleaseList) instead of deleting them.
class CStatementItem : public CScriptObject {
public:
    CStatementItem* next = nullptr;
    CStatement* statement;

    explicit CStatementItem(CStatement* statement) : statement(statement) {}
    // Deletes its statement while it is live, then the items behind it while each is live,
    // in a loop, so that a long chain never becomes stack depth.
    ~CStatementItem() override;

    // Clears the statement of every item of the chain, then deletes the items.
    static void ReleaseList(CStatementItem* first);
};

// The items of one chain with its end, so that appending takes constant time.
struct CStatementChain {
    CStatementItem* first = nullptr;
    CStatementItem* last = nullptr;

    // Appends a new item holding the statement; answers the item.
    CStatementItem* Append(CStatement* statement);
};
