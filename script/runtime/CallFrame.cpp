// Call frames on the script frame stack, the flat executor and the call nesting guard.
#include "script/runtime/CallFrame.h"

#include <pthread.h>

#include "script/runtime/BlockStatement.h"
#include "script/runtime/ScriptFault.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/TypeHandler.h"
#include "script/runtime/Variable.h"

CCallFrame* g_currentFrame = nullptr;

namespace {

// The frame stack: one FRAME block, made when the first frame is pushed; all of it is
// poisoned but the cells of the frames on it.
constexpr uint32_t kFrameStackSize = 64u << 20;
constexpr uint32_t kCellGap = 8;  // poisoned bytes behind every cell

uint32_t g_stackBegin = 0;
uint32_t g_stackTop = 0;
CCallFrame* g_newestFrame = nullptr;
int g_liveFrames = 0;

uintptr_t g_hostStackLow = 0;  // the lowest usable address of the scripts' thread stack

constexpr uint32_t RoundUp8(uint64_t n) {
    return uint32_t((n + 7) & ~uint64_t(7));
}

void MeasureHostStack() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0) {
        g_hostStackLow = reinterpret_cast<uintptr_t>(low);
    }
    pthread_attr_destroy(&attr);
}

bool HostStackLow() {
    if (g_hostStackLow == 0) MeasureHostStack();
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return g_hostStackLow != 0 && here - g_hostStackLow < kMinHostStackLeft;
}

void LayOut(CScriptFunction& function) {
    CFrameLayout& layout = function.frame;
    uint64_t offset = 0;
    int index = 0;
    for (CDeclaration* d = function.locals.head; d != nullptr; d = d->next, ++index) {
        auto* local = static_cast<CVariable*>(d);
        const uint64_t size = local->CellSize();
        local->cell = uint32_t(offset);
        layout.offsets.push_back(uint32_t(offset));
        layout.cellSizes.push_back(uint32_t(size));
        if (size == 0) continue;
        if (local->type == TYPE_STRING) layout.stringLocals.push_back(index);
        offset += RoundUp8(size) + kCellGap;
        if (offset > kFrameStackSize) break;  // can never be pushed; refused at the call
    }
    layout.size = offset > kFrameStackSize ? kFrameStackSize + 1 : uint32_t(offset);
    layout.done = true;
}

// Makes the frame stack when there is none (or the arena was started afresh since).
void EnsureFrameStack() {
    if (g_stackBegin != 0 && g_newestFrame != nullptr) return;
    if (g_stackBegin != 0 &&
        g_scriptMemory.IsBlockStart(ScriptAddr{g_stackBegin}, BlockTag::FRAME)) {
        g_stackTop = g_stackBegin;
        return;
    }
    const ScriptAddr block = g_scriptMemory.Allocate(kFrameStackSize, BlockTag::FRAME);
    g_scriptMemory.MarkPoisoned(block, kFrameStackSize);
    g_stackBegin = g_stackTop = ToOffset(block);
}

CVariable* LocalAt(CScriptFunction& function, int index) {
    CDeclaration* d = function.locals.head;
    for (int i = 0; i < index; ++i) d = d->next;
    return static_cast<CVariable*>(d);
}

}  // namespace

CCallFrame::CCallFrame(CScriptFunction* function, ScriptAddr result)
    : function(function), result(result), depth(g_currentFrame ? g_currentFrame->depth + 1 : 1) {
    if (depth >= kMaxCallDepth || HostStackLow()) {
        RaiseScriptFault(ScriptFaultKind::NestingTooDeep, 0, 0, nullptr);
    }
    if (!function->frame.done) LayOut(*function);
    const CFrameLayout& layout = function->frame;
    EnsureFrameStack();
    if (uint64_t(g_stackTop) + layout.size > uint64_t(g_stackBegin) + kFrameStackSize) {
        RaiseScriptFault(ScriptFaultKind::OutOfMemory, 0, layout.size, nullptr);
    }
    locals = g_stackTop;
    g_stackTop += layout.size;
    for (size_t i = 0; i < layout.cellSizes.size(); ++i) {
        if (layout.cellSizes[i] != 0) {
            g_scriptMemory.MarkAddressable(ScriptAddr{locals + layout.offsets[i]},
                                           layout.cellSizes[i]);
        }
    }
    for (int i : layout.stringLocals) {
        const CVariable* local = LocalAt(*function, i);
        local->handler->Prepare(LocalCell(i), local->elementCount);
    }
    m_older = g_newestFrame;
    g_newestFrame = this;
    ++g_liveFrames;
}

CCallFrame::~CCallFrame() {
    const CFrameLayout& layout = function->frame;
    for (int i : layout.stringLocals) {
        const CVariable* local = LocalAt(*function, i);
        local->handler->Destroy(LocalCell(i), local->elementCount);
    }
    if (layout.size != 0) g_scriptMemory.MarkPoisoned(ScriptAddr{locals}, layout.size);
    g_stackTop = locals;
    // Frames go newest first; the list is unlinked from its head.
    if (g_newestFrame == this) g_newestFrame = m_older;
    --g_liveFrames;
}

ScriptAddr CCallFrame::LocalCell(int i) const {
    return ScriptAddr{locals + function->frame.offsets[size_t(i)]};
}

void CCallFrame::ExecuteFunction() {
    // 1 and 2: this frame becomes current. Nothing here is restored by a destructor: a
    // game-flow exception or a reset may have freed every frame by the time it passes.
    previous = g_currentFrame;
    const uint32_t savedBase = g_frameBase;
    g_currentFrame = this;
    g_frameBase = locals;
    if (function->handler != nullptr) {
        function->handler();  // 3
    } else if (function->runnable) {
        // 4: the flat loop; statics keep their addresses, so there is no storage to select.
        mode = MODE_ENTER;
        next = function->body;
        while (next != nullptr) next->Execute(mode);
    }
    // 6
    g_currentFrame = previous;
    previous = nullptr;
    g_frameBase = savedBase;
}

void DeleteCallFrames() {
    while (g_newestFrame != nullptr) delete g_newestFrame;
    g_currentFrame = nullptr;
    g_frameBase = 0;
}

void RunInNewFrame(CScriptFunction* function) {
    auto* frame = new CCallFrame(function, ScriptAddr{0});
    frame->ExecuteFunction();
    delete frame;
}

int LiveCallFrameCount() {
    return g_liveFrames;
}
