// The storage of static and global variables: one STATIC block laid out once, init and free.
#include <vector>

#include "script/runtime/Script.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/SourceTreeWalk.h"
#include "script/runtime/TypeHandler.h"
#include "script/runtime/Variable.h"

namespace {

// Places static and global variables in one block, then initialises and frees their cells. The
// first CScript::InitVariables lays out each source's statics and then the globals; FreeVariables
// empties and poisons the cells but keeps the block, so a later init reuses the same addresses.
// The live flags on the script and on each source turn a repeated init or free into a no-op.
constexpr uint64_t kCellGap = 8;  // poisoned bytes behind every cell

constexpr uint64_t RoundUp8(uint64_t n) {
    return (n + 7) & ~uint64_t(7);
}

template <class F>
void ForEachVariable(CDeclaration* head, F f) {
    for (CDeclaration* d = head; d != nullptr; d = d->next) f(static_cast<CVariable*>(d));
}

template <class F>
void ForEachStatic(CScriptSource* source, F f) {
    ForEachVariable(source->fileStatics.head, f);
    ForEachVariable(source->staticLocals.head, f);
}

// The cell is opened before anything writes to it, and prepared before initialisers assign to it.
// The forced Init also clears variables without initialisers, which matters when the block is
// reused.
void InitCell(CVariable* v) {
    const uint64_t size = v->CellSize();
    if (size == 0) return;
    g_scriptMemory.MarkAddressable(ScriptAddr{v->cell}, uint32_t(size));
    v->handler->Prepare(ScriptAddr{v->cell}, v->elementCount);
    v->Init(true);
}

// Destroy needs the cell's contents, so poisoning comes last.
void FreeCell(CVariable* v) {
    const uint64_t size = v->CellSize();
    if (size == 0) return;
    v->handler->Destroy(ScriptAddr{v->cell}, v->elementCount);
    g_scriptMemory.MarkPoisoned(ScriptAddr{v->cell}, uint32_t(size));
}

}  // namespace

void CScriptSource::InitVariables() {
    if (variablesLive) return;
    ForEachStatic(this, InitCell);
    variablesLive = true;
}

void CScriptSource::FreeVariables() {
    if (!variablesLive) return;
    ForEachStatic(this, FreeCell);
    variablesLive = false;
}

void CScript::InitVariables() {
    if (m_variablesLive) return;
    // Laid out once, or again when the arena was started afresh since (tests).
    if (m_staticBlock == 0 ||
        !g_scriptMemory.IsBlockStart(ScriptAddr{m_staticBlock}, BlockTag::STATIC)) {
        uint64_t offset = 0;
        std::vector<CVariable*> order;
        auto place = [&](CVariable* v) {
            // Only an offset for now, as the block is allocated once the total is known. A 13-byte
            // cell at 0 puts the next one at 16 + 8 = 24; a const takes no room.
            v->cell = uint32_t(offset);
            order.push_back(v);
            const uint64_t size = v->CellSize();
            if (size != 0) offset += RoundUp8(size) + kCellGap;
        };
        ForEachSource(root, [&](CScriptSource* s) { ForEachStatic(s, place); });
        ForEachVariable(globals.head, place);
        // A checked array is at most 2^31-1 bytes, but many can still exceed the arena.
        if (offset > UINT32_MAX) offset = UINT32_MAX;
        // Without the clamp, a total of 2^32 + 16 would be cast to a request for 16 bytes.
        const ScriptAddr block = g_scriptMemory.Allocate(uint32_t(offset), BlockTag::STATIC);
        g_scriptMemory.MarkPoisoned(block, uint32_t(offset));
        m_staticBlock = ToOffset(block);
        m_staticSize = uint32_t(offset);
        for (CVariable* v : order) v->cell += m_staticBlock;
        ++g_staticLayoutCount;
    }
    ForEachSource(root, [](CScriptSource* s) {
        // A flag left set from an earlier arena would make the source skip its init and leave its
        // cells poisoned.
        s->variablesLive = false;
        s->InitVariables();
    });
    ForEachVariable(globals.head, InitCell);
    m_variablesLive = true;
}

void CScript::FreeVariables() {
    if (!m_variablesLive) return;
    ForEachSource(root, [](CScriptSource* s) { s->FreeVariables(); });
    ForEachVariable(globals.head, FreeCell);
    m_variablesLive = false;
}
