// The base of every statement node: a live script object with its place in the source.
#pragma once

#include <cstdint>

#include "script/runtime/ScriptObject.h"

enum ExecMode : int32_t {
    MODE_ENTER = 0,     // entered normally
    MODE_CONTINUE = 1,  // a loop re-entered after its body or by continue
    MODE_BREAK = 2,     // a loop or switch left by break
};

class CStatement : public CScriptObject {
public:
    const char* position;  // where the statement begins; places its messages
    // What entering this statement (MODE_ENTER) comes down to: itself, or for a block
    // without locals to initialise and for a label, the entry of the statement it hands
    // over to at once. Set by the check; the executor's jumps go straight there.
    CStatement* entry = this;

    explicit CStatement(const char* position) : position(position) {}

    // Deletes an owned child (a statement or an expression) while it is still registered and
    // forgets it; a child already deleted with the whole registry is left alone.
    template <class T>
    static void DeleteChild(T*& child) {
        if (child != nullptr && IsLiveScriptObject(child)) delete child;
        child = nullptr;
    }

    // Links the statement to its successor and checks its expressions.
    virtual bool Check(CStatement* next, ExecMode nextMode) = 0;
    // Does the statement's work and names the next statement of the running frame.
    virtual void Execute(ExecMode mode) = 0;
};
