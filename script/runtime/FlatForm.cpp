// The flat form: made from a checked body's statement tree, run by one dispatch loop.
//
// The tree executor runs a body as a chain of (statement, mode) steps; the flat form gives
// each step that is reached its run of operations and turns the hand-overs into jumps, so
// that a jump (goto, break, continue, a loop's turn) reaches any statement as the tree's
// does. An expression becomes operations over slots: its variables' own cells, constants,
// and temporaries for the values in between, with its operands evaluated in the order its
// node class evaluates them. A node that does not describe itself (CExpression::
// DescribeFlat) runs as its tree, so the form never needs an operation of its own for it.
//
// Faults: an operation that goes through the checked memory layer names the node the tree
// would name; every operation knows its statement, which becomes the frame's statement when
// anything is thrown through the loop, as the tree executor had set it before the statement.
#include "script/runtime/FlatForm.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "script/compiler/FunctionCall.h"
#include "script/nodes/ConstantExpression.h"
#include "script/nodes/IntegerArithmetic.h"
#include "script/nodes/ValueRules.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/CallExpression.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/ExpressionStatement.h"
#include "script/runtime/FastForm.h"
#include "script/runtime/FlatShape.h"
#include "script/runtime/JumpStatement.h"
#include "script/runtime/LabelStatement.h"
#include "script/runtime/LoopStatement.h"
#include "script/runtime/RunWatch.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/SelectionStatement.h"
#include "script/runtime/StringCell.h"
#include "script/runtime/Variable.h"

// The operations. Value operations write slot a from slots b and c; jumps test a and b. J
// marks the operations that jump to their `target` (the switch jumps by its table).
#define KESTU_FLAT_OPS(X, J) \
    X(End)                   \
    J(Jump)                  \
    X(Handoff)               \
    X(MovI)                  \
    X(MovD)                  \
    X(AddI)                  \
    X(SubI)                  \
    X(MulI)                  \
    X(ModI)                  \
    X(ApplyI)                \
    X(AddD)                  \
    X(SubD)                  \
    X(MulD)                  \
    X(DivD)                  \
    X(ApplyD)                \
    X(LtI)                   \
    X(LeI)                   \
    X(GtI)                   \
    X(GeI)                   \
    X(EqI)                   \
    X(NeI)                   \
    X(LtD)                   \
    X(LeD)                   \
    X(GtD)                   \
    X(GeD)                   \
    X(EqD)                   \
    X(NeD)                   \
    J(JLtI)                  \
    J(JLeI)                  \
    J(JGtI)                  \
    J(JGeI)                  \
    J(JEqI)                  \
    J(JNeI)                  \
    J(JZ)                    \
    J(JNZ)                   \
    J(JZD)                   \
    J(JNZD)                  \
    X(IncI)                  \
    X(DecI)                  \
    X(PostStepI)             \
    J(JPostDecNZ)            \
    J(IncJLtI)               \
    J(IncJLeI)               \
    J(DecJGtI)               \
    J(DecJGeI)               \
    J(AddJLtI)               \
    J(AddJLeI)               \
    J(LoadIndexJZ)           \
    J(LoadIndexJNZ)          \
    X(StoreIndexI)           \
    X(StoreIndexD)           \
    X(CallPure)              \
    X(CallPureWords)         \
    X(NegI)                  \
    X(UnaryI)                \
    X(NegD)                  \
    X(UnaryD)                \
    X(IntFromD)              \
    X(DFromInt)              \
    X(CvtID)                 \
    X(AddIK)                 \
    X(SubIK)                 \
    X(MulIK)                 \
    X(ModIM)                 \
    J(JLtIK)                 \
    J(JLeIK)                 \
    J(JGtIK)                 \
    J(JGeIK)                 \
    J(JEqIK)                 \
    J(JNeIK)                 \
    J(IncJLtIK)              \
    J(IncJLeIK)              \
    J(DecJGtIK)              \
    J(DecJGeIK)              \
    J(AddJLtIK)              \
    J(AddJLeIK)              \
    X(AddrIndex)             \
    X(LoadI)                 \
    X(LoadD)                 \
    X(StoreI)                \
    X(StoreD)                \
    X(LoadIndexI)            \
    X(LoadIndexD)            \
    X(StepAt)                \
    X(AddrLocal)             \
    X(TreeExec)              \
    X(TreeInt)               \
    X(TreeBool)              \
    X(TreeDouble)            \
    X(TreePointer)           \
    X(BlockInit)             \
    X(TreeReturn)            \
    X(Switch)                \
    X(CallBegin)             \
    X(ArgI)                  \
    X(ArgD)                  \
    X(ArgTree)               \
    X(CallEnd)               \
    X(RetString)             \
    X(RetI)                  \
    X(RetD)

// Swallows the entries it is given: passed as X, it leaves just the J entries of the list.
#define KESTU_FLAT_NONE(name)
// The operations that jump to their `target`.
#define KESTU_FLAT_JUMPS(J) KESTU_FLAT_OPS(KESTU_FLAT_NONE, J)
// The operations that can jump back (CFlatOp::turn): the jumps and the switch.
#define KESTU_FLAT_TURNS(X) KESTU_FLAT_JUMPS(X) X(Switch)

namespace {

// Both kinds expand alike, so a code's number is its place in KESTU_FLAT_OPS. RunFlatForm builds
// its handler table from the same list, which is why a code can index that table directly.
enum Code : uint16_t {
#define KESTU_FLAT_CODE(name) k##name,
    KESTU_FLAT_OPS(KESTU_FLAT_CODE, KESTU_FLAT_CODE)
#undef KESTU_FLAT_CODE
};

// Whether the operation jumps to its `target`.
constexpr bool IsJump(uint16_t code) {
// Expands to `code == kJump || code == kJLtI || ... || false`; the closing false ends the chain of
// ors.
#define KESTU_FLAT_IS_JUMP(name) code == k##name ||
    return KESTU_FLAT_JUMPS(KESTU_FLAT_IS_JUMP) false;
#undef KESTU_FLAT_IS_JUMP
}

// Slot spaces.
constexpr uint32_t kFrameSpace = 0;
// Variables outside the frame: the offset is the variable's script address, counted from the
// arena's host base.
constexpr uint32_t kArenaSpace = 1;
// Offsets into the run's own part of the temporary stack, eight bytes a cell.
constexpr uint32_t kTempSpace = 2;
// Offsets into the form's constants, eight bytes each.
constexpr uint32_t kConstantSpace = 3;

// The low two bits choose one of the run's four bases, the rest is a byte offset from it, which
// must therefore fit in 30 bits. Temporary 3 lies at byte 24 and gets slot (24 << 2) | 2 = 98; the
// loop's SLOT takes 98 & 3 = 2 as the base and 98 >> 2 = 24 as the offset.
constexpr uint32_t MakeSlot(uint32_t space, uint32_t offset) {
    return (offset << 2) | space;
}

// The run's temporaries: one stack for all flat runs, each run above its caller's.
constexpr size_t kTempStackCells = size_t(1) << 20;
// Made by the first flat run and kept from then on, since suspended runs hold pointers into it and
// it must not move.
uint64_t* g_tempStack = nullptr;
// Index of the first free cell. A run takes its form's `temps` cells from here when it starts; the
// index goes back when the run ends or an exception passes through the loop.
size_t g_tempTop = 0;

// The value kinds the operations hold: 32-bit ints, addresses (as ints), doubles.
enum class ValueKind : uint8_t { Int, Pointer, Double, Other };

// Types that come out as Other have no slot form: their nodes are evaluated by the tree.
ValueKind KindOfType(TypeCode type) {
    if (type == TYPE_INT) return ValueKind::Int;
    if (type == TYPE_DOUBLE) return ValueKind::Double;
    if (IsPointerType(type)) return ValueKind::Pointer;
    return ValueKind::Other;
}

// Ints and addresses are both moved, tested and stored as 32 bits, so they share the word
// operations.
bool IsWord(ValueKind k) {
    return k == ValueKind::Int || k == ValueKind::Pointer;
}

// Where a compiled value can be read. When `variable` is set the slot is the variable itself and
// no operation was emitted to read it, so whoever needs the value to last must copy it first.
struct Value {
    uint32_t slot = 0;
    bool variable = false;  // a variable's own cell: later operations may change it
};

// Turns one function body into operations. Labels stand for (statement, mode) pairs and work as a
// list of what is still to be emitted; EmitChain follows the hand-overs from a label, the Compile
// methods append the operations of expressions, and Link at last replaces label ids by operation
// indexes. The builder is used once per form and writes its results straight into it.
class CFlatBuilder {
public:
    CFlatBuilder(CScriptFunction& function, CFlatForm& form) : m_function(function), m_form(form) {}

    // The entry is the sole pending label at first, so its chain begins at operation 0, which is
    // where a run starts. Emitting a chain adds labels for the places it jumps to, and the loop
    // goes on until each of them has been emitted.
    void Build() {
        m_entry = Label(m_function.body->entry, MODE_ENTER);
        while (!m_pending.empty()) {
            const int id = m_pending.back();
            m_pending.pop_back();
            // Another chain may have fallen through into this statement since the label was
            // queued.
            if (m_labelPc[size_t(id)] >= 0) continue;
            EmitChain(id);
        }
        // Jump targets can be resolved only now, when every label has its place.
        Link();
        // The most cells a single statement needed at once; a run reserves that many.
        m_form.temps = m_tempMax;
    }

private:
    struct Continuation {
        CStatement* statement;
        ExecMode mode;
    };

    CScriptFunction& m_function;
    CFlatForm& m_form;
    // One label per statement and normalized mode, so that every hand-over to the same step
    // reaches the same operations.
    std::map<std::pair<const CStatement*, int>, int> m_labels;
    // By label id, what the label stands for; a null statement for the end of the body and for
    // labels made by NewLabel alone.
    std::vector<std::pair<CStatement*, ExecMode>> m_labelKeys;
    // By label id, the operation index, or -1 until the label is placed.
    std::vector<int32_t> m_labelPc;
    // Ids still to be emitted, taken from the back.
    std::vector<int> m_pending;
    std::vector<CFlatSwitch*> m_switchLabels;  // switches whose targets are label ids yet
    int m_entry = 0;
    // Written into each operation emitted, so that a fault can be placed at its statement.
    const CStatement* m_statement = nullptr;
    // Next free temporary. Values do not outlive their statement, so it starts at 0 again for each
    // one.
    uint32_t m_tempTop = 0;
    uint32_t m_tempMax = 0;
    size_t m_placed = SIZE_MAX;  // where the last label was placed

    // --- labels ---

    static ExecMode Normalized(const CStatement* s, ExecMode mode) {
        // A null statement is the end of the body in whatever mode it is reached, so one label
        // serves.
        if (s == nullptr) return MODE_ENTER;
        // These differ in all three modes: `for` runs its initial part on enter and its step on
        // continue, `do` skips the test on enter.
        if (dynamic_cast<const CForStatement*>(s) != nullptr ||
            dynamic_cast<const CDoStatement*>(s) != nullptr) {
            return mode;
        }
        // Entering a `while` and continuing it both start at the test, so they share a label; only
        // break leads elsewhere. Keeping the modes apart would emit the same test twice.
        if (dynamic_cast<const CWhileStatement*>(s) != nullptr ||
            dynamic_cast<const CSwitchStatement*>(s) != nullptr) {
            return mode == MODE_BREAK ? MODE_BREAK : MODE_ENTER;
        }
        return MODE_ENTER;
    }

