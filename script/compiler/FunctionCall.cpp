// The untyped side of calls: argument lists and the call node the parser makes.
#include "script/compiler/FunctionCall.h"

#include <algorithm>
#include <cstdio>

#include "script/compiler/Resolvers.h"

// Builds a call's argument list and later trades the untyped call for a typed one. AddArgument
// appends through CArgument::Append, with m_lastArgument as the tail; Optimize hands the list to
// CreateFunctionCall, then frees only the elements. Destructors ask IsLiveScriptObject before
// deleting, so an object already gone is skipped.
CArgument::~CArgument() {
    if (expression != nullptr && IsLiveScriptObject(expression)) delete expression;
    expression = nullptr;
    CArgument* behind = next;
    next = nullptr;
    while (behind != nullptr && IsLiveScriptObject(behind)) {
        CArgument* after = behind->next;
        behind->next = nullptr;  // so that its own destructor deletes only its expression
        delete behind;
        behind = after;
    }
}

void CArgument::ReleaseList(CArgument* first) {
    // Without this pass the element destructors would delete expressions that the typed call now
    // owns.
    for (CArgument* a = first; a != nullptr; a = a->next) a->expression = nullptr;
    if (first != nullptr && IsLiveScriptObject(first)) delete first;
}

CFunctionCall::CFunctionCall(const char* position, const CString& name)
    : CUntypedExpression(TYPE_VOID, position), name(name) {}

CFunctionCall::~CFunctionCall() {
    if (arguments != nullptr && IsLiveScriptObject(arguments)) delete arguments;
    arguments = nullptr;
}

void CArgument::Append(CArgument*& first, CArgument*& last, CExpression* expression) {
    CArgument* argument = new CArgument(expression);
    if (last == nullptr) {
        first = argument;
    } else {
        last->next = argument;
    }
    last = argument;
}

void CFunctionCall::AddArgument(CExpression* expression) {
    CArgument::Append(arguments, m_lastArgument, expression);
    ++argumentCount;
    // One above the tallest argument so far: from height 1, arguments of heights 2 and 5 raise it
    // to 3, then 6.
    height = std::max(height, 1 + NodeHeight(expression));
}

CExpression* CFunctionCall::Optimize() {
    CExpression* typed = CreateFunctionCall(position, name, function, argumentCount, arguments);
    CArgument::ReleaseList(arguments);
    arguments = nullptr;
    m_lastArgument = nullptr;
    // The node must come from new, and afterwards the caller may use only the returned pointer,
    // which is null if resolving failed.
    delete this;
    return typed;
}

void CFunctionCall::DumpSelf(int) {
    std::printf("CFunctionCall( %s )\n", name.text);
}

CFunctionCall* NewFunctionCall(const char* position, const CString& name) {
    return new CFunctionCall(position, name);
}
