// One script program run in a fresh engine through the statement trees or through the flat
// forms, with everything a script can show written down: what it printed, how each run by
// name ended (a fault with its kind, address, line and message, or a game-flow exception),
// and the memory it left behind. The differential test and its fuzz target compare two such
// records; they share this so that both see the same built-ins and the same observations.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GeneratedModule.h"
#include "app/GameFlow.h"
#include "script/compiler/CompileError.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/FastForm.h"
#include "script/runtime/FlatForm.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFault.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/StringCell.h"
#include "script/runtime/Variable.h"

namespace two_form {

// What one run showed. Two runs agree when every field is equal.
struct Record {
    std::string compileLog;  // the compiler's and checker's messages
    std::string output;      // what the print built-ins wrote, a line each
    std::string outcomes;    // per function run: its name and how it ended
    std::string memory;      // every static variable's value, and the live heap blocks
    uint64_t softFaults = 0;
    uint32_t arenaTop = 0;

    bool operator==(const Record&) const = default;
};

// Runaway recursion ends at the call depth limit, or earlier where the host stack runs low.
// How much host stack a call takes is the form's and the build's own (a sanitizer build takes
// far more per tree call), so where the host-stack check fires is not compared: a run the
// tree ends there is only expected to end with the nesting fault through the flat form too.
constexpr const char* kHostStackMark = " (host stack)";

inline bool StoppedByHostStack(const Record& r) {
    return r.outcomes.find(kHostStackMark) != std::string::npos;
}
inline bool EndedByNesting(const Record& r) {
    return r.outcomes.find(": fault " + std::to_string(int(ScriptFaultKind::NestingTooDeep)) +
                           " ") != std::string::npos;
}
// The frames that stood when the last run by name ended.
inline int FramesAtEnd(const Record& r) {
    const size_t at = r.outcomes.rfind(" frames ");
    return at == std::string::npos ? 0 : std::atoi(r.outcomes.c_str() + at + 8);
}

inline std::string& Out() {
    static std::string out;
    return out;
}
// How many of the module's functions the last run made a flat form with operations for.
inline int& FlatFunctions() {
    static int count = 0;
    return count;
}
// Every block malloc handed out during the run, in order.
inline std::vector<uint32_t>& HeapBlocks() {
    static std::vector<uint32_t> blocks;
    return blocks;
}

inline ScriptAddr Arg(int i) {
    return g_currentFrame->LocalCell(i);
}
inline int32_t ArgInt(int i) {
    return g_scriptMemory.LoadUnchecked<int32_t>(Arg(i));
}
inline std::string ArgText(int i) {
    CString text;
    StringCell::Load(Arg(i), text);
    return std::string(text.text, size_t(text.length));
}
inline void ResultInt(int32_t v) {
    if (ToOffset(g_currentFrame->result) != 0)
        g_scriptMemory.StoreUnchecked<int32_t>(g_currentFrame->result, v);
}
inline void ResultPointer(ScriptAddr v) {
    ResultInt(static_cast<int32_t>(ToOffset(v)));
}

// Doubles as the bits of their value, so that a NaN's sign or payload shows as well.
inline std::string DoubleText(double d) {
    char buffer[64];
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    std::snprintf(buffer, sizeof buffer, "%.17g/%016llx", d, static_cast<unsigned long long>(bits));
    return buffer;
}

inline void TraceHandler() {
    Out().append("i ").append(std::to_string(ArgInt(0))).append("\n");
}
inline void TraceDHandler() {
    Out()
        .append("d ")
        .append(DoubleText(g_scriptMemory.LoadUnchecked<double>(Arg(0))))
        .append("\n");
}
inline void TraceSHandler() {
    Out().append("s ").append(ArgText(0)).append("\n");
}
inline void MallocHandler() {
    const int32_t size = ArgInt(0);
    const ScriptAddr p =
        size < 0 ? kNullScriptAddr : g_scriptMemory.TryAllocate(uint32_t(size), BlockTag::MALLOC);
    if (ToOffset(p) != 0) HeapBlocks().push_back(ToOffset(p));
    ResultPointer(p);
}
inline void FreeHandler() {
    const ScriptAddr p = ScriptAddr{uint32_t(ArgInt(0))};
    if (ToOffset(p) != 0 && !g_scriptMemory.Free(p, BlockTag::MALLOC)) Out().append("bad free\n");
}
inline void StrlenHandler() {
    ResultInt(static_cast<int32_t>(ArgText(0).size()));
}
inline void ExitHandler() {
    throw CExitHandler();
}
inline void InitHandler() {
    throw CInitHandler();
}
// The module being run, for the built-in that resets it.
inline CScript*& RunningModule() {
    static CScript* module = nullptr;
    return module;
}
// What the load menu's reset does: every frame and variable cell goes while the script's host
// frames are still on the stack, then the game flow leaves them.
inline void ResetAllHandler() {
    DeleteCallFrames();
    RunningModule()->FreeVariables();
    RunningModule()->InitVariables();
    throw CInitHandler();
}
inline void NoHandler() {}
inline void GetNameHandler() {
    if (ToOffset(g_currentFrame->result) != 0) StringCell::Store(g_currentFrame->result, "name");
}

// The built-ins of generated programs (Trace, TraceD, TraceS, malloc, free, strlen, Quit),
// ResetAll, which resets the module as the load menu does, and stubs with the names and types
// the script tests' own sources call.
inline void DeclareBuiltIns() {
    struct Entry {
        const char* name;
        TypeCode type;
        CScriptFunction::Handler handler;
        std::vector<TypeCode> parameters;
    };
    const Entry entries[] = {
        {"Trace", TYPE_VOID, TraceHandler, {TYPE_INT}},
        {"TraceD", TYPE_VOID, TraceDHandler, {TYPE_DOUBLE}},
        {"TraceS", TYPE_VOID, TraceSHandler, {TYPE_STRING}},
        {"malloc", TYPE_VOID + 1, MallocHandler, {TYPE_INT}},
        {"free", TYPE_VOID, FreeHandler, {TYPE_VOID + 1}},
        {"strlen", TYPE_INT, StrlenHandler, {TYPE_STRING}},
        {"Quit", TYPE_INT, ExitHandler, {}},
        {"Throw", TYPE_INT, ExitHandler, {TYPE_INT}},
        {"Reset", TYPE_INT, InitHandler, {}},
        {"ResetAll", TYPE_INT, ResetAllHandler, {}},
        {"Beep", TYPE_VOID, NoHandler, {}},
        {"Wait", TYPE_VOID, NoHandler, {TYPE_INT}},
        {"Message", TYPE_INT, NoHandler, {}},
        {"SetWindowPos", TYPE_VOID, NoHandler, {TYPE_INT, TYPE_INT, TYPE_INT}},
        {"GetName", TYPE_STRING, GetNameHandler, {}},
        {"FindChara", TYPE_VOID + 1, NoHandler, {TYPE_STRING}},
    };
    SetObjectRegistry(&g_systemObjects);
    for (const Entry& e : entries) {
        AddSystemFunction(e.name, e.type, e.handler);
        for (TypeCode t : e.parameters) AddSystemParam(t);
        EndSystemFunction();
    }
    SetObjectRegistry(&g_scriptObjects);
}

class CTextLog : public CCompileLog {
public:
    std::string text;
    void Write(const char* bytes, size_t length) override { text.append(bytes, length); }
};

inline std::string Hex(uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", v);
    return buffer;
}

// A variable's value: strings by their texts, every other kind by its cell's bytes.
inline void AppendVariable(std::string& out, CVariable* v) {
    out.append(v->name.text).append(" =");
    const ScriptAddr cell = v->CellAddress();
    if (v->type == TYPE_STRING) {
        const int32_t n = v->elementCount == 0 ? 1 : v->elementCount;
        for (int32_t i = 0; i < n; ++i) {
            CString text;
            StringCell::Load(ScriptAddr{ToOffset(cell) + uint32_t(i) * StringCell::kCellSize},
                             text);
            out.append(" \"").append(text.text, size_t(text.length)).append("\"");
        }
    } else {
        const uint64_t size = v->CellSize();
        for (uint64_t i = 0; i < size && i < 4096; ++i) {
            char byte[4];
            std::snprintf(
                byte, sizeof byte, " %02x",
                g_scriptMemory.LoadUnchecked<uint8_t>(ScriptAddr{ToOffset(cell) + uint32_t(i)}));
            out += byte;
        }
    }
    out += "\n";
}

inline void AppendVariables(std::string& out, CDeclaration* head) {
    for (CDeclaration* d = head; d != nullptr; d = d->next) {
        AppendVariable(out, static_cast<CVariable*>(d));
    }
}

// How a run by name ended; the fault's place is read while its frames still stand.
inline std::string RunOne(CScriptFunction* function) {
    std::string how;
    try {
        RunInNewFrame(function);
        how = "returned";
    } catch (const CScriptFaultHandler&) {
        const CScriptFaultPlace place = PlaceScriptFault();
        const CString path = place.source != nullptr ? place.source->GetFullPath() : CString();
        const CString message = FormatScriptFault(g_scriptFault, path.text, place.line);
        how = "fault " + std::to_string(int(g_scriptFault.kind)) + " at " +
              Hex(g_scriptFault.address) + " size " + std::to_string(g_scriptFault.size) +
              " line " + std::to_string(place.line) + ": " + message.text;
        const int depth = g_currentFrame != nullptr ? g_currentFrame->depth : 0;
        if (g_scriptFault.kind == ScriptFaultKind::NestingTooDeep && depth + 1 < kMaxCallDepth) {
            how += kHostStackMark;
        }
    } catch (const CExitHandler&) {
        how = "exit";
    } catch (const CInitHandler&) {
        how = "init";
    }
    how += " frames " + std::to_string(LiveCallFrameCount());
    DeleteCallFrames();
    return how;
}

// The void functions without parameters that the module can run by name, in declaration
// order: functions, then map functions.
inline std::vector<CScriptFunction*> Entries(CScript& module) {
    std::vector<CScriptFunction*> found;
    for (CDeclarationChain* chain : {&module.functions, &module.mapFunctions}) {
        for (CDeclaration* d = chain->head; d != nullptr; d = d->next) {
            auto* f = static_cast<CScriptFunction*>(d);
            if (f->runnable && f->body != nullptr && f->returnType == TYPE_VOID &&
                f->parameterCount == 0) {
                found.push_back(f);
            }
        }
    }
    return found;
}

// Compiles `text` as one source of a new module, checks it, initialises its variables and
// runs `entry` (every function Entries finds when empty; none when no such function), with
// the flat forms on or off;
// then tears everything down again, leaving the arena empty.
// `inspect`, when given, sees the checked module before anything runs.
// `afresh`: then the arena starts again as for a new game, with a block in front so that the
// statics lie elsewhere, the variables are laid out anew and the same functions run again.
inline Record Run(const std::string& text, bool fastForm, const std::string& entry = "",
                  const std::function<void(CScript&)>& inspect = nullptr, bool afresh = false) {
    const bool wasFast = g_useFastForm;
    g_useFastForm = fastForm;
    g_scriptMemory.Reset();
    Out().clear();
    HeapBlocks().clear();
    DeclareBuiltIns();
    CTextLog log;
    g_compileLog = &log;
    auto* module = new CScript;
    module->root = new CScriptFolder(nullptr, "S");
    g_compilingScript = module;
    CScriptSource* source = module->root->AddSource("diff.ks");
    source->SetText(text.data(), static_cast<int32_t>(text.size()));
    source->ParseText();
    CheckScript(*module);
    module->InitVariables();
    RunningModule() = module;
    if (inspect) inspect(*module);

    Record record;
    record.compileLog = log.text;
    std::vector<CScriptFunction*> entries;
    if (entry.empty()) {
        entries = Entries(*module);
    } else if (CScriptFunction* f = module->FindFunction(CString(entry.c_str()))) {
        entries.push_back(f);
    }
    const uint64_t softBefore = g_scriptMemory.SoftFaultCount();
    for (CScriptFunction* f : entries) {
        record.outcomes.append(f->name.text).append(": ").append(RunOne(f)).append("\n");
    }
    if (afresh) {
        DeleteCallFrames();
        module->FreeVariables();
        g_scriptMemory.Reset();
        HeapBlocks().clear();
        g_scriptMemory.Allocate(4096, BlockTag::MALLOC);
        module->InitVariables();
        record.outcomes += "afresh\n";
        for (CScriptFunction* f : entries) {
            record.outcomes.append(f->name.text).append(": ").append(RunOne(f)).append("\n");
        }
    }
    record.output = Out();
    record.softFaults = g_scriptMemory.SoftFaultCount() - softBefore;
    record.arenaTop = g_scriptMemory.Top();
    AppendVariables(record.memory, source->fileStatics.head);
    AppendVariables(record.memory, source->staticLocals.head);
    AppendVariables(record.memory, module->globals.head);
    for (uint32_t block : HeapBlocks()) {
        const int64_t size = g_scriptMemory.BlockSize(ScriptAddr{block});
        record.memory.append("heap ").append(Hex(block));
        if (size < 0 || !g_scriptMemory.IsBlockStart(ScriptAddr{block}, BlockTag::MALLOC)) {
            record.memory += " freed\n";
            continue;
        }
        for (int64_t i = 0; i < size && i < 4096; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02x",
                          g_scriptMemory.LoadUnchecked<uint8_t>(ScriptAddr{block + uint32_t(i)}));
            record.memory += byte;
        }
        record.memory += "\n";
    }

