// Call frames on the script frame stack, the flat executor and the call nesting guard.
#include "script/runtime/CallFrame.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "script/nodes/Expression.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/FastForm.h"
#include "script/runtime/FlatForm.h"
#include "script/runtime/ScriptFault.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/TypeHandler.h"
#include "script/runtime/Variable.h"

CCallFrame* g_currentFrame = nullptr;
uint64_t g_callFrameResets = 0;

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

[[gnu::noinline, gnu::cold]] void MeasureHostStack() {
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

[[gnu::noinline, gnu::cold]] void LayOut(CScriptFunction& function) {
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
        if (local->type == TYPE_STRING) {
            layout.stringLocals.push_back(index);
            layout.stringVariables.push_back(local);
        }
        offset += RoundUp8(size) + kCellGap;
        if (offset > kFrameStackSize) break;  // can never be pushed; refused at the call
    }
    layout.size = offset > kFrameStackSize ? kFrameStackSize + 1 : uint32_t(offset);
    if (layout.size <= kFrameStackSize) {
        // Whole granules of each cell addressable, a partial last one by its byte count,
        // the gap behind it poisoned.
        constexpr uint32_t g = CScriptMemory::kGranule;
        layout.shadow.assign(layout.size / g, CScriptMemory::kShadowRedZone);
        for (size_t i = 0; i < layout.cellSizes.size(); ++i) {
            const uint32_t size = layout.cellSizes[i];
            uint8_t* cell = layout.shadow.data() + layout.offsets[i] / g;
            std::fill(cell, cell + size / g, uint8_t{0});
            if (size % g != 0) cell[size / g] = uint8_t(size % g);
        }
        if (layout.size <= CScriptMemory::kSmallLayoutBytes) {
            uint8_t word[8];
            std::fill(std::begin(word), std::end(word), CScriptMemory::kShadowRedZone);
            std::copy(layout.shadow.begin(), layout.shadow.end(), word);
            std::memcpy(&layout.smallShadow, word, sizeof word);
            layout.small = true;
        }
    }
    layout.done = true;
}

// Frames are pooled unless the build checks memory itself: there every frame keeps its
// own heap block, so that a frame touched after it was freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define KESTU_FRAME_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTU_FRAME_POOL 0
#endif
#endif
#ifndef KESTU_FRAME_POOL
#define KESTU_FRAME_POOL 1
#endif

#if KESTU_FRAME_POOL
struct PooledFrame {
    PooledFrame* next;
};
PooledFrame* g_framePool = nullptr;
#endif

// Makes the frame stack when there is none (or the arena was started afresh since).
[[gnu::noinline]] void MakeFrameStack() {
    if (g_stackBegin != 0 &&
        g_scriptMemory.IsBlockStart(ScriptAddr{g_stackBegin}, BlockTag::FRAME)) {
        g_stackTop = g_stackBegin;
        return;
    }
    const ScriptAddr block = g_scriptMemory.Allocate(kFrameStackSize, BlockTag::FRAME);
    g_scriptMemory.MarkPoisoned(block, kFrameStackSize);
    g_stackBegin = g_stackTop = ToOffset(block);
}

}  // namespace

CCallFrame::CCallFrame(CScriptFunction* function, ScriptAddr result, const CExpression* call)
    : function(function),
      result(result),
      depth(g_currentFrame ? g_currentFrame->depth + 1 : 1),
      call(call) {
    if (depth >= kMaxCallDepth || HostStackLow()) {
        RaiseScriptFault(ScriptFaultKind::NestingTooDeep, 0, 0, call);
    }
    if (!function->frame.done) LayOut(*function);
    const CFrameLayout& layout = function->frame;
    m_offsets = layout.offsets.data();
    if (g_stackBegin == 0 || g_newestFrame == nullptr) MakeFrameStack();
    if (uint64_t(g_stackTop) + layout.size > uint64_t(g_stackBegin) + kFrameStackSize) {
        RaiseScriptFault(ScriptFaultKind::OutOfMemory, 0, layout.size, call);
    }
    locals = g_stackTop;
    g_stackTop += layout.size;
    // Everything above the newest frame is poisoned stack: a small frame is laid in whole
    // words while the stack's last bytes are still above it.
    if (layout.small && uint64_t(locals) + CScriptMemory::kSmallLayoutBytes <=
                            uint64_t(g_stackBegin) + kFrameStackSize) {
        g_scriptMemory.MarkSmallLayout(ScriptAddr{locals}, layout.smallShadow);
    } else {
        g_scriptMemory.MarkLayout(ScriptAddr{locals}, layout.shadow.data(),
                                  uint32_t(layout.shadow.size()));
    }
    for (size_t s = 0; s < layout.stringLocals.size(); ++s) {
        const CVariable* local = layout.stringVariables[s];
        local->handler->Prepare(LocalCell(layout.stringLocals[s]), local->elementCount);
    }
    m_older = g_newestFrame;
    g_newestFrame = this;
    ++g_liveFrames;
}