    // Answers the label of a step, and queues the step for emission when it is asked for the first
    // time. Asking is therefore a promise that the step will be emitted; Emitted is the query
    // without that effect.
    int Label(CStatement* s, ExecMode mode) {
        mode = Normalized(s, mode);
        const auto key = std::make_pair(static_cast<const CStatement*>(s), int(mode));
        const auto found = m_labels.find(key);
        if (found != m_labels.end()) return found->second;
        const int id = NewLabel();
        // NewLabel has just appended an empty key at this id; without filling it in, EmitChain
        // would take the label for the end of the body.
        m_labelKeys[size_t(id)] = {s, mode};
        m_labels.emplace(key, id);
        m_pending.push_back(id);
        return id;
    }
    // A bare label, neither in the map nor queued: the caller that uses it this way must call
    // Place itself, or Link would hand its jumps the target -1.
    int NewLabel() {
        m_labelKeys.emplace_back(nullptr, MODE_ENTER);
        m_labelPc.push_back(-1);
        return int(m_labelPc.size() - 1);
    }
    // Looks the step up without making a label, so that asking does not cause code to be emitted.
    bool Emitted(CStatement* s, ExecMode mode) {
        const auto found = m_labels.find(
            std::make_pair(static_cast<const CStatement*>(s), int(Normalized(s, mode))));
        return found != m_labels.end() && m_labelPc[size_t(found->second)] >= 0;
    }
    // Gives the label the index of the operation emitted next. Remembering the place also keeps
    // that next operation from being merged into the one before it.
    void Place(int id) {
        m_labelPc[size_t(id)] = int32_t(m_form.ops.size());
        m_placed = m_form.ops.size();
    }

    // Emits the statement of label `id` and, falling through, the statements it hands over
    // to until one is emitted already.
    void EmitChain(int id) {
        // Copies of the key, not references: emitting a statement adds labels and may move the
        // vector.
        auto [s, mode] = m_labelKeys[size_t(id)];
        // Counts the loop headers emitted again in this chain. Four is the limit, so that nested
        // loops cannot swell the code without bound.
        int repeats = 0;
        for (;;) {
            Place(id);
            std::optional<Continuation> next = EmitStatement(s, mode);
            // Statements emitted already: the ones that only hand over are passed through,
            // and a loop's header is emitted again, so that a turn takes no jump back to it.
            for (int chase = 0; next && chase < 16 && Emitted(next->statement, next->mode);
                 ++chase) {
                // The second copy of the header gets no label: jumps from elsewhere still go to
                // the first. With the body already emitted, LoopTest makes this copy end in a jump
                // back to the body, so a turn costs one conditional jump instead of a jump to the
                // header and a test there.
                if (repeats < 4 && IsRepeatableHeader(next->statement, next->mode)) {
                    ++repeats;
                    next = EmitStatement(next->statement, next->mode);
                    continue;
                }
                // Passing can go in a circle, as for a `goto` to its own label; the limit of 16
                // steps in the loop above ends that, and the jump emitted below then closes the
                // circle.
                const std::optional<Continuation> passed = Passing(*next);
                if (!passed) break;
                next = passed;
            }
            if (!next) return;
            // The first label that is not emitted yet is simply placed at the next turn of the
            // outer loop, so code that follows directly needs no jump.
            id = Label(next->statement, next->mode);
            if (m_labelPc[size_t(id)] >= 0) {
                // The target is a label id here and becomes an operation index in Link.
                Emit(kJump).target = id;
                return;
            }
            s = next->statement;
            mode = Normalized(s, next->mode);
        }
    }

    // Where a statement that does nothing itself in that mode hands over to.
    static std::optional<Continuation> Passing(const Continuation& c) {
        // The end of the body must be reached through its End operation.
        CStatement* s = c.statement;
        if (s == nullptr) return std::nullopt;
        if (auto* l = dynamic_cast<CLabelStatement*>(s))
            return Continuation{l->statement, MODE_ENTER};
        if (auto* b = dynamic_cast<CBlockStatement*>(s)) {
            // A block with automatic variables has its own operation to set them up, so it may not
            // be skipped.
            if (!b->autoScope->IsEmpty()) return std::nullopt;
            if (b->firstItem != nullptr) return Continuation{b->firstItem->statement, MODE_ENTER};
            return Continuation{b->successor, b->successorMode};
        }
        if (auto* e = dynamic_cast<CExpressionStatement*>(s)) {
            // An expression has to be evaluated; just the empty statement hands over without work.
            if (e->expression != nullptr) return std::nullopt;
            return Continuation{e->successor, e->successorMode};
        }
        if (auto* g = dynamic_cast<CGotoStatement*>(s)) {
            return Continuation{g->target->entry, MODE_ENTER};
        }
        if (auto* k = dynamic_cast<CContinueStatement*>(s)) {
            return Continuation{k->target, MODE_CONTINUE};
        }
        if (auto* k = dynamic_cast<CBreakStatement*>(s)) return Continuation{k->target, MODE_BREAK};
        if (auto* sw = dynamic_cast<CSwitchStatement*>(s)) {
            // Entered in any other mode a switch has a value to test.
            if (c.mode != MODE_BREAK) return std::nullopt;
            return Continuation{sw->successor, sw->successorMode};
        }
        // A `do` goes into its body without testing anything first.
        if (auto* d = dynamic_cast<CDoStatement*>(s); d != nullptr && c.mode == MODE_ENTER) {
            return Continuation{d->body->entry, MODE_ENTER};
        }
        // Leaving a loop by break does nothing but go on behind it.
        if (auto* loop = dynamic_cast<CLoopStatement*>(s);
            loop != nullptr && c.mode == MODE_BREAK) {
            return Continuation{loop->successor, loop->successorMode};
        }
        return std::nullopt;
    }

    // A header is the test that decides the next turn. A `while` has it on enter and continue
    // alike; for `for` and `do` it belongs to continue alone, since enter would run the initial
    // part again or skip the test.
    static bool IsRepeatableHeader(const CStatement* s, ExecMode mode) {
        if (dynamic_cast<const CWhileStatement*>(s) != nullptr) return mode != MODE_BREAK;
        if (dynamic_cast<const CForStatement*>(s) != nullptr ||
            dynamic_cast<const CDoStatement*>(s) != nullptr) {
            return mode == MODE_CONTINUE;
        }
        return false;
    }

    // The constant operand of the hottest operations goes into the operation itself.
    void FoldConstants() {
        // Rewrites an operation whose chosen operand lies in constant space into its twin that
        // carries the value in the field itself, which saves the loop a read through a base. No
        // operation is added or removed, so the label places stay valid.
        struct Fold {
            Code from, to;
            int operand;  // 1: b, 2: c, 3: aux
        };
        // Each `from` code occurs once, so the search may stop at the first match. For the
        // comparisons the constant is the right operand b, for the arithmetic c, and for the
        // add-and-jump pair the bound, whose slot sits in aux.
        static constexpr Fold kFolds[] = {
            {kAddI, kAddIK, 2},       {kSubI, kSubIK, 2},       {kMulI, kMulIK, 2},
            {kModI, kModIM, 2},       {kJLtI, kJLtIK, 1},       {kJLeI, kJLeIK, 1},
            {kJGtI, kJGtIK, 1},       {kJGeI, kJGeIK, 1},       {kJEqI, kJEqIK, 1},
            {kJNeI, kJNeIK, 1},       {kIncJLtI, kIncJLtIK, 1}, {kIncJLeI, kIncJLeIK, 1},
            {kDecJGtI, kDecJGtIK, 1}, {kDecJGeI, kDecJGeIK, 1}, {kAddJLtI, kAddJLtIK, 3},
            {kAddJLeI, kAddJLeIK, 3},
        };
        for (CFlatOp& op : m_form.ops) {
            for (const Fold& f : kFolds) {
                if (op.code != f.from) continue;
                uint32_t& slot = f.operand == 1 ? op.b : op.c;
                const uint32_t operand =
                    f.operand == 3 ? uint32_t(reinterpret_cast<uintptr_t>(op.aux)) : slot;
                // The operand is a variable or a temporary: the general form stays.
                if ((operand & 3u) != kConstantSpace) break;
                int32_t value;
                // A constant's slot is its index times 8 as byte offset, shifted by 2 more for the
                // space bits, so a shift by 5 gives the index back: constant 3 has slot (24 << 2)
                // | 3 = 99, and 99 >> 5 = 3. Just the first four bytes are the int, as an I32 read
                // of the slot would take them.
                std::memcpy(&value, &m_form.constants[operand >> 5], sizeof value);
                op.code = f.to;
                if (f.operand == 3) {
                    // Going through uint32_t keeps a negative bound from being sign-extended into
                    // the pointer; the handler cuts it to 32 bits and casts it back to int32_t.
                    op.aux = reinterpret_cast<const void*>(uintptr_t(uint32_t(value)));
                } else {
                    slot = uint32_t(value);
                }
                break;
            }
            if (op.code == kModIM) {
                // A remainder by a constant needs no division.
                static_assert(sizeof(uintptr_t) >= sizeof(uint64_t));
                // After the fold, c is the constant itself. It is replaced here by the pair the
                // handler's CConstantModulus is rebuilt from: the divisor in c and the multiplier,
                // which needs 64 bits, in aux.
                const CConstantModulus modulus = CConstantModulus::Of(int32_t(op.c));
                op.c = modulus.divisor;
                op.aux = reinterpret_cast<const void*>(uintptr_t(modulus.multiplier));
            }
        }
    }

    // Runs once, after all operations exist: folds constants, turns label ids into operation
    // indexes and marks what may go back. The marks need the final indexes, so they come last.
    void Link() {
        FoldConstants();
        for (CFlatOp& op : m_form.ops) {
            // From here on `target` is an index into the operations. In calls the same field means
            // something else, which is why only the jumps are touched.
            if (IsJump(op.code)) op.target = m_labelPc[size_t(op.target)];
        }
        for (CFlatSwitch* table : m_switchLabels) {
            // Gaps in the table hold -1, not a label id, and stay so; the loop takes `otherwise`
            // for them.
            for (int32_t& t : table->table) {
                if (t >= 0) t = m_labelPc[size_t(t)];
            }
            for (auto& entry : table->index) entry.second = m_labelPc[size_t(entry.second)];
            table->otherwise = m_labelPc[size_t(table->otherwise)];
        }
        // Every way round a loop, a goto's included, takes a jump that goes back: with the
        // calls, those are the turns a run without end must take again and again.
        for (size_t i = 0; i < m_form.ops.size(); ++i) {
            CFlatOp& op = m_form.ops[i];
            const int32_t here = int32_t(i);
            if (IsJump(op.code)) {
                // Equal counts too: an operation that jumps to itself is a loop of one operation.
                op.turn = op.target <= here;
            } else if (op.code == kSwitch) {
                const auto* table = static_cast<const CFlatSwitch*>(op.aux);
                // A switch is one operation with one entry point, so a single target that goes
                // back marks it as a whole.
                op.turn = table->otherwise <= here;
                for (const int32_t t : table->table) op.turn = op.turn || (t >= 0 && t <= here);
                for (const auto& entry : table->index) op.turn = op.turn || entry.second <= here;
            }
        }
    }

    // --- operations and slots ---

    CFlatOp& Emit(Code code, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
                  const CExpression* node = nullptr, const void* aux = nullptr) {
        // Appends an operation for the present statement and answers it so that the caller can
        // fill in further fields. The reference is good until the next Emit, which may move the
        // vector.
        CFlatOp op;
        op.code = code;
        op.a = a;
        op.b = b;
        op.c = c;
        op.node = node;
        op.statement = m_statement;
        op.aux = aux;
        m_form.ops.push_back(op);
        return m_form.ops.back();
    }

    // A temporary is written by one evaluation and read by its consumer; a variable's slot may be
    // read anywhere.
    static bool IsTemp(uint32_t slot) { return (slot & 3u) == kTempSpace; }

    // The operation just emitted, when the next one may be merged into it: no label lies
    // between them.
    CFlatOp* Mergeable() {
        // If a label was placed at the very end, some jump expects to arrive between the last
        // operation and the next. Merging the two would make that jump skip the second one's work.
        if (m_form.ops.empty() || m_placed == m_form.ops.size()) return nullptr;
        return &m_form.ops.back();
    }