    FlatFunctions() = 0;
    for (CDeclaration* d = module->functions.head; d != nullptr; d = d->next) {
        const CFlatForm* flat = static_cast<CScriptFunction*>(d)->flat;
        if (flat != nullptr && !flat->ops.empty()) ++FlatFunctions();
    }

    DeleteCallFrames();
    module->FreeVariables();
    RunningModule() = nullptr;
    DeleteCompiledModule(module);
    FreeSystemFunctions();
    SetObjectRegistry(&g_scriptObjects);
    g_scriptMemory.Reset();
    g_useFastForm = wasFast;
    return record;
}

// The first field in which two records differ, both sides shown; empty when they agree.
inline std::string Difference(const Record& tree, const Record& fast) {
    auto field = [](const char* name, const std::string& a, const std::string& b) {
        if (a == b) return std::string();
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        const size_t from = at > 200 ? at - 200 : 0;
        return std::string(name) + " differ at byte " + std::to_string(at) + "\n--- tree:\n" +
               a.substr(from, 600) + "\n--- fast:\n" + b.substr(from, 600) + "\n";
    };
    std::string d = field("compile logs", tree.compileLog, fast.compileLog);
    if (d.empty()) d = field("outputs", tree.output, fast.output);
    if (d.empty()) d = field("outcomes", tree.outcomes, fast.outcomes);
    if (d.empty()) d = field("memories", tree.memory, fast.memory);
    if (d.empty() && tree.softFaults != fast.softFaults) {
        d = "soft fault counts differ: tree " + std::to_string(tree.softFaults) + ", fast " +
            std::to_string(fast.softFaults) + "\n";
    }
    if (d.empty() && tree.arenaTop != fast.arenaTop) {
        d = "arena tops differ: tree " + Hex(tree.arenaTop) + ", fast " + Hex(fast.arenaTop) + "\n";
    }
    return d;
}

}  // namespace two_form