CCallFrame::~CCallFrame() {
    const CFrameLayout& layout = function->frame;
    for (size_t s = 0; s < layout.stringLocals.size(); ++s) {
        const CVariable* local = layout.stringVariables[s];
        local->handler->Destroy(LocalCell(layout.stringLocals[s]), local->elementCount);
    }
    if (layout.small && uint64_t(locals) + CScriptMemory::kSmallLayoutBytes <=
                            uint64_t(g_stackBegin) + kFrameStackSize) {
        g_scriptMemory.PoisonSmallLayout(ScriptAddr{locals});
    } else {
        g_scriptMemory.PoisonLayout(ScriptAddr{locals}, uint32_t(layout.shadow.size()));
    }
    g_stackTop = locals;
    // Frames go newest first; the list is unlinked from its head.
    if (g_newestFrame == this) g_newestFrame = m_older;
    --g_liveFrames;
}

void* CCallFrame::operator new(size_t size) {
#if KESTU_FRAME_POOL
    if (g_framePool != nullptr && size == sizeof(CCallFrame)) {
        void* memory = g_framePool;
        g_framePool = g_framePool->next;
        return memory;
    }
#endif
    return ::operator new(size);
}

void CCallFrame::operator delete(void* memory) {
#if KESTU_FRAME_POOL
    if (memory == nullptr) return;
    auto* block = static_cast<PooledFrame*>(memory);
    block->next = g_framePool;
    g_framePool = block;
#else
    ::operator delete(memory);
#endif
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
        next = function->body->entry;
        if (!g_useFastForm || !RunFlatForm(*this)) RunStatements();
    }
    // 6
    g_currentFrame = previous;
    previous = nullptr;
    g_frameBase = savedBase;
}

void StoreIntoEngineCell(CExpression* expression, ScriptAddr cell) {
    if (expression->type == TYPE_INT || IsPointerType(expression->type)) {
        // A variable's cell is read in place, without evaluating its node.
        const int32_t value =
            expression->leaf == CExpression::Leaf::Cell
                ? g_scriptMemory.LoadUnchecked<int32_t>(expression->cellVariable->CellAddress())
                : expression->EvaluateInt();
        g_scriptMemory.StoreUnchecked<int32_t>(cell, value);
    } else {
        expression->EvaluateInto(cell);
    }
}

void DeleteCallFrames() {
    ++g_callFrameResets;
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

namespace {

// The source of a running frame whose text holds `position`, innermost first; null when
// none does (a node made without a place, or no frame at all).
const CScriptSource* RunningSourceHolding(const char* position) {
    if (position == nullptr) return nullptr;
    for (const CCallFrame* f = g_currentFrame; f != nullptr; f = f->previous) {
        const CScriptSource* source = f->function->source;
        if (source != nullptr && source->Holds(position)) return source;
    }
    return nullptr;
}

CScriptFaultPlace PlaceOf(const char* position) {
    const CScriptSource* source = RunningSourceHolding(position);
    return source != nullptr ? CScriptFaultPlace{source, source->LineOf(position)}
                             : CScriptFaultPlace{};
}

}  // namespace

CScriptFaultPlace PlaceScriptFault() {
    // A node's line is read in the source that holds it, which need not be the innermost
    // frame's: path and line always come from the same text.
    if (g_scriptFault.node != nullptr) {
        const CScriptFaultPlace place = PlaceOf(g_scriptFault.node->position);
        if (place.source != nullptr) return place;
    }
    for (const CCallFrame* f = g_currentFrame; f != nullptr; f = f->previous) {
        const CScriptSource* source = f->function->source;
        if (source == nullptr) {
            // A built-in's frame has no source of its own: the call that reached it, else
            // whatever the frame below was running.
            if (f->call != nullptr) {
                const CScriptFaultPlace place = PlaceOf(f->call->position);
                if (place.source != nullptr) return place;
            }
            continue;
        }
        // Before its first statement a frame can only be at its function's head.
        const char* position = f->statement != nullptr ? f->statement->position : nullptr;
        if (!source->Holds(position)) position = f->function->position;
        return {source, source->Holds(position) ? source->LineOf(position) : 0};
    }
    return {};
}