    // A test jumping to `label`, merged into the step or load before it where that step
    // wrote the operand tested (neither steps nor tests raise a fault of their own, and a
    // merged load keeps its node and statement).
    void EmitTest(Code code, uint32_t a, uint32_t b, int label) {
        // The test must read the very slot the last operation wrote. The header of `for (...; i <
        // n; i++)` on continue gives IncI i, then JLtI i, n, which become a single IncJLtI i, n.
        if (CFlatOp* last = Mergeable(); last != nullptr && last->a == a) {
            std::optional<Code> merged;
            if (last->code == kIncI && code == kJLtI) merged = kIncJLtI;
            if (last->code == kIncI && code == kJLeI) merged = kIncJLeI;
            if (last->code == kDecI && code == kJGtI) merged = kDecJGtI;
            if (last->code == kDecI && code == kJGeI) merged = kDecJGeI;
            if (merged) {
                // Slot a stays the counter, and b, unused by the plain step, takes the bound.
                last->code = *merged;
                last->b = b;
                last->target = label;
                return;
            }
            // Here b and c already hold the two addends, so the bound's slot goes into aux. The
            // handler reads the bound after it has stored the sum, the order the two separate
            // operations had.
            if (last->code == kAddI && !IsTemp(a) && (code == kJLtI || code == kJLeI)) {
                last->code = code == kJLtI ? kAddJLtI : kAddJLeI;
                last->aux = reinterpret_cast<const void*>(uintptr_t(b));
                last->target = label;
                return;
            }
            // The merged load tests the element without storing it. That is allowed for a
            // temporary, which nobody but the test reads; a variable as destination would be left
            // without its value.
            if (last->code == kLoadIndexI && IsTemp(a) && (code == kJZ || code == kJNZ)) {
                last->code = code == kJZ ? kLoadIndexJZ : kLoadIndexJNZ;
                last->target = label;
                return;
            }
        }
        Emit(code, a, b).target = label;
    }

    // True for an operation that computes its value completely and then writes it to slot
    // a: an assignment of that value may have it written to the variable at once.
    static bool WritesValueLast(Code code) {
        // Leaving a code out is harmless and costs one extra move; adding one requires that its
        // handler reads all it needs, and passes all its faults, before it writes slot a.
        switch (code) {
            case kAddI:
            case kSubI:
            case kMulI:
            case kModI:
            case kApplyI:
            case kAddD:
            case kSubD:
            case kMulD:
            case kDivD:
            case kApplyD:
            case kLtI:
            case kLeI:
            case kGtI:
            case kGeI:
            case kEqI:
            case kNeI:
            case kLtD:
            case kLeD:
            case kGtD:
            case kGeD:
            case kEqD:
            case kNeD:
            case kLoadIndexI:
            case kLoadIndexD:
            case kTreeInt:
            case kTreeDouble:
            case kTreePointer:
            // The pure calls qualify because their result is written to the slot after the
            // callee's frame has been left.
            case kCallPure:
            case kCallPureWords:
            case kNegI:
            case kUnaryI:
            case kNegD:
            case kUnaryD:
            case kIntFromD:
            case kDFromInt:
            case kCvtID:
                return true;
            default:
                return false;
        }
    }

    // Takes the next cell of the statement's temporaries. Cells are eight bytes, enough for a
    // double or for the host pointer to a call's frame, and none is given back before the
    // statement ends.
    uint32_t Temp() {
        const uint32_t t = m_tempTop++;
        if (m_tempTop > m_tempMax) m_tempMax = m_tempTop;
        return MakeSlot(kTempSpace, t * 8);
    }

    // Each use appends a constant of its own, without looking for an equal one. The offset is
    // index times 8, which FoldConstants relies on.
    uint32_t Constant(uint64_t bits) {
        m_form.constants.push_back(bits);
        return MakeSlot(kConstantSpace, uint32_t(m_form.constants.size() - 1) * 8);
    }
    uint32_t IntConstant(int32_t value) {
        // The int goes into the first four bytes of the cell, where the loop's I32 reads it, in
        // either byte order; the rest is zero.
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        return Constant(bits);
    }
    uint32_t DoubleConstant(double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        return Constant(bits);
    }

    // An automatic variable's cell is an offset from the frame base, good for every activation.
    // Any other's is an address in the arena, fixed in the operation; that ties the form to the
    // static layout it was built for, and PreparedForm rebuilds it when the layout changes.
    static uint32_t VariableSlot(const CVariable* variable) {
        return variable->kind == VK_AUTO ? MakeSlot(kFrameSpace, variable->cell)
                                         : MakeSlot(kArenaSpace, variable->cell);
    }

    // The answer is marked as no variable: a later store to the original cannot change the
    // temporary.
    Value Copy(Value v, ValueKind kind) {
        const uint32_t t = Temp();
        Emit(kind == ValueKind::Double ? kMovD : kMovI, t, v.slot);
        return {t, false};
    }

    // --- statements ---

    std::optional<Continuation> EmitStatement(CStatement* s, ExecMode mode) {
        // Appends the operations of one statement in one mode and answers where control goes next.
        // Nothing is answered when the operations already end the run or choose the next place by
        // themselves, as End, Switch and the returns do.
        m_statement = s;
        m_tempTop = 0;
        // Falling off the end of the body.
        if (s == nullptr) {
            Emit(kEnd);
            return std::nullopt;
        }
        if (auto* e = dynamic_cast<CExpressionStatement*>(s)) {
            if (e->expression != nullptr) CompileEffect(e->expression);
            return Continuation{e->successor, e->successorMode};
        }
        if (auto* b = dynamic_cast<CBlockStatement*>(s)) {
            // The operation sits before the block's first statement, so a goto to a statement
            // inside the block goes past it.
            if (!b->autoScope->IsEmpty()) Emit(kBlockInit, 0, 0, 0, nullptr, b);
            if (b->firstItem != nullptr) return Continuation{b->firstItem->statement, MODE_ENTER};
            return Continuation{b->successor, b->successorMode};
        }
        if (auto* l = dynamic_cast<CLabelStatement*>(s)) {
            return Continuation{l->statement, MODE_ENTER};
        }
        if (auto* i = dynamic_cast<CIfStatement*>(s)) {
            // The else part, or what follows the `if`, gets a label; the then part falls through
            // behind the test. So the jump is taken when the condition is false.
            const int otherwise = i->otherwise != nullptr ? Label(i->otherwise->entry, MODE_ENTER)
                                                          : Label(i->successor, i->successorMode);
            CompileBranch(i->condition, false, otherwise);
            return Continuation{i->then->entry, MODE_ENTER};
        }
        if (auto* w = dynamic_cast<CWhileStatement*>(s)) {
            if (mode == MODE_BREAK) return Continuation{w->successor, w->successorMode};
            return LoopTest(w, w->condition);
        }
        if (auto* d = dynamic_cast<CDoStatement*>(s)) {
            // The first turn goes straight to the body; the test belongs to continue.
            if (mode == MODE_ENTER) return Continuation{d->body->entry, MODE_ENTER};
            if (mode == MODE_BREAK) return Continuation{d->successor, d->successorMode};
            return LoopTest(d, d->condition);
        }
        if (auto* f = dynamic_cast<CForStatement*>(s)) {
            if (mode == MODE_BREAK) return Continuation{f->successor, f->successorMode};
            if (mode == MODE_ENTER) {
                // The initial part on enter, the step on continue; both then meet the same test.
                // This makes two copies of the test, and the second directly behind the step is
                // what lets EmitTest merge the two.
                if (f->initial != nullptr) CompileEffect(f->initial);
            } else if (f->step != nullptr) {
                CompileEffect(f->step);
            }
            // Nothing of the initial part or the step is needed by the test, so it may use the
            // same cells.
            m_tempTop = 0;
            // Without a condition the loop goes round until something in the body leaves it.
            if (f->condition == nullptr) return Continuation{f->body->entry, MODE_ENTER};
            return LoopTest(f, f->condition);
        }
        if (auto* sw = dynamic_cast<CSwitchStatement*>(s)) {
            // What a `break` inside the switch leads to.
            if (mode == MODE_BREAK) return Continuation{sw->successor, sw->successorMode};
            return EmitSwitch(sw);
        }
        if (auto* g = dynamic_cast<CGotoStatement*>(s)) {
            return Continuation{g->target->entry, MODE_ENTER};
        }
        if (auto* c = dynamic_cast<CContinueStatement*>(s)) {
            return Continuation{c->target, MODE_CONTINUE};
        }
        if (auto* k = dynamic_cast<CBreakStatement*>(s)) {
            return Continuation{k->target, MODE_BREAK};
        }
        if (auto* r = dynamic_cast<CReturnStatement*>(s)) {
            if (r->expression == nullptr) {
                // A return without a value ends the run and leaves the result cell untouched.
                Emit(kEnd);
                return std::nullopt;
            }
            const ValueKind kind = KindOfType(r->expression->type);
            // Ints and addresses both travel as a 32-bit word.
            if (IsWord(kind)) {
                Emit(kRetI, CompileValue(r->expression).slot);
            } else if (kind == ValueKind::Double) {
                Emit(kRetD, CompileValue(r->expression).slot);
            } else if (auto* site = r->expression->type == TYPE_STRING
                                        ? dynamic_cast<CCallSite*>(r->expression)
                                        : nullptr) {
                // A string function returning what a call returns: the call runs in this
                // loop, so that a recursion through strings takes no host stack per call.
                EmitCallSteps(r->expression, site, ValueKind::Other);
                // The call's steps are emitted with kind Other, so CallEnd copies no result into a
                // slot. The string lies in the call site's result cell, and RetString takes it
                // from there.
                Emit(kRetString, 0, 0, 0, r->expression, site);
            } else {
                // Other types are evaluated and stored by the return statement's own tree code.
                Emit(kTreeReturn, 0, 0, 0, nullptr, r);
            }
            return std::nullopt;
        }
        // No flat form: the tree goes on from here.
        m_statement = nullptr;
        // The statement travels in aux and the mode in b. With no statement noted in the
        // operation, a fault thrown while the tree goes on keeps the place that the tree itself
        // set in the frame.
        Emit(kHandoff, 0, uint32_t(mode), 0, nullptr, s);
        return std::nullopt;
    }

    // A loop's test: on to the body while it holds, else to the successor. The body comes
    // next when it is not emitted yet.
    Continuation LoopTest(CLoopStatement* loop, CExpression* condition) {
        m_statement = loop;
        // The body is emitted already when the header is repeated or the body came first, as in a
        // `do`: jump back to it while the test holds and fall through to the successor. Otherwise
        // the test is turned round, so that leaving the loop is the jump and the body follows
        // directly.
        if (Emitted(loop->body->entry, MODE_ENTER)) {
            CompileBranch(condition, true, Label(loop->body->entry, MODE_ENTER));
            return {loop->successor, loop->successorMode};
        }
        CompileBranch(condition, false, Label(loop->successor, loop->successorMode));
        return {loop->body->entry, MODE_ENTER};
    }

    // Emits the value and one Switch operation with a table of labels. Each case is labelled and
    // so queued; the chain ends here because the operation picks its own way.
    std::optional<Continuation> EmitSwitch(CSwitchStatement* sw) {
        uint32_t value;
        // A condition of another type is brought to an int by its node.
        if (sw->condition->type == TYPE_INT) {
            value = CompileValue(sw->condition).slot;
        } else {
            value = Temp();
            Emit(kTreeInt, value, 0, 0, sw->condition);
        }
        auto* table = new CFlatSwitch;
        // The form owns the table and deletes it with itself; m_switchLabels just remembers that
        // the entries are still label ids.
        m_form.switches.push_back(table);
        m_switchLabels.push_back(table);
        // A dense table is indexed by value minus base, with -1 where the statement has no case:
        // base 3 with cases 3 and 5 gives {label of 3, -1, label of 5}.
        if (!sw->caseTable.empty()) {
            table->base = sw->caseBase;
            for (CCaseStatement* label : sw->caseTable) {
                table->table.push_back(label != nullptr ? Label(label->entry, MODE_ENTER) : -1);
            }
        } else {
            // Without a dense table the cases are looked up by value in a map.
            for (const auto& [caseValue, label] : sw->caseIndex) {
                table->index.emplace(caseValue, Label(label->entry, MODE_ENTER));
            }
        }
        // With no default, an unmatched value goes behind the switch, to the same place a `break`
        // in it leads to.
        table->otherwise = sw->defaultLabel != nullptr ? Label(sw->defaultLabel->entry, MODE_ENTER)
                                                       : Label(sw->successor, sw->successorMode);
        Emit(kSwitch, value, 0, 0, nullptr, table);
        return std::nullopt;
    }

