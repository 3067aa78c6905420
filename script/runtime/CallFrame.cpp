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
#include "script/runtime/RunWatch.h"
#include "script/runtime/ScriptFault.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/TypeHandler.h"
#include "script/runtime/Variable.h"

CCallFrame* g_currentFrame = nullptr;
uint64_t g_callFrameResets = 0;

namespace call_frame_detail {

uint32_t g_stackBegin = 0;
uint32_t g_stackTop = 0;
uint32_t g_stackEnd = 0;
uint32_t g_smallLayoutLimit = 0;
CCallFrame* g_newestFrame = nullptr;
uintptr_t g_hostStackLow = 0;
#if KESTU_FRAME_POOL
PooledFrame* g_framePool = nullptr;
#endif

}  // namespace call_frame_detail

using namespace call_frame_detail;

namespace {

constexpr uint32_t kCellGap = 8;  // poisoned bytes behind every cell

constexpr uint32_t RoundUp8(uint64_t n) {
    return uint32_t((n + 7) & ~uint64_t(7));
}

}  // namespace

namespace call_frame_detail {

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
        layout.plain = layout.small && layout.stringLocals.empty();
    }
    layout.done = true;
}

void MakeFrameStack() {
    if (g_stackBegin != 0 &&
        g_scriptMemory.IsBlockStart(ScriptAddr{g_stackBegin}, BlockTag::FRAME)) {
        g_stackTop = g_stackBegin;
        return;
    }
    const ScriptAddr block = g_scriptMemory.Allocate(kFrameStackSize, BlockTag::FRAME);
    g_scriptMemory.MarkPoisoned(block, kFrameStackSize);
    g_stackBegin = g_stackTop = ToOffset(block);
    g_stackEnd = g_stackBegin + kFrameStackSize;
    g_smallLayoutLimit = g_stackEnd - CScriptMemory::kSmallLayoutBytes;
}

void LayCells(const CCallFrame& frame) {
    const CFrameLayout& layout = frame.function->frame;
    // Everything above the newest frame is poisoned stack: a small frame is laid in whole
    // words while the stack's last bytes are still above it.
    if (layout.small && frame.locals <= g_smallLayoutLimit) {
        g_scriptMemory.MarkSmallLayout(ScriptAddr{frame.locals}, layout.smallShadow);
    } else {
        g_scriptMemory.MarkLayout(ScriptAddr{frame.locals}, layout.shadow.data(),
                                  uint32_t(layout.shadow.size()));
    }
    for (size_t s = 0; s < layout.stringLocals.size(); ++s) {
        const CVariable* local = layout.stringVariables[s];
        local->handler->Prepare(frame.LocalCell(layout.stringLocals[s]), local->elementCount);
    }
}

void ClearCells(const CCallFrame& frame) {
    const CFrameLayout& layout = frame.function->frame;
    for (size_t s = 0; s < layout.stringLocals.size(); ++s) {
        const CVariable* local = layout.stringVariables[s];
        local->handler->Destroy(frame.LocalCell(layout.stringLocals[s]), local->elementCount);
    }
    if (layout.small && frame.locals <= g_smallLayoutLimit) {
        g_scriptMemory.PoisonSmallLayout(ScriptAddr{frame.locals});
    } else {
        g_scriptMemory.PoisonLayout(ScriptAddr{frame.locals}, uint32_t(layout.shadow.size()));
    }
}

}  // namespace call_frame_detail

void CCallFrame::ExecuteFunction() {
    // 1 and 2: this frame becomes current. Nothing here is restored by a destructor: a
    // game-flow exception or a reset may have freed every frame by the time it passes.
    previous = g_currentFrame;
    const uint32_t savedBase = g_frameBase;
    g_currentFrame = this;
    g_frameBase = locals;
    if (function->handler != nullptr) {
        WatchRunTurn();
        function->handler();  // 3
    } else if (function->runnable) {
        WatchRunTurn();  // a call: a turn of the run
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
    int count = 0;
    for (const CCallFrame* f = g_newestFrame; f != nullptr; f = f->Older()) ++count;
    return count;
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
