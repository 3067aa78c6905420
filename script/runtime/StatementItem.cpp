// One element of a chain of statements: a block's items, a function's labels, a switch's cases.
#include "script/runtime/StatementItem.h"

#include "script/runtime/Statement.h"

CStatementItem::~CStatementItem() {
    // The statement may already be gone with the registry, so it is deleted only while live.
    if (statement != nullptr && IsLiveScriptObject(statement)) delete statement;
    statement = nullptr;
    CStatementItem* behind = next;
    next = nullptr;
    while (behind != nullptr && IsLiveScriptObject(behind)) {
        CStatementItem* after = behind->next;
        // Cutting the link before the delete leaves that item's destructor no chain to follow, so
        // items go one at a time from this loop.
        behind->next = nullptr;
        delete behind;
        behind = after;
    }
}

void CStatementItem::ReleaseList(CStatementItem* first) {
    if (first == nullptr || !IsLiveScriptObject(first)) return;
    for (CStatementItem* item = first; item != nullptr && IsLiveScriptObject(item);
         item = item->next) {
        // With the references cleared, the delete below removes the items but leaves the labels to
        // their blocks.
        item->statement = nullptr;
    }
    delete first;
}

CStatementItem* CStatementChain::Append(CStatement* statement) {
    auto* item = new CStatementItem(statement);
    if (last == nullptr) {
        first = item;
    } else {
        last->next = item;
    }
    last = item;
    return item;
}