    // --- expressions ---

    // True when evaluating the node may store into a variable (so that an operand read
    // before it must be copied first).
    static bool Writes(CExpression* e) {
        // Reading a variable or a constant stores nothing.
        if (e->leaf != CExpression::Leaf::None) return false;
        CFlatShape shape;
        // A node that does not describe itself might do anything, so it counts as writing. A wrong
        // true costs a copy; a wrong false would give a wrong value.
        if (!e->DescribeFlat(shape)) return true;
        switch (shape.family) {
            case FlatFamily::Arithmetic:
            case FlatFamily::Comparison:
            case FlatFamily::Logical:
            case FlatFamily::Subscript:
                return Writes(shape.a) || Writes(shape.b);
            case FlatFamily::Unary:
                return Writes(shape.a);
            default:
                // Assignments and steps store, and any family not named above is taken to store
                // too.
                return true;
        }
    }

    // True when evaluating the node can neither change anything nor fault: variables,
    // constants and the int and double arithmetic and comparisons of them.
    static bool IsPure(CExpression* e) {
        // CompileCall asks this of the arguments before it evaluates them ahead of the frame.
        if (e->leaf != CExpression::Leaf::None) return true;
        CFlatShape shape;
        if (!e->DescribeFlat(shape)) return false;
        const bool ints = IsNumberShape(shape, Kind::Int);
        const bool numbers = IsNumberPair(shape);
        switch (shape.family) {
            case FlatFamily::Arithmetic:
                // Demands the same node functions that CompileShape demands, so an argument called
                // pure is compiled into operations and does not fall back to the tree.
                if (!(ints && shape.intApply) && !(numbers && shape.doubleApply)) return false;
                break;
            case FlatFamily::Comparison:
                if (!numbers) return false;
                break;
            case FlatFamily::Unary:
                return HasUnary(shape) && IsPure(shape.a);
            default:
                // Subscripts end up here because their load is checked and can fault, assignments
                // and steps because they store.
                return false;
        }
        return IsPure(shape.a) && IsPure(shape.b);
    }

    // Both operands of a two-operand shape, evaluated in the node's order.
    std::pair<Value, Value> CompilePair(const CFlatShape& shape) {
        // The operands are evaluated in the node's order but answered as (a, b), so callers need
        // not care which came first.
        CExpression* first = shape.rightFirst ? shape.b : shape.a;
        CExpression* second = shape.rightFirst ? shape.a : shape.b;
        Value f = CompileValue(first);
        // A variable's value is its live cell. In `i + i++` with i = 5, evaluated from the left,
        // the right side sets i to 6; without the copy the addition would read 6 + 5 = 11 instead
        // of 5 + 5 = 10.
        if (f.variable && Writes(second)) f = Copy(f, KindOfType(first->type));
        const Value s = CompileValue(second);
        return shape.rightFirst ? std::make_pair(s, f) : std::make_pair(f, s);
    }

    // The value of a node of an int, pointer or double type.
    Value CompileValue(CExpression* e) {
        // Tries the cheapest form first: a leaf read in place, then the operations for the node's
        // shape, then a call run by the loop, and last the node's own evaluation into a temporary.
        const ValueKind kind = KindOfType(e->type);
        switch (e->leaf) {
            case CExpression::Leaf::Cell:
                // No operation at all: users read the variable's cell itself, hence the mark.
                return {VariableSlot(e->cellVariable), true};
            case CExpression::Leaf::Constant:
                if (kind == ValueKind::Int) {
                    return {IntConstant(static_cast<CConstantExpression<Kind::Int>*>(e)->value)};
                }
                if (kind == ValueKind::Double) {
                    return {
                        DoubleConstant(static_cast<CConstantExpression<Kind::Double>*>(e)->value)};
                }
                // A constant of another kind is evaluated by its node below.
                break;
            case CExpression::Leaf::Address:
                // The frame base differs from call to call, so a local's address has to be
                // computed at run time.
                if (e->cellVariable->kind == VK_AUTO) {
                    const uint32_t t = Temp();
                    Emit(kAddrLocal, t, e->cellVariable->cell);
                    return {t};
                }
                // Outside the frame the address is fixed for the static layout the form is made
                // for, so it serves as a constant.
                return {IntConstant(int32_t(e->cellVariable->cell))};
            case CExpression::Leaf::None:
                break;
        }
        if (std::optional<Value> v = CompileShape(e, true)) return *v;
        if (auto* site = dynamic_cast<CCallSite*>(e)) {
            if (std::optional<Value> v = CompileCall(e, site)) return *v;
        }
        const uint32_t t = Temp();
        Emit(kind == ValueKind::Double    ? kTreeDouble
             : kind == ValueKind::Pointer ? kTreePointer
                                          : kTreeInt,
             t, 0, 0, e);
        return {t};
    }

    // A node's evaluation for its effects only.
    void CompileEffect(CExpression* e) {
        // As CompileValue, but with no value wanted: `i++` alone then becomes a plain increment
        // with no temporary.
        const ValueKind kind = KindOfType(e->type);
        if (kind != ValueKind::Other) {
            if (CompileShape(e, false)) return;
        }
        if (auto* site = dynamic_cast<CCallSite*>(e)) {
            // A call whose result type has no slot form is refused and run by the tree below.
            if (CompileCall(e, site)) return;
        }
        Emit(kTreeExec, 0, 0, 0, e);
    }

    // Jumps to `label` when the node's truth is `when`.
    void CompileBranch(CExpression* e, bool when, int label) {
        // Compiles a condition as jumps instead of making a 0 or 1 first where that is possible.
        // When the truth is not `when`, control falls through to the next operation.
        CFlatShape shape;
        if (e->leaf == CExpression::Leaf::None && e->DescribeFlat(shape)) {
            if (shape.family == FlatFamily::Comparison && shape.left == Kind::Int &&
                shape.right == Kind::Int) {
                const auto [l, r] = CompilePair(shape);
                // One compare-and-jump operation, which EmitTest may still merge with the step
                // before it.
                EmitTest(ComparisonJump(shape.name, when), l.slot, r.slot, label);
                return;
            }
            if (shape.family == FlatFamily::Logical) {
                // The right operand only when the left does not decide.
                const bool decides = shape.decidedBy;
                // For `a && b` a false left side decides. To jump when the whole is false, either
                // side being false jumps to the label. To jump when it is true, a false left side
                // must go past the right one to `skip`, and just the right side's truth jumps to
                // the label.
                if (when == decides) {
                    CompileBranch(shape.a, decides, label);
                    CompileBranch(shape.b, decides, label);
                } else {
                    const int skip = NewLabel();
                    CompileBranch(shape.a, decides, skip);
                    CompileBranch(shape.b, when, label);
                    // Placed behind the right side's jump, at the fall-through. The label also
                    // stops the next test from being merged across it.
                    Place(skip);
                }
                return;
            }
            // With n = 1 the old value 1 jumps and leaves n at 0; the next test sees 0, goes on
            // and leaves n at -1. The variable is stepped whether the jump is taken or not.
            if (shape.family == FlatFamily::Step && shape.left == Kind::Int && !shape.prefix &&
                shape.step < 0 && when && shape.a->leaf == CExpression::Leaf::Cell) {
                // `while (n--)`: the old value tested, the variable stepped.
                Emit(kJPostDecNZ, VariableSlot(shape.a->cellVariable)).target = label;
                return;
            }
        }
        const ValueKind kind = KindOfType(e->type);
        if (IsWord(kind)) {
            // An address is tested against zero like an int.
            EmitTest(when ? kJNZ : kJZ, CompileValue(e).slot, 0, label);
        } else if (kind == ValueKind::Double) {
            // Doubles have jumps of their own because their truth is decided by IsTrue.
            Emit(when ? kJNZD : kJZD, CompileValue(e).slot).target = label;
        } else {
            // Any other type: the node tells its own truth, as a 0 or 1 to be tested.
            const uint32_t t = Temp();
            Emit(kTreeBool, t, 0, 0, e);
            Emit(when ? kJNZ : kJZ, t).target = label;
        }
    }

    // For `when` false the opposite relation is used: not (a < b) is a >= b. That holds for ints
    // but not for doubles, where both are false if one is NaN, so double comparisons do not come
    // here; they are made into a 0 or 1 and that is tested.
    static Code ComparisonJump(const char* name, bool when) {
        const std::string op(name);
        if (op == "<") return when ? kJLtI : kJGeI;
        if (op == "<=") return when ? kJLeI : kJGtI;
        if (op == ">") return when ? kJGtI : kJLeI;
        if (op == ">=") return when ? kJGeI : kJLtI;
        if (op == "==") return when ? kJEqI : kJNeI;
        return when ? kJNeI : kJEqI;  // "!="
    }

    // No code for an unknown name: the node is then evaluated by its tree.
    static std::optional<Code> ComparisonCode(const char* name, bool isDouble) {
        const std::string op(name);
        if (op == "<") return isDouble ? kLtD : kLtI;
        if (op == "<=") return isDouble ? kLeD : kLeI;
        if (op == ">") return isDouble ? kGtD : kGtI;
        if (op == ">=") return isDouble ? kGeD : kGeI;
        if (op == "==") return isDouble ? kEqD : kEqI;
        if (op == "!=") return isDouble ? kNeD : kNeI;
        return std::nullopt;
    }

    // The operation of an int or double arithmetic node, or of a compound assignment by its
    // arithmetic part; the node's own function where there is no operation for it.
    static Code ArithmeticCode(const std::string& op, bool isDouble) {
        // A compound assignment uses the same operation as its arithmetic. What is not listed,
        // such as the int `/`, goes through the function the shape brings along, so the result is
        // the node's own.
        if (isDouble) {
            if (op == "+" || op == "+=") return kAddD;
            if (op == "-" || op == "-=") return kSubD;
            if (op == "*" || op == "*=") return kMulD;
            if (op == "/" || op == "/=") return kDivD;
            return kApplyD;
        }
        if (op == "+" || op == "+=") return kAddI;
        if (op == "-" || op == "-=") return kSubI;
        if (op == "*" || op == "*=") return kMulI;
        if (op == "%") return kModI;
        return kApplyI;
    }

    CFlatOp& EmitArithmetic(const CFlatShape& shape, bool isDouble, uint32_t dst, uint32_t l,
                            uint32_t r) {
        // `dst` may be the same slot as `l`, as for `x += y`: the handlers read both operands
        // before they write.
        CFlatOp& op = Emit(ArithmeticCode(shape.name, isDouble), dst, l, r);
        if (isDouble) {
            op.doubleApply = shape.doubleApply;
        } else {
            op.intApply = shape.intApply;
        }
        return op;
    }

    static bool IsNumberShape(const CFlatShape& shape, Kind k) {
        return shape.left == k && shape.right == k;
    }
    // Two operands each an int or a double.
    static bool IsNumberPair(const CFlatShape& shape) {
        // Mixed pairs count as well; the int side is then converted by AsDouble.
        const auto number = [](Kind k) { return k == Kind::Int || k == Kind::Double; };
        return number(shape.left) && number(shape.right);
    }
    // A unary shape brings its work as one of four functions, by operand and result type; without
    // any of them there is nothing to emit.
    static bool HasUnary(const CFlatShape& shape) {
        return shape.intUnary != nullptr || shape.doubleUnary != nullptr ||
               shape.intFromDouble != nullptr || shape.doubleFromInt != nullptr;
    }
    // An int operand of a double operation, converted as the node converts it.
    Value AsDouble(Value v, Kind kind) {
        // Called after both operands are evaluated, so the conversion does not disturb their
        // order.
        if (kind == Kind::Double) return v;
        const uint32_t t = Temp();
        Emit(kCvtID, t, v.slot);
        return {t};
    }

