// Call frames on the script frame stack, the flat executor and the call nesting guard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Sanitizers.h"
#include "platform/ScriptAddress.h"
#include "script/runtime/ScriptFault.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/Statement.h"

class CExpression;
class CFlatForm;
class CScriptFunction;
class CScriptSource;
struct CFlatOp;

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
    // The flat loop's view of the frame while its function runs there (FlatForm.cpp): the
    // bases of the operations' slots, the operations, the form and where the run's
    // temporaries begin; for a frame the loop entered for a call, the caller's call
    // operation, where the caller's run goes on once this one ends. Unset otherwise.
    struct FlatRun {
        uint8_t* bases[4];
        const CFlatOp* ops;
        CFlatForm* form;
        size_t temps;
        const CFlatOp* resumeAt;
    } flat;

    // Pushes the frame's cells. Raises the nesting fault at kMaxCallDepth or with too
    // little host stack left, and the arena fault when the frame stack is full, both at
    // the call node.
    // Inline (below): every call pays for it.
    inline CCallFrame(CScriptFunction* function, ScriptAddr result,
                      const CExpression* call = nullptr);
    // The frame of a call the flat loop makes from `caller`'s run into a function whose
    // flat form is ready: the function is laid out and the frame stack holds the caller's
    // frame, and the loop takes no host stack for it, so only the depth and the frame
    // stack's room are checked. `previous` is the caller from the start.
    struct FromFlatLoop {};
    inline CCallFrame(CScriptFunction* function, ScriptAddr result, const CExpression* call,
                      CCallFrame& caller, FromFlatLoop);
    // Destroys the string cells, poisons the region and unlinks the frame. Frames go in
    // the reverse order of their making (the normal path pops the newest).
    inline ~CCallFrame();
    CCallFrame(const CCallFrame&) = delete;
    CCallFrame& operator=(const CCallFrame&) = delete;

    // Frames come and go with every call: their memory is kept for reuse instead of going
    // back to the host heap each time.
    static inline void* operator new(size_t size);
    static inline void operator delete(void* memory);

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
    // The frame made before this one that is still live; null for the oldest.
    CCallFrame* Older() const { return m_older; }

private:
    CCallFrame* m_older;        // live-frame list, oldest at the end
    const uint32_t* m_offsets;  // the function's cell offsets from the frame base

    // What both constructors do once the checks before the push passed.
    [[gnu::always_inline]] inline void Push(const CFrameLayout& layout);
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

// What the frames' inline paths share with CallFrame.cpp.
namespace call_frame_detail {

// The frame stack: one FRAME block, made when the first frame is pushed; all of it is
// poisoned but the cells of the frames on it.
constexpr uint32_t kFrameStackSize = 64u << 20;

extern uint32_t g_stackBegin;
extern uint32_t g_stackTop;
extern uint32_t g_stackEnd;  // g_stackBegin + kFrameStackSize
// The highest frame base at which a small frame is laid in whole words: the words it
// writes lie within the frame stack.
extern uint32_t g_smallLayoutLimit;
extern CCallFrame* g_newestFrame;
extern uintptr_t g_hostStackLow;  // the lowest usable address of the scripts' thread stack

// Frames are pooled unless the build checks memory itself: there every frame keeps its
// own heap block, so that a frame touched after it was freed is still caught.
#if defined(KESTU_ADDRESS_SANITIZER)
#define KESTU_FRAME_POOL 0
#else
#define KESTU_FRAME_POOL 1
#endif

#if KESTU_FRAME_POOL
struct PooledFrame {
    PooledFrame* next;
};
extern PooledFrame* g_framePool;
#endif

[[gnu::noinline, gnu::cold]] void MeasureHostStack();
[[gnu::noinline, gnu::cold]] void LayOut(CScriptFunction& function);
// Makes the frame stack when there is none (or the arena was started afresh since).
[[gnu::noinline]] void MakeFrameStack();
// Lays out and clears the cells of a frame that is not plain (or lies too near the frame
// stack's end to be laid in whole words): the shadow, the zeros and the empty strings, then
// the strings destroyed and the region poisoned again.
[[gnu::noinline]] void LayCells(const CCallFrame& frame);
[[gnu::noinline]] void ClearCells(const CCallFrame& frame);

[[gnu::always_inline]] inline bool HostStackLow() {
    if (g_hostStackLow == 0) MeasureHostStack();
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return g_hostStackLow != 0 && here - g_hostStackLow < kMinHostStackLeft;
}

}  // namespace call_frame_detail

inline CCallFrame::CCallFrame(CScriptFunction* function, ScriptAddr result, const CExpression* call)
    : function(function),
      result(result),
      depth(g_currentFrame ? g_currentFrame->depth + 1 : 1),
      call(call) {
    using namespace call_frame_detail;
    if (depth >= kMaxCallDepth || HostStackLow()) {
        RaiseScriptFault(ScriptFaultKind::NestingTooDeep, 0, 0, call);
    }
    if (!function->frame.done) LayOut(*function);
    if (g_stackBegin == 0 || g_newestFrame == nullptr) MakeFrameStack();
    Push(function->frame);
}

inline CCallFrame::CCallFrame(CScriptFunction* function, ScriptAddr result, const CExpression* call,
                              CCallFrame& caller, FromFlatLoop)
    : function(function), result(result), previous(&caller), depth(caller.depth + 1), call(call) {
    if (depth >= kMaxCallDepth) RaiseScriptFault(ScriptFaultKind::NestingTooDeep, 0, 0, call);
    Push(function->frame);
}

inline void CCallFrame::Push(const CFrameLayout& layout) {
    using namespace call_frame_detail;
    m_offsets = layout.offsets.data();
    if (layout.size > g_stackEnd - g_stackTop) {
        RaiseScriptFault(ScriptFaultKind::OutOfMemory, 0, layout.size, call);
    }
    locals = g_stackTop;
    g_stackTop += layout.size;
    if (layout.plain && locals <= g_smallLayoutLimit) {
        g_scriptMemory.MarkSmallLayout(ScriptAddr{locals}, layout.smallShadow);
    } else {
        LayCells(*this);
    }
    m_older = g_newestFrame;
    g_newestFrame = this;
}

inline CCallFrame::~CCallFrame() {
    using namespace call_frame_detail;
    const CFrameLayout& layout = function->frame;
    if (layout.plain && locals <= g_smallLayoutLimit) {
        g_scriptMemory.PoisonSmallLayout(ScriptAddr{locals});
    } else {
        ClearCells(*this);
    }
    g_stackTop = locals;
    // Frames go newest first; the list is unlinked from its head.
    if (g_newestFrame == this) g_newestFrame = m_older;
}

inline void* CCallFrame::operator new(size_t size) {
#if KESTU_FRAME_POOL
    using namespace call_frame_detail;
    if (g_framePool != nullptr && size == sizeof(CCallFrame)) {
        void* memory = g_framePool;
        g_framePool = g_framePool->next;
        return memory;
    }
#endif
    return ::operator new(size);
}

inline void CCallFrame::operator delete(void* memory) {
#if KESTU_FRAME_POOL
    using namespace call_frame_detail;
    if (memory == nullptr) return;
    auto* block = static_cast<PooledFrame*>(memory);
    block->next = g_framePool;
    g_framePool = block;
#else
    ::operator delete(memory);
#endif
}
