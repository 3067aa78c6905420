// Call frames on the script frame stack, the flat executor and the call nesting guard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ScriptAddress.h"
#include "script/runtime/Statement.h"

class CExpression;
class CScriptFunction;
class CScriptSource;

// Deeper nesting is a hard fault: runaway recursion must stop the script with a message
// instead of overflowing the host stack.
constexpr int kMaxCallDepth = 10000;
// Below this much host stack left a call is refused in the same way, whatever the depth.
constexpr uintptr_t kMinHostStackLeft = 256 * 1024;

// One activation. Its cells lie in one region of the frame stack (a FRAME block of the
// arena), pushed when the frame is made: zeroed, string cells empty, gaps poisoned. A frame
// also sits on the live-frame list in creation order, which owns it; DeleteCallFrames frees
// the whole list after a game-flow exception or a script fault left frames behind.
class CCallFrame {
public:
    uint32_t locals;                 // script address of the frame's first cell (its base)
    CScriptFunction* function;       // the function run in this frame
    CStatement* next = nullptr;      // the statement to execute next; null ends the run
    ExecMode mode = MODE_ENTER;      // handed to `next`
    ScriptAddr result;               // the caller's result cell; null address when none
    CCallFrame* previous = nullptr;  // the frame current when this one started to run
    int depth;                       // the current frame's depth plus 1
    // The statement being run in this frame, set by the executor before each one it runs
    // (and by a loop for each turn of a body it runs in place): a fault with no node of its
    // own is placed there. Null until the first statement starts.
    const CStatement* statement = nullptr;
    const CExpression* call;  // the call node that made the frame; null for a run by name

    // Pushes the frame's cells. Raises the nesting fault at kMaxCallDepth or with too
    // little host stack left, and the arena fault when the frame stack is full, both at
    // the call node.
    CCallFrame(CScriptFunction* function, ScriptAddr result, const CExpression* call = nullptr);
    // Destroys the string cells, poisons the region and unlinks the frame. Frames go in
    // the reverse order of their making (the normal path pops the newest).
    ~CCallFrame();
    CCallFrame(const CCallFrame&) = delete;
    CCallFrame& operator=(const CCallFrame&) = delete;

    // Frames come and go with every call: their memory is kept for reuse instead of going
    // back to the host heap each time.
    static void* operator new(size_t size);
    static void operator delete(void* memory);

    // Runs the function in this frame: a handler, or the body statement after statement.
    // On the normal path the current frame and frame base are restored; an exception
    // passes with nothing restored.
    void ExecuteFunction();
    // The tree executor's loop: runs statements from `next` in `mode` until none is left.
    void RunStatements() {
        while (CStatement* const running = next) {
            statement = running;
            running->Execute(mode);
        }
    }

    // The cell of local i (parameters first): what a built-in's handler reads its
    // arguments from.
    ScriptAddr LocalCell(int i) const { return ScriptAddr{locals + m_offsets[i]}; }

private:
    CCallFrame* m_older;        // live-frame list, oldest at the end
    const uint32_t* m_offsets;  // the function's cell offsets from the frame base
};

// The frame of the running function; null when no script function runs.
extern CCallFrame* g_currentFrame;

// The running frame's next statement and mode.
inline void SetNext(CStatement* statement, ExecMode mode) {
    g_currentFrame->next = statement;
    g_currentFrame->mode = mode;
}

// Stores the value of `expression`, of the cell's own type, into a cell the engine made
// (a parameter, a result). An int or pointer value is stored unchecked, as the engine's
// cells are; any other goes through the node's own store.
void StoreIntoEngineCell(CExpression* expression, ScriptAddr cell);

// Frees every live frame, newest first, and clears g_currentFrame and the frame base.
void DeleteCallFrames();

// A run by name: a frame without result cell, run and freed on the normal path.
void RunInNewFrame(CScriptFunction* function);

// The number of live frames (tests and diagnostics).
int LiveCallFrameCount();

// Counts the runs of DeleteCallFrames: a run that finds it unchanged after an exception
// knows that its frame is still live (a reset may have freed every frame before throwing).
extern uint64_t g_callFrameResets;

// Where the last hard fault (g_scriptFault) lies in the scripts, as the running frames show
// it: the source that holds the faulting node; without one, the call that reached the
// innermost frame when that is a built-in's, else the statement the innermost script frame
// was running. Null source and line 0 when no script function ran.
struct CScriptFaultPlace {
    const CScriptSource* source = nullptr;
    int line = 0;
};
CScriptFaultPlace PlaceScriptFault();