    // A subscript's element address: base and index in the node's order.
    std::optional<uint32_t> CompileAddress(CExpression* e) {
        // The checks come before the first Emit, so a refusal leaves no operations behind.
        CFlatShape shape;
        if (e->leaf != CExpression::Leaf::None || !e->DescribeFlat(shape) ||
            shape.family != FlatFamily::Subscript || shape.right != Kind::Int) {
            return std::nullopt;
        }
        const auto [base, index] = CompilePair(shape);
        const uint32_t t = Temp();
        // Only arithmetic, so no node is named: a bad address shows at the load or store that uses
        // it. The scale, the factor applied to the index, travels in aux.
        Emit(kAddrIndex, t, base.slot, index.slot, nullptr,
             reinterpret_cast<const void*>(uintptr_t(shape.scale)));
        return t;
    }

    std::optional<Value> CompileShape(CExpression* e, bool wantValue) {
        // Answers nothing when the shape has no operations, and the caller then evaluates the node
        // another way. Each such refusal must come before anything is emitted; otherwise the
        // operands would be evaluated twice, effects included.
        CFlatShape shape;
        if (e->leaf != CExpression::Leaf::None || !e->DescribeFlat(shape)) return std::nullopt;
        switch (shape.family) {
            case FlatFamily::Arithmetic: {
                // A mixed pair counts as double: both sides are brought to double before the
                // operation.
                const bool isDouble = IsNumberPair(shape) && shape.doubleApply;
                if (!isDouble && !(IsNumberShape(shape, Kind::Int) && shape.intApply)) break;
                auto [l, r] = CompilePair(shape);
                if (isDouble) {
                    l = AsDouble(l, shape.left);
                    r = AsDouble(r, shape.right);
                }
                const uint32_t t = Temp();
                EmitArithmetic(shape, isDouble, t, l.slot, r.slot);
                return Value{t};
            }
            case FlatFamily::Comparison: {
                if (!IsNumberPair(shape)) break;
                // Two ints are compared as ints; 1 < 1.5 becomes 1.0 < 1.5. The result is an int 0
                // or 1 either way.
                const bool isDouble = !IsNumberShape(shape, Kind::Int);
                const std::optional<Code> code = ComparisonCode(shape.name, isDouble);
                if (!code) break;
                auto [l, r] = CompilePair(shape);
                if (isDouble) {
                    l = AsDouble(l, shape.left);
                    r = AsDouble(r, shape.right);
                }
                const uint32_t t = Temp();
                Emit(*code, t, l.slot, r.slot);
                return Value{t};
            }
            case FlatFamily::Unary: {
                if (!HasUnary(shape)) break;
                const Value v = CompileValue(shape.a);
                const uint32_t t = Temp();
                // Negation has its own operation; any other unary calls the function from the
                // shape.
                const bool negate = std::string(shape.name) == "-";
                if (shape.intUnary != nullptr) {
                    Emit(negate ? kNegI : kUnaryI, t, v.slot).intUnary = shape.intUnary;
                } else if (shape.doubleUnary != nullptr) {
                    Emit(negate ? kNegD : kUnaryD, t, v.slot).doubleUnary = shape.doubleUnary;
                } else if (shape.intFromDouble != nullptr) {
                    Emit(kIntFromD, t, v.slot).intFromDouble = shape.intFromDouble;
                } else {
                    Emit(kDFromInt, t, v.slot).doubleFromInt = shape.doubleFromInt;
                }
                return Value{t};
            }
            case FlatFamily::Assignment:
                return CompileAssignment(e, shape, wantValue);
            case FlatFamily::Step:
                return CompileStep(e, shape, wantValue);
            case FlatFamily::Subscript: {
                if (shape.right != Kind::Int) break;
                const bool isDouble = shape.result == Kind::Double;
                // Elements of other types have no slot form and are read by the tree.
                if (!isDouble && shape.result != Kind::Int && shape.result != Kind::Pointer) break;
                const auto [base, index] = CompilePair(shape);
                const uint32_t t = Temp();
                // Address and checked load in one operation. It names the subscript node, so a
                // fault is reported there.
                Emit(isDouble ? kLoadIndexD : kLoadIndexI, t, base.slot, index.slot, e,
                     reinterpret_cast<const void*>(uintptr_t(shape.scale)));
                return Value{t};
            }
            default:
                break;
        }
        return std::nullopt;
    }

    std::optional<Value> CompileAssignment(CExpression* e, const CFlatShape& shape,
                                           bool wantValue) {
        // An assignment to a variable writes its cell directly; one to an element goes through the
        // checked memory layer. The value answered is the one stored, in a slot that later
        // operations cannot change when the value is wanted.
        const bool isDouble = shape.left == Kind::Double;
        const ValueKind kind = isDouble ? ValueKind::Double : ValueKind::Int;
        const std::string op(shape.name);
        if (shape.a->leaf == CExpression::Leaf::Cell) {
            // The right value first, then the variable's own cell.
            const size_t before = m_form.ops.size();
            const Value r = CompileValue(shape.b);
            const uint32_t cell = VariableSlot(shape.a->cellVariable);
            // Considered only if the right side emitted something: in `x = y` the last operation
            // belongs to earlier code and must not be touched.
            CFlatOp* last = m_form.ops.size() > before ? Mergeable() : nullptr;
            if (!shape.readsLeft && last != nullptr && IsTemp(r.slot) && last->a == r.slot &&
                WritesValueLast(Code(last->code))) {
                // `x = y + 1` would be an add into a temporary and a move; instead the add writes
                // x itself. This needs a temporary nobody else reads and an operation that writes
                // its result last, so that a fault on the way leaves x unchanged.
                last->a = cell;  // the value goes straight into the variable
            } else if (!shape.readsLeft) {
                Emit(isDouble ? kMovD : kMovI, cell, r.slot);
            } else {
                // `x += y` becomes one operation with x as left operand and destination; x is read
                // after the right side has been evaluated.
                EmitArithmetic(shape, isDouble, cell, cell, r.slot);
            }
            // The slot just tells the caller that the node was compiled; nobody reads it.
            if (!wantValue) return Value{cell};
            // The variable may change before the value is used, so the value gets a cell of its
            // own.
            return Copy({cell, true}, kind);
        }
        // An element: its address first, then the right value, then the checked store
        // (and load) named by the assignment.
        CFlatShape target;
        // Refused before anything is emitted, so the tree can take the whole assignment.
        if (!shape.a->DescribeFlat(target) || target.family != FlatFamily::Subscript ||
            target.result != shape.left) {
            return std::nullopt;
        }
        const std::optional<uint32_t> address = CompileAddress(shape.a);
        if (!address) return std::nullopt;
        // CompileAddress emits its AddrIndex last, so this is its index. An index, not a pointer,
        // since compiling the right side may move the operations.
        const size_t addressAt = m_form.ops.size() - 1;
        const Value r = CompileValue(shape.b);
        // The right side emitted nothing, so it is a variable or constant read in place, and
        // AddrIndex is still the last operation. It is turned into the store.
        if (!shape.readsLeft && m_form.ops.size() == addressAt + 1) {
            // A right value read in place: address, value and store in one operation.
            CFlatOp& op = m_form.ops[addressAt];
            op.code = isDouble ? kStoreIndexD : kStoreIndexI;
            // AddrIndex has its result in a, base in b and index in c; the store wants base,
            // index, value. The fields move down in this order so that none is overwritten before
            // it is read. The scale stays in aux.
            op.a = op.b;
            op.b = op.c;
            op.c = r.slot;
            op.node = e;
            if (wantValue && r.variable) return Copy(r, kind);
            return r;
        }
        uint32_t value = r.slot;
        // The address is computed once, so in `a[i++] += 2` the index steps once; the old element
        // is loaded after the right side has been evaluated. Load and store both name the
        // assignment as their node.
        if (shape.readsLeft) {
            const uint32_t old = Temp();
            Emit(isDouble ? kLoadD : kLoadI, old, *address, 0, e);
            value = Temp();
            EmitArithmetic(shape, isDouble, value, old, r.slot);
        }
        Emit(isDouble ? kStoreD : kStoreI, *address, value, 0, e);
        // A value taken straight from a variable is copied, since that variable may change before
        // the value is read.
        if (wantValue && value == r.slot && r.variable) return Copy(r, kind);
        return Value{value};
    }

    std::optional<Value> CompileStep(CExpression* e, const CFlatShape& shape, bool wantValue) {
        if (shape.left != Kind::Int) return std::nullopt;
        // A step of -1 is kept as 4294967295 and cast back to int32_t by the handler.
        const uint32_t delta = uint32_t(shape.step);
        if (shape.a->leaf == CExpression::Leaf::Cell) {
            const uint32_t cell = VariableSlot(shape.a->cellVariable);
            // For the prefix form the value is the stepped variable, so step first and copy then.
            // A postfix step whose value nobody reads is the same increment without the copy.
            if (!wantValue || shape.prefix) {
                Emit(shape.step > 0 ? kIncI : kDecI, cell);
                if (!wantValue) return Value{cell};
                return Copy({cell, true}, ValueKind::Int);
            }
            const uint32_t t = Temp();
            // The old value goes to the temporary, the stepped one to the variable.
            Emit(kPostStepI, t, cell, delta);
            return Value{t};
        }
        CFlatShape target;
        if (!shape.a->DescribeFlat(target) || target.family != FlatFamily::Subscript ||
            target.result != Kind::Int) {
            return std::nullopt;
        }
        const std::optional<uint32_t> address = CompileAddress(shape.a);
        if (!address) return std::nullopt;
        const uint32_t t = Temp();
        // A set aux makes the handler answer the new value, as the prefix form needs; null makes
        // it answer the old one.
        Emit(kStepAt, t, *address, delta, e,
             reinterpret_cast<const void*>(uintptr_t(shape.prefix ? 1 : 0)));
        return Value{t};
    }

    // A call of a function whose result is void, an int, a pointer or a double: the frame
    // first, then each argument into its parameter's cell, then the run.
    std::optional<Value> CompileCall(CExpression* e, CCallSite* site) {
        const ValueKind kind = e->type == TYPE_VOID ? ValueKind::Other : KindOfType(e->type);
        // A result with no slot form is refused here; a string returned from a call is handled by
        // the return statement itself.
        if (e->type != TYPE_VOID && kind == ValueKind::Other) return std::nullopt;
        bool pure = true;
        // All arguments must have a slot form and be pure. One that could fault or store has to be
        // evaluated after the callee's frame is made, as in the steps below.
        for (CArgument* a = site->arguments; a != nullptr && pure; a = a->next) {
            pure = KindOfType(a->expression->type) != ValueKind::Other && IsPure(a->expression);
        }
        if (pure) {
            // Arguments without effects or faults are the same values before the frame is
            // made as after: they are read by the call itself.
            std::vector<uint32_t> arguments;
            for (CArgument* a = site->arguments; a != nullptr; a = a->next) {
                const bool isDouble = KindOfType(a->expression->type) == ValueKind::Double;
                // Arguments are kept as pairs: the slot to read and the size in bytes, 8 for a
                // double and 4 for a word.
                arguments.push_back(CompileValue(a->expression).slot);
                arguments.push_back(isDouble ? 8 : 4);
            }
            const uint32_t t = Temp();
            // How the result comes back: 0 for none, 1 for a word, 2 for eight bytes. The loop
            // tests this in the low four bits of `target`.
            const int32_t result = kind == ValueKind::Other ? 0 : kind == ValueKind::Double ? 2 : 1;
            const size_t count = arguments.size() / 2;
            // The sizes lie at 1 and 3 and are looked at only when that many arguments exist.
            if (count <= 2 && (count < 1 || arguments[1] == 4) &&
                (count < 2 || arguments[3] == 4)) {
                // Up to two word arguments sit in the operation itself.
                CFlatOp& op = Emit(kCallPureWords, t, count > 0 ? arguments[0] : 0,
                                   count > 1 ? arguments[2] : 0, e, site);
                // An int function with two word arguments gives 1 | (2 << 4) = 33; the loop gets
                // the result kind from 33 & 15 = 1 and the count from 33 >> 4 = 2.
                op.target = result | int32_t(count << 4);
                return Value{t};
            }
            // b is where this call's pairs begin in the form's shared list, c the number of
            // arguments; the pairs are appended right below, before another call can take that
            // place.
            CFlatOp& op =
                Emit(kCallPure, t, uint32_t(m_form.arguments.size()), uint32_t(count), e, site);
            op.target = result;
            m_form.arguments.insert(m_form.arguments.end(), arguments.begin(), arguments.end());
            return Value{t};
        }
        return Value{EmitCallSteps(e, site, kind)};
    }

    // A call in steps: the frame first, then each argument evaluated into its parameter's
    // cell, then the run; a result of `kind` goes to the temporary answered.
    uint32_t EmitCallSteps(CExpression* e, CCallSite* site, ValueKind kind) {
        // This cell holds the host pointer to the callee's frame until CallEnd. A call inside an
        // argument makes and frees its own frame in between, so the frames still go newest first.
        const uint32_t frame = Temp();
        Emit(kCallBegin, frame, 0, 0, e, site);
        int i = 0;
        for (CArgument* a = site->arguments; a != nullptr; a = a->next, ++i) {
            CExpression* argument = a->expression;
            const ValueKind argumentKind = KindOfType(argument->type);
            if (IsWord(argumentKind)) {
                // Each argument is stored before the next one is evaluated, so a variable that a
                // later argument changes needs no copy.
                Emit(kArgI, frame, CompileValue(argument).slot, uint32_t(i));
            } else if (argumentKind == ValueKind::Double) {
                Emit(kArgD, frame, CompileValue(argument).slot, uint32_t(i));
            } else {
                // The call site evaluates and stores an argument of another type.
                Emit(kArgTree, frame, 0, uint32_t(i), argument, site);
            }
        }
        const uint32_t t = Temp();
        Emit(kCallEnd, t, frame).target = kind == ValueKind::Other    ? 0
                                          : kind == ValueKind::Double ? 2
                                                                      : 1;
        return t;
    }
};

// Copying the bytes reads a value of any type from the untyped cells without breaking the aliasing
// or alignment rules.
template <class T>
[[gnu::always_inline]] inline T Get(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The counterpart of Get. It writes as many bytes as T has, so callers cast to the cell's type, as
// the comparisons do with int32_t.
template <class T>
[[gnu::always_inline]] inline void Put(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Notes the static layout the arena slots are taken from, so that PreparedForm can tell when they
// have gone stale. The unique_ptr frees a half-made form if building throws.
[[gnu::noinline, gnu::cold]] CFlatForm* MakeFlatForm(CScriptFunction& function) {
    auto form = std::make_unique<CFlatForm>();
    form->staticLayout = g_staticLayoutCount;
    CFlatBuilder(function, *form).Build();
    return form.release();
}

}  // namespace

// Also deletes the forms this one replaced, each of which deletes the one before it.
CFlatForm::~CFlatForm() {
    for (CFlatSwitch* table : switches) delete table;
    delete retired;
}

namespace {

// The function's flat form when a call may enter it at once: made for the statics' present
// layout and linked, with the fast form on.
[[gnu::always_inline]] inline CFlatForm* ReadyForm(const CScriptFunction& function) {
    // Does not build or link anything: it answers null, and the call takes the longer way through
    // `run`, which does both.
    CFlatForm* const form = function.flat;
    return form != nullptr && form->linkedLayout == g_staticLayoutCount && g_useFastForm ? form
                                                                                         : nullptr;
}

// The operations that may jump back (CFlatOp::turn), in the order of their entry points.
constexpr uint16_t kTurnCodes[] = {
#define KESTU_FLAT_TURN_CODE(name) k##name,
    KESTU_FLAT_TURNS(KESTU_FLAT_TURN_CODE)
#undef KESTU_FLAT_TURN_CODE
};

// The entry point of such an operation, for one that has it.
int TurnIndex(uint16_t code) {
    // Ends only for a code in the list. The caller asks it just for operations marked as turns,
    // and Link marks none but those codes.
    int index = 0;
    while (kTurnCodes[index] != code) ++index;
    return index;
}

// Answers the function's form ready to run, building and linking it where needed. The handler
// addresses are labels inside RunFlatForm, which is why they are passed in.
CFlatForm& PreparedForm(CScriptFunction& function, const void* const* handlers,
                        const void* const* turnHandlers) {
    // The arena slots are fixed in the operations, so a changed static layout makes the form
    // useless and a new one is built.
    if (function.flat == nullptr || function.flat->staticLayout != g_staticLayoutCount) {
        CFlatForm* made = MakeFlatForm(function);
        // The old form is kept, not deleted: a run suspended in it still points into its
        // operations and constants.
        made->retired = function.flat;
        function.flat = made;
    }
    CFlatForm& form = *function.flat;
    // Linking is done once per form. An operation that may go back gets the entry point that
    // reports a turn first; all others pay nothing for the watch.
    if (form.linkedLayout != form.staticLayout) {
        for (CFlatOp& op : form.ops) {
            op.handler = op.turn ? turnHandlers[TurnIndex(op.code)] : handlers[op.code];
        }
        form.linkedLayout = form.staticLayout;
    }
    return form;
}

}  // namespace

// Runs the frame's function, and the flat functions it calls, in one host frame. True means the
// function has ended. False means the tree must go on from the frame's `next` and `mode`: either
// nothing was run for want of temporaries, or a Handoff set them. An exception passes with the
// frames still live; only their statements and the temporary stack's top are put in order.
bool RunFlatForm(CCallFrame& entryFrame) {
    // Label addresses in the order of the codes, so that PreparedForm can store each operation's
    // handler in the operation itself.
    static const void* const kHandlers[] = {
#define KESTU_FLAT_LABEL(name) &&op_##name,
        KESTU_FLAT_OPS(KESTU_FLAT_LABEL, KESTU_FLAT_LABEL)
#undef KESTU_FLAT_LABEL
    };
    // In the order of kTurnCodes, since TurnIndex counts there.
    static const void* const kTurnHandlers[] = {
#define KESTU_FLAT_TURN_LABEL(name) &&op_Turn_##name,
        KESTU_FLAT_TURNS(KESTU_FLAT_TURN_LABEL)
#undef KESTU_FLAT_TURN_LABEL
    };
    if (g_tempStack == nullptr) {
        g_tempStack = new uint64_t[kTempStackCells];
    }
    CCallFrame* frame = &entryFrame;
    CFlatForm* const entryForm = &PreparedForm(*frame->function, kHandlers, kTurnHandlers);
    // The level to go back to on each way out of this call of the loop.
    const size_t savedTop = g_tempTop;
    // Checked before anything has run, so the tree can still take the whole function.
    if (savedTop + entryForm->temps > kTempStackCells) return false;

    uint8_t* const arena = g_scriptMemory.HostBase();
    CCallFrame* callee = nullptr;
    CFlatForm* nextForm = entryForm;  // the form a call enters
    uint8_t** bases;
    const CFlatOp* ops;
    const CFlatOp* op;
    // Compared in the catch block: a changed count means that the frames noted here have been
    // freed.
    const uint64_t resets = g_callFrameResets;

// Base by the low two bits, byte offset by the rest. It uses the `bases` of the frame that runs
// now, so the same slot means another cell after a call or a return.
#define SLOT(s) (bases[(s)&3u] + ((s) >> 2))
#define I32(s) Get<int32_t>(SLOT(s))
#define F64(s) Get<double>(SLOT(s))
// Each handler jumps to the next one itself; there is no central switch to go back to.
#define NEXT()              \
    do {                    \
        ++op;               \
        goto * op->handler; \
    } while (0)
// Stores `from + delta`, wrapped, into operand a and jumps when it stands in `rel` to `bound`:
// the loop counters' step and test in one operation.
#define STEP_AND_JUMP_IF(from, delta, rel, bound) \
    {                                             \
        const int32_t v = WrapAdd(from, delta);   \
        Put(SLOT(op->a), v);                      \
        JUMP_IF(v rel(bound));                    \
    }
// A jump that may go back comes in here (CFlatOp::turn): a turn of the run, watched
// (RunWatch.h) before the jump does its work.
#define TURN(name) op_Turn_##name : WatchRunTurn();
// Both outcomes leave through a handler address, so control does not run on into the turn label
// that follows in the source.
#define JUMP_IF(cond)                            \
    do {                                         \
        op = (cond) ? ops + op->target : op + 1; \
        goto * op->handler;                      \
    } while (0)
// Makes `callee`, with `nextForm`, the frame the loop runs, from its first operation.
#define START_RUN()                                                            \
    do {                                                                       \
        CCallFrame::FlatRun& run = callee->flat;                               \
        run.temps = g_tempTop;                                                 \
        g_tempTop += nextForm->temps;                                          \
        run.bases[0] = arena + callee->locals;                                 \
        run.bases[1] = arena;                                                  \
        run.bases[2] = reinterpret_cast<uint8_t*>(g_tempStack + run.temps);    \
        run.bases[3] = reinterpret_cast<uint8_t*>(nextForm->constants.data()); \
        run.ops = nextForm->ops.data();                                        \
        run.form = nextForm;                                                   \
        frame = callee;                                                        \
        bases = run.bases;                                                     \
        ops = run.ops;                                                         \
        op = ops;                                                              \
    } while (0)
// Back to the caller, as a call's frame ends: the current frame and base restored, the frame
// freed, the caller's run at its call operation again.
#define LEAVE_FRAME()                               \
    do {                                            \
        CCallFrame* const caller = frame->previous; \
        op = frame->flat.resumeAt;                  \
        g_tempTop = frame->flat.temps;              \
        g_currentFrame = caller;                    \
        g_frameBase = caller->locals;               \
        delete frame;                               \
        frame = caller;                             \
        bases = frame->flat.bases;                  \
        ops = frame->flat.ops;                      \
    } while (0)

    // The entry frame is started like a callee, but without touching the current frame or frame
    // base.
    callee = frame;
    START_RUN();
    try {
        goto * op->handler;

    op_End:
    finish:
        // The frame this call of the loop was made for belongs to the caller and is not freed
        // here.
        if (frame == &entryFrame) {
            g_tempTop = savedTop;
            return true;
        }
        {
            // Read before LEAVE_FRAME, which deletes the frame.
            const ScriptAddr cell = frame->result;
            LEAVE_FRAME();
            // `op` is now the caller's call operation, whose `target` tells the kind of the result
            // and whose slot a takes it.
            if ((op->target & 15) == 1) {
                Put(SLOT(op->a), g_scriptMemory.LoadUnchecked<int32_t>(cell));
            } else if ((op->target & 15) == 2) {
                Put(SLOT(op->a), g_scriptMemory.LoadUnchecked<uint64_t>(cell));
            }
        }
        // Goes on behind the call.
        NEXT();
        TURN(Jump)
    op_Jump:
        op = ops + op->target;
        goto * op->handler;
    op_Handoff:
        frame->next = const_cast<CStatement*>(static_cast<const CStatement*>(op->aux));
        frame->mode = ExecMode(op->b);
        // The caller of the loop goes on with the tree in the same frame.
        if (frame == &entryFrame) {
            g_tempTop = savedTop;
            return false;
        }
        // For a function entered by a call inside this loop there is nobody else to go on, since
        // its callers are suspended here: the tree runs it to its end on the spot, and then it
        // returns like any other.
        frame->RunStatements();
        goto finish;
    op_MovI:
        Put(SLOT(op->a), I32(op->b));
        NEXT();
    op_MovD:
        // Moved as 64 raw bits, so the double arrives unchanged whatever it is.
        Put(SLOT(op->a), Get<uint64_t>(SLOT(op->b)));
        NEXT();
    op_AddI:
        Put(SLOT(op->a), WrapAdd(I32(op->b), I32(op->c)));
        NEXT();
    op_SubI:
        Put(SLOT(op->a), WrapSubtract(I32(op->b), I32(op->c)));
        NEXT();
    op_MulI:
        Put(SLOT(op->a), WrapMultiply(I32(op->b), I32(op->c)));
        NEXT();
    op_ModI:
        Put(SLOT(op->a), ModuloInt32(I32(op->b), I32(op->c)));
        NEXT();
    op_ApplyI : {
        // The shape's own function, for the arithmetic without an operation.
        Put(SLOT(op->a), op->intApply(I32(op->b), I32(op->c)));
        NEXT();
    }
    op_AddD:
        Put(SLOT(op->a), F64(op->b) + F64(op->c));
        NEXT();
    op_SubD:
        Put(SLOT(op->a), F64(op->b) - F64(op->c));
        NEXT();
    op_MulD:
        Put(SLOT(op->a), F64(op->b) * F64(op->c));
        NEXT();
    op_DivD:
        Put(SLOT(op->a), F64(op->b) / F64(op->c));
        NEXT();
    op_ApplyD : {
        Put(SLOT(op->a), op->doubleApply(F64(op->b), F64(op->c)));
        NEXT();
    }
    op_LtI:
        Put(SLOT(op->a), int32_t(I32(op->b) < I32(op->c)));
        NEXT();
    op_LeI:
        Put(SLOT(op->a), int32_t(I32(op->b) <= I32(op->c)));
        NEXT();
    op_GtI:
        Put(SLOT(op->a), int32_t(I32(op->b) > I32(op->c)));
        NEXT();
    op_GeI:
        Put(SLOT(op->a), int32_t(I32(op->b) >= I32(op->c)));
        NEXT();
    op_EqI:
        Put(SLOT(op->a), int32_t(I32(op->b) == I32(op->c)));
        NEXT();
    op_NeI:
        Put(SLOT(op->a), int32_t(I32(op->b) != I32(op->c)));
        NEXT();
    op_LtD:
        Put(SLOT(op->a), int32_t(F64(op->b) < F64(op->c)));
        NEXT();
    op_LeD:
        Put(SLOT(op->a), int32_t(F64(op->b) <= F64(op->c)));
        NEXT();
    op_GtD:
        Put(SLOT(op->a), int32_t(F64(op->b) > F64(op->c)));
        NEXT();
    op_GeD:
        Put(SLOT(op->a), int32_t(F64(op->b) >= F64(op->c)));
        NEXT();
    op_EqD:
        Put(SLOT(op->a), int32_t(F64(op->b) == F64(op->c)));
        NEXT();
    op_NeD:
        Put(SLOT(op->a), int32_t(F64(op->b) != F64(op->c)));
        NEXT();
        TURN(JLtI)
    op_JLtI:
        JUMP_IF(I32(op->a) < I32(op->b));
        TURN(JLeI)
    op_JLeI:
        JUMP_IF(I32(op->a) <= I32(op->b));
        TURN(JGtI)
    op_JGtI:
        JUMP_IF(I32(op->a) > I32(op->b));
        TURN(JGeI)
    op_JGeI:
        JUMP_IF(I32(op->a) >= I32(op->b));
        TURN(JEqI)
    op_JEqI:
        JUMP_IF(I32(op->a) == I32(op->b));
        TURN(JNeI)
    op_JNeI:
        JUMP_IF(I32(op->a) != I32(op->b));
        TURN(JZ)
    op_JZ:
        JUMP_IF(I32(op->a) == 0);
        TURN(JNZ)
    op_JNZ:
        JUMP_IF(I32(op->a) != 0);
        TURN(JZD)
    op_JZD:
        // Uses IsTrue, as JNZD does, so the two jumps are exact opposites for every double.
        JUMP_IF(!IsTrue(F64(op->a)));
        TURN(JNZD)
    op_JNZD:
        JUMP_IF(IsTrue(F64(op->a)));
    op_IncI:
        Put(SLOT(op->a), WrapAdd(I32(op->a), 1));
        NEXT();
    op_DecI:
        Put(SLOT(op->a), WrapAdd(I32(op->a), -1));
        NEXT();
    op_PostStepI : {
        const int32_t old = I32(op->b);
        // The old value is held aside, because the variable is overwritten before the result is
        // written.
        Put(SLOT(op->b), WrapAdd(old, int32_t(op->c)));
        Put(SLOT(op->a), old);
        NEXT();
    }
        TURN(JPostDecNZ)
    op_JPostDecNZ : {
        // Tests the value from before the step, where the IncJ and DecJ operations test the one
        // after it.
        const int32_t old = I32(op->a);
        Put(SLOT(op->a), WrapAdd(old, -1));
        JUMP_IF(old != 0);
    }
        TURN(IncJLtI)
    op_IncJLtI:
        // The stepped counter is stored before the bound is read, so a bound that shares the
        // counter's cell is seen stepped, as with two separate operations.
        STEP_AND_JUMP_IF(I32(op->a), 1, <, I32(op->b));
        TURN(IncJLeI)
    op_IncJLeI:
        STEP_AND_JUMP_IF(I32(op->a), 1, <=, I32(op->b));
        TURN(DecJGtI)
    op_DecJGtI:
        STEP_AND_JUMP_IF(I32(op->a), -1, >, I32(op->b));
        TURN(DecJGeI)
    op_DecJGeI:
        STEP_AND_JUMP_IF(I32(op->a), -1, >=, I32(op->b));
        TURN(AddJLtI)
    op_AddJLtI:
        STEP_AND_JUMP_IF(I32(op->b), I32(op->c), <,
                         I32(uint32_t(reinterpret_cast<uintptr_t>(op->aux))));
        TURN(AddJLeI)
    op_AddJLeI:
        STEP_AND_JUMP_IF(I32(op->b), I32(op->c), <=,
                         I32(uint32_t(reinterpret_cast<uintptr_t>(op->aux))));
        TURN(LoadIndexJZ)
    op_LoadIndexJZ : {
        // Unsigned arithmetic wraps, which makes negative indexes work: index -1 with scale 4 adds
        // 4294967292, that is, takes 4 away. The checked load judges the address that results.
        const uint32_t address =
            uint32_t(I32(op->b)) +
            uint32_t(I32(op->c)) * uint32_t(reinterpret_cast<uintptr_t>(op->aux));
        // The element is tested and dropped; no slot gets it.
        JUMP_IF(g_scriptMemory.Load<int32_t>(ScriptAddr{address}, op->node) == 0);
    }
        TURN(LoadIndexJNZ)
    op_LoadIndexJNZ : {
        const uint32_t address =
            uint32_t(I32(op->b)) +
            uint32_t(I32(op->c)) * uint32_t(reinterpret_cast<uintptr_t>(op->aux));
        JUMP_IF(g_scriptMemory.Load<int32_t>(ScriptAddr{address}, op->node) != 0);
    }
    op_StoreIndexI : {
        // In this operation a is the base, b the index and c the value, as CompileAssignment moved
        // them.
        const uint32_t address =
            uint32_t(I32(op->a)) +
            uint32_t(I32(op->b)) * uint32_t(reinterpret_cast<uintptr_t>(op->aux));
        g_scriptMemory.Store<int32_t>(ScriptAddr{address}, I32(op->c), op->node);
        NEXT();
    }
    op_StoreIndexD : {
        const uint32_t address =
            uint32_t(I32(op->a)) +
            uint32_t(I32(op->b)) * uint32_t(reinterpret_cast<uintptr_t>(op->aux));
        g_scriptMemory.Store<double>(ScriptAddr{address}, F64(op->c), op->node);
        NEXT();
    }
    op_NegI:
        Put(SLOT(op->a), WrapNegate(I32(op->b)));
        NEXT();
    op_UnaryI:
        Put(SLOT(op->a), op->intUnary(I32(op->b)));
        NEXT();
    op_NegD:
        Put(SLOT(op->a), -F64(op->b));
        NEXT();
    op_UnaryD:
        Put(SLOT(op->a), op->doubleUnary(F64(op->b)));
        NEXT();
    op_IntFromD:
        Put(SLOT(op->a), op->intFromDouble(F64(op->b)));
        NEXT();
    op_DFromInt:
        Put(SLOT(op->a), op->doubleFromInt(I32(op->b)));
        NEXT();
    op_CvtID:
        Put(SLOT(op->a), static_cast<double>(I32(op->b)));
        NEXT();
    op_AddIK:
        Put(SLOT(op->a), WrapAdd(I32(op->b), int32_t(op->c)));
        NEXT();
    op_SubIK:
        Put(SLOT(op->a), WrapSubtract(I32(op->b), int32_t(op->c)));
        NEXT();
    op_MulIK:
        Put(SLOT(op->a), WrapMultiply(I32(op->b), int32_t(op->c)));
        NEXT();
    op_ModIM:
        // Puts the modulus together again from aux and c, as FoldConstants stored it.
        Put(SLOT(op->a), (CConstantModulus{uint64_t(uintptr_t(op->aux)), op->c}.Apply(I32(op->b))));
        NEXT();
        TURN(JLtIK)
    op_JLtIK:
        JUMP_IF(I32(op->a) < int32_t(op->b));
        TURN(JLeIK)
    op_JLeIK:
        JUMP_IF(I32(op->a) <= int32_t(op->b));
        TURN(JGtIK)
    op_JGtIK:
        JUMP_IF(I32(op->a) > int32_t(op->b));
        TURN(JGeIK)
    op_JGeIK:
        JUMP_IF(I32(op->a) >= int32_t(op->b));
        TURN(JEqIK)
    op_JEqIK:
        JUMP_IF(I32(op->a) == int32_t(op->b));
        TURN(JNeIK)
    op_JNeIK:
        JUMP_IF(I32(op->a) != int32_t(op->b));
        TURN(IncJLtIK)
    op_IncJLtIK:
        STEP_AND_JUMP_IF(I32(op->a), 1, <, int32_t(op->b));
        TURN(IncJLeIK)
    op_IncJLeIK:
        STEP_AND_JUMP_IF(I32(op->a), 1, <=, int32_t(op->b));
        TURN(DecJGtIK)
    op_DecJGtIK:
        STEP_AND_JUMP_IF(I32(op->a), -1, >, int32_t(op->b));
        TURN(DecJGeIK)
    op_DecJGeIK:
        STEP_AND_JUMP_IF(I32(op->a), -1, >=, int32_t(op->b));
        TURN(AddJLtIK)
    op_AddJLtIK:
        STEP_AND_JUMP_IF(I32(op->b), I32(op->c), <,
                         int32_t(uint32_t(reinterpret_cast<uintptr_t>(op->aux))));
        TURN(AddJLeIK)
    op_AddJLeIK:
        STEP_AND_JUMP_IF(I32(op->b), I32(op->c), <=,
                         int32_t(uint32_t(reinterpret_cast<uintptr_t>(op->aux))));
    op_AddrIndex:
        Put(SLOT(op->a), uint32_t(I32(op->b)) +
                             uint32_t(I32(op->c)) * uint32_t(reinterpret_cast<uintptr_t>(op->aux)));
        NEXT();
    op_LoadI:
        Put(SLOT(op->a), g_scriptMemory.Load<int32_t>(ScriptAddr{uint32_t(I32(op->b))}, op->node));
        NEXT();
    op_LoadD:
        Put(SLOT(op->a), g_scriptMemory.Load<double>(ScriptAddr{uint32_t(I32(op->b))}, op->node));
        NEXT();
    op_StoreI:
        g_scriptMemory.Store<int32_t>(ScriptAddr{uint32_t(I32(op->a))}, I32(op->b), op->node);
        NEXT();
    op_StoreD:
        g_scriptMemory.Store<double>(ScriptAddr{uint32_t(I32(op->a))}, F64(op->b), op->node);
        NEXT();
    op_LoadIndexI : {
        const uint32_t address =
            uint32_t(I32(op->b)) +
            uint32_t(I32(op->c)) * uint32_t(reinterpret_cast<uintptr_t>(op->aux));
        Put(SLOT(op->a), g_scriptMemory.Load<int32_t>(ScriptAddr{address}, op->node));
        NEXT();
    }
    op_LoadIndexD : {
        const uint32_t address =
            uint32_t(I32(op->b)) +
            uint32_t(I32(op->c)) * uint32_t(reinterpret_cast<uintptr_t>(op->aux));
        Put(SLOT(op->a), g_scriptMemory.Load<double>(ScriptAddr{address}, op->node));
        NEXT();
    }
    op_StepAt : {
        // The address is read once and serves both the load and the store. The result is written
        // last, so a fault in either leaves the slot alone.
        const ScriptAddr address{uint32_t(I32(op->b))};
        const int32_t old = g_scriptMemory.Load<int32_t>(address, op->node);
        const int32_t stepped = WrapAdd(old, int32_t(op->c));
        g_scriptMemory.Store<int32_t>(address, stepped, op->node);
        Put(SLOT(op->a), op->aux != nullptr ? stepped : old);
        NEXT();
    }
    op_AddrLocal:
        // The frame base is added here because it differs for each activation.
        Put(SLOT(op->a), frame->locals + op->b);
        NEXT();
    op_TreeExec:
        // The tree may call script functions itself. A flat run begun from there takes its
        // temporaries from g_tempTop up, above the ones in use here.
        const_cast<CExpression*>(op->node)->Execute();
        NEXT();
    op_TreeInt:
        Put(SLOT(op->a), int32_t(const_cast<CExpression*>(op->node)->EvaluateInt()));
        NEXT();
    op_TreeBool:
        Put(SLOT(op->a), int32_t(const_cast<CExpression*>(op->node)->EvaluateBool() ? 1 : 0));
        NEXT();
    op_TreeDouble:
        // The cast holds because CompileValue emits this operation only for nodes of type double.
        Put(SLOT(op->a),
            static_cast<CDoubleExpression*>(const_cast<CExpression*>(op->node))->Evaluate());
        NEXT();
    op_TreePointer:
        // As for doubles: emitted only for nodes of a pointer type.
        Put(SLOT(op->a),
            static_cast<CPointerExpression*>(const_cast<CExpression*>(op->node))->Evaluate());
        NEXT();
    op_BlockInit:
        static_cast<const CBlockStatement*>(op->aux)->autoScope->Init();
        NEXT();
    op_TreeReturn:
        // The statement evaluates and stores its value itself; what is left is to end the run.
        const_cast<CReturnStatement*>(static_cast<const CReturnStatement*>(op->aux))
            ->Execute(MODE_ENTER);
        goto finish;
        TURN(Switch)
    op_Switch : {
        const auto* table = static_cast<const CFlatSwitch*>(op->aux);
        const int32_t value = I32(op->a);
        int32_t target = table->otherwise;
        if (!table->table.empty()) {
            // One unsigned comparison covers both ends: with base 3 the value 1 gives 4294967294,
            // which is beyond any table.
            const uint32_t slot = uint32_t(value) - uint32_t(table->base);
            // A gap holds -1 and leaves `otherwise` in place.
            if (slot < table->table.size() && table->table[slot] >= 0) target = table->table[slot];
        } else {
            const auto found = table->index.find(value);
            if (found != table->index.end()) target = found->second;
        }
        op = ops + target;
        goto * op->handler;
    }
    op_CallBegin : {
        auto* site = const_cast<CCallSite*>(static_cast<const CCallSite*>(op->aux));
        const ScriptAddr cell = site->ResultCell(op->node);
        // The frame is live but not current yet: the arguments that follow are still evaluated in
        // the caller's frame, and their values go to the pending one.
        Put(SLOT(op->a), new CCallFrame(site->function, cell, op->node));
        NEXT();
    }
    op_ArgI : {
        const auto* pending = Get<CCallFrame*>(SLOT(op->a));
        // LocalCell counts parameters first, so argument i goes into cell i.
        g_scriptMemory.StoreUnchecked<int32_t>(pending->LocalCell(int(op->c)), I32(op->b));
        NEXT();
    }
    op_ArgD : {
        const auto* pending = Get<CCallFrame*>(SLOT(op->a));
        // Eight raw bytes, so no conversion touches the double.
        g_scriptMemory.StoreUnchecked<uint64_t>(pending->LocalCell(int(op->c)),
                                                Get<uint64_t>(SLOT(op->b)));
        NEXT();
    }
    op_ArgTree : {
        const auto* pending = Get<CCallFrame*>(SLOT(op->a));
        static_cast<const CCallSite*>(op->aux)->StoreArgument(*pending, int(op->c),
                                                              const_cast<CExpression*>(op->node));
        NEXT();
    }
    op_CallEnd:
        // `run` still has to find out whether the function can be entered here, so nextForm is not
        // set.
        callee = Get<CCallFrame*>(SLOT(op->b));
        goto run;
    op_CallPure : {
        auto* site = const_cast<CCallSite*>(static_cast<const CCallSite*>(op->aux));
        CScriptFunction& function = *site->function;
        const ScriptAddr cell = site->ResultCell(op->node);
        // Asked before the frame is made, since it decides which constructor is right: the shorter
        // one relies on a function that is laid out and a frame stack that exists.
        nextForm = ReadyForm(function);
        callee = nextForm != nullptr
                     ? new CCallFrame(&function, cell, op->node, *frame, CCallFrame::FromFlatLoop{})
                     : new CCallFrame(&function, cell, op->node);
        // The pairs lie in the caller's form. `frame` and the bases stay the caller's until
        // START_RUN, so the slots still mean its cells.
        const uint32_t* argument = frame->flat.form->arguments.data() + op->b;
        for (uint32_t k = 0; k < op->c; ++k, argument += 2) {
            // Written straight into the arena, because the cell was just made for this frame.
            uint8_t* const parameter = arena + ToOffset(callee->LocalCell(int(k)));
            if (argument[1] == 8) {
                Put(parameter, Get<uint64_t>(SLOT(argument[0])));
            } else {
                Put(parameter, Get<uint32_t>(SLOT(argument[0])));
            }
        }
        // The shorter constructor has already set `previous`, so `enter` can follow at once.
        if (nextForm != nullptr) goto enter;
        goto run;
    }
    op_CallPureWords : {
        auto* site = const_cast<CCallSite*>(static_cast<const CCallSite*>(op->aux));
        CScriptFunction& function = *site->function;
        const ScriptAddr cell = site->ResultCell(op->node);
        nextForm = ReadyForm(function);
        callee = nextForm != nullptr
                     ? new CCallFrame(&function, cell, op->node, *frame, CCallFrame::FromFlatLoop{})
                     : new CCallFrame(&function, cell, op->node);
        // The argument count lies above the four bits of the result kind.
        const int32_t count = op->target >> 4;
        if (count > 0) Put(arena + ToOffset(callee->LocalCell(0)), I32(op->b));
        if (count > 1) Put(arena + ToOffset(callee->LocalCell(1)), I32(op->c));
        // Without a ready form control goes on into `run` below.
        if (nextForm != nullptr) goto enter;
    }
    run : {
        CScriptFunction& function = *callee->function;
        // A built-in with a handler, a function that cannot run, or a switched-off fast form all
        // go through ExecuteFunction below.
        if (function.handler == nullptr && function.runnable && g_useFastForm) {
            nextForm = &PreparedForm(function, kHandlers, kTurnHandlers);
            // With too few temporaries left the callee runs through ExecuteFunction instead, which
            // works without this loop's `enter`.
            if (g_tempTop + nextForm->temps <= kTempStackCells) {
                // LEAVE_FRAME finds its way back to the caller through this link.
                callee->previous = g_currentFrame;
                goto enter;
            }
        }
        // Taken before the frame is deleted. The cell belongs to the call site and not to the
        // frame, so it can still be read afterwards.
        const ScriptAddr cell = callee->result;
        callee->ExecuteFunction();
        delete callee;
        if ((op->target & 15) == 1) {
            Put(SLOT(op->a), g_scriptMemory.LoadUnchecked<int32_t>(cell));
        } else if ((op->target & 15) == 2) {
            Put(SLOT(op->a), g_scriptMemory.LoadUnchecked<uint64_t>(cell));
        }
        NEXT();
    }
    enter:
        // The callee's run, as CCallFrame::ExecuteFunction starts it, in this loop; the
        // caller goes on at `op` once it ends. The callee's `next` and `mode` are the tree's:
        // set only when the tree takes over.
        WatchRunTurn();
        // Where the caller goes on. It stays in the callee's frame, so nested calls need no stack
        // of return places.
        callee->flat.resumeAt = op;
        // The frame and its base change together, before the first operation: code outside the
        // loop, such as the tree's evaluation, works on the current ones.
        g_currentFrame = callee;
        g_frameBase = callee->locals;
        START_RUN();
        goto * op->handler;
    // A return with a value stores it into the result cell, as the tree does; back in a
    // caller of this loop, the value itself goes to the call's slot.
    op_RetString : {
        // What the tree's return of a string call does once the call ran: the value read
        // from the call's result cell, stored into this frame's own (none for a run by name).
        const auto* site = static_cast<const CCallSite*>(op->aux);
        CString value;
        // The call has returned and its frame is gone, but the result cell belongs to the call
        // site, so the string is still there.
        StringCell::Load(ScriptAddr{site->resultCell}, value, op->node);
        if (ToOffset(frame->result) != 0) StringCell::Store(frame->result, value, op->node);
        goto finish;
    }
    op_RetI : {
        // Read before LEAVE_FRAME, because the slot may lie in the frame or the temporaries given
        // up there.
        const int32_t value = I32(op->a);
        if (ToOffset(frame->result) != 0) {
            g_scriptMemory.StoreUnchecked<int32_t>(frame->result, value);
        }
        // `finish` puts the temporary stack back and leaves the loop.
        if (frame == &entryFrame) goto finish;
        LEAVE_FRAME();
        // The value is at hand, so the result cell is not read again. A call whose result nobody
        // stores has kind 0 here and is left alone.
        if ((op->target & 15) == 1) Put(SLOT(op->a), value);
        NEXT();
    }
    op_RetD : {
        // Kept as raw bits on the way to the cell and to the slot.
        const uint64_t value = Get<uint64_t>(SLOT(op->a));
        if (ToOffset(frame->result) != 0) {
            g_scriptMemory.StoreUnchecked<uint64_t>(frame->result, value);
        }
        if (frame == &entryFrame) goto finish;
        LEAVE_FRAME();
        // Eight bytes for kind 2, the same test `finish` makes.
        if ((op->target & 15) == 2) Put(SLOT(op->a), value);
        NEXT();
    }
    } catch (...) {
        // Each suspended run is at its call, the innermost at its operation: each frame's
        // statement is the one the tree executor would have set (unless a reset freed them).
        if (g_callFrameResets == resets) {
            // `op` is the operation that threw. It has no statement after a Handoff, where the
            // tree set the frame's statement itself.
            if (op->statement != nullptr) frame->statement = op->statement;
            // From the innermost frame outwards each callee knows the call operation its caller
            // waits at. The walk stops at the entry frame, whose own caller is not run by this
            // call of the loop.
            for (CCallFrame* f = frame; f != &entryFrame; f = f->previous) {
                if (f->flat.resumeAt->statement != nullptr)
                    f->previous->statement = f->flat.resumeAt->statement;
            }
        }
        // Gives up the temporaries of all runs of this loop at once. The frames stay on the live
        // list for DeleteCallFrames.
        g_tempTop = savedTop;
        throw;
    }
#undef SLOT
#undef I32
#undef F64
#undef NEXT
#undef JUMP_IF
#undef STEP_AND_JUMP_IF
#undef START_RUN
#undef TURN
#undef LEAVE_FRAME
}
