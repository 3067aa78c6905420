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
#include "script/runtime/FlatShape.h"
#include "script/runtime/JumpStatement.h"
#include "script/runtime/LabelStatement.h"
#include "script/runtime/LoopStatement.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/SelectionStatement.h"
#include "script/runtime/Variable.h"

// The operations. Value operations write slot a from slots b and c; jumps test a and b.
#define KESTU_FLAT_OPS(X) \
    X(End)                \
    X(Jump)               \
    X(Handoff)            \
    X(MovI)               \
    X(MovD)               \
    X(AddI)               \
    X(SubI)               \
    X(MulI)               \
    X(ModI)               \
    X(ApplyI)             \
    X(AddD)               \
    X(SubD)               \
    X(MulD)               \
    X(DivD)               \
    X(ApplyD)             \
    X(LtI)                \
    X(LeI)                \
    X(GtI)                \
    X(GeI)                \
    X(EqI)                \
    X(NeI)                \
    X(LtD)                \
    X(LeD)                \
    X(GtD)                \
    X(GeD)                \
    X(EqD)                \
    X(NeD)                \
    X(JLtI)               \
    X(JLeI)               \
    X(JGtI)               \
    X(JGeI)               \
    X(JEqI)               \
    X(JNeI)               \
    X(JZ)                 \
    X(JNZ)                \
    X(JZD)                \
    X(JNZD)               \
    X(IncI)               \
    X(DecI)               \
    X(PostStepI)          \
    X(JPostDecNZ)         \
    X(AddrIndex)          \
    X(LoadI)              \
    X(LoadD)              \
    X(StoreI)             \
    X(StoreD)             \
    X(LoadIndexI)         \
    X(LoadIndexD)         \
    X(StepAt)             \
    X(AddrLocal)          \
    X(TreeExec)           \
    X(TreeInt)            \
    X(TreeBool)           \
    X(TreeDouble)         \
    X(TreePointer)        \
    X(BlockInit)          \
    X(TreeReturn)         \
    X(Switch)             \
    X(CallBegin)          \
    X(ArgI)               \
    X(ArgD)               \
    X(ArgTree)            \
    X(CallEnd)            \
    X(RetI)               \
    X(RetD)

namespace {

enum Code : uint16_t {
#define KESTU_FLAT_CODE(name) k##name,
    KESTU_FLAT_OPS(KESTU_FLAT_CODE)
#undef KESTU_FLAT_CODE
};

// Slot spaces.
constexpr uint32_t kFrameSpace = 0;
constexpr uint32_t kArenaSpace = 1;
constexpr uint32_t kTempSpace = 2;
constexpr uint32_t kConstantSpace = 3;

constexpr uint32_t MakeSlot(uint32_t space, uint32_t offset) {
    return (offset << 2) | space;
}

// The run's temporaries: one stack for all flat runs, each run above its caller's.
constexpr size_t kTempStackCells = size_t(1) << 20;
uint64_t* g_tempStack = nullptr;
size_t g_tempTop = 0;

// The value kinds the operations hold: 32-bit ints, addresses (as ints), doubles.
enum class ValueKind : uint8_t { Int, Pointer, Double, Other };

ValueKind KindOfType(TypeCode type) {
    if (type == TYPE_INT) return ValueKind::Int;
    if (type == TYPE_DOUBLE) return ValueKind::Double;
    if (IsPointerType(type)) return ValueKind::Pointer;
    return ValueKind::Other;
}

bool IsWord(ValueKind k) {
    return k == ValueKind::Int || k == ValueKind::Pointer;
}

struct Value {
    uint32_t slot = 0;
    bool variable = false;  // a variable's own cell: later operations may change it
};

class CFlatBuilder {
public:
    CFlatBuilder(CScriptFunction& function, CFlatForm& form) : m_function(function), m_form(form) {}

    void Build() {
        m_entry = Label(m_function.body->entry, MODE_ENTER);
        while (!m_pending.empty()) {
            const int id = m_pending.back();
            m_pending.pop_back();
            if (m_labelPc[size_t(id)] >= 0) continue;
            EmitChain(id);
        }
        Link();
        m_form.temps = m_tempMax;
    }

private:
    struct Continuation {
        CStatement* statement;
        ExecMode mode;
    };

    CScriptFunction& m_function;
    CFlatForm& m_form;
    std::map<std::pair<const CStatement*, int>, int> m_labels;
    std::vector<std::pair<CStatement*, ExecMode>> m_labelKeys;
    std::vector<int32_t> m_labelPc;
    std::vector<int> m_pending;
    std::vector<CFlatSwitch*> m_switchLabels;  // switches whose targets are label ids yet
    int m_entry = 0;
    const CStatement* m_statement = nullptr;
    uint32_t m_tempTop = 0;
    uint32_t m_tempMax = 0;

    // --- labels ---

    static ExecMode Normalized(const CStatement* s, ExecMode mode) {
        if (s == nullptr) return MODE_ENTER;
        if (dynamic_cast<const CForStatement*>(s) != nullptr ||
            dynamic_cast<const CDoStatement*>(s) != nullptr) {
            return mode;
        }
        if (dynamic_cast<const CWhileStatement*>(s) != nullptr ||
            dynamic_cast<const CSwitchStatement*>(s) != nullptr) {
            return mode == MODE_BREAK ? MODE_BREAK : MODE_ENTER;
        }
        return MODE_ENTER;
    }

    int Label(CStatement* s, ExecMode mode) {
        mode = Normalized(s, mode);
        const auto key = std::make_pair(static_cast<const CStatement*>(s), int(mode));
        const auto found = m_labels.find(key);
        if (found != m_labels.end()) return found->second;
        const int id = NewLabel();
        m_labelKeys[size_t(id)] = {s, mode};
        m_labels.emplace(key, id);
        m_pending.push_back(id);
        return id;
    }
    int NewLabel() {
        m_labelKeys.emplace_back(nullptr, MODE_ENTER);
        m_labelPc.push_back(-1);
        return int(m_labelPc.size() - 1);
    }
    bool Emitted(CStatement* s, ExecMode mode) {
        const auto found = m_labels.find(
            std::make_pair(static_cast<const CStatement*>(s), int(Normalized(s, mode))));
        return found != m_labels.end() && m_labelPc[size_t(found->second)] >= 0;
    }
    void Place(int id) { m_labelPc[size_t(id)] = int32_t(m_form.ops.size()); }

    // Emits the statement of label `id` and, falling through, the statements it hands over
    // to until one is emitted already.
    void EmitChain(int id) {
        auto [s, mode] = m_labelKeys[size_t(id)];
        int repeats = 0;
        for (;;) {
            Place(id);
            std::optional<Continuation> next = EmitStatement(s, mode);
            // A loop's header reached again is emitted again at the end of its body, so that
            // a turn takes no jump back to it.
            while (next && Emitted(next->statement, next->mode) && repeats < 4 &&
                   IsRepeatableHeader(next->statement, next->mode)) {
                ++repeats;
                next = EmitStatement(next->statement, next->mode);
            }
            if (!next) return;
            id = Label(next->statement, next->mode);
            if (m_labelPc[size_t(id)] >= 0) {
                Emit(kJump).target = id;
                return;
            }
            s = next->statement;
            mode = Normalized(s, next->mode);
        }
    }

    static bool IsRepeatableHeader(const CStatement* s, ExecMode mode) {
        if (dynamic_cast<const CWhileStatement*>(s) != nullptr) return mode != MODE_BREAK;
        if (dynamic_cast<const CForStatement*>(s) != nullptr ||
            dynamic_cast<const CDoStatement*>(s) != nullptr) {
            return mode == MODE_CONTINUE;
        }
        return false;
    }

    void Link() {
        for (CFlatOp& op : m_form.ops) {
            switch (op.code) {
                case kJump:
                case kJLtI:
                case kJLeI:
                case kJGtI:
                case kJGeI:
                case kJEqI:
                case kJNeI:
                case kJZ:
                case kJNZ:
                case kJZD:
                case kJNZD:
                case kJPostDecNZ:
                    op.target = m_labelPc[size_t(op.target)];
                    break;
                default:
                    break;
            }
        }
        for (CFlatSwitch* table : m_switchLabels) {
            for (int32_t& t : table->table) {
                if (t >= 0) t = m_labelPc[size_t(t)];
            }
            for (auto& entry : table->index) entry.second = m_labelPc[size_t(entry.second)];
            table->otherwise = m_labelPc[size_t(table->otherwise)];
        }
    }

    // --- operations and slots ---

    CFlatOp& Emit(Code code, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
                  const CExpression* node = nullptr, const void* aux = nullptr) {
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

    uint32_t Temp() {
        const uint32_t t = m_tempTop++;
        if (m_tempTop > m_tempMax) m_tempMax = m_tempTop;
        return MakeSlot(kTempSpace, t * 8);
    }

    uint32_t Constant(uint64_t bits) {
        m_form.constants.push_back(bits);
        return MakeSlot(kConstantSpace, uint32_t(m_form.constants.size() - 1) * 8);
    }
    uint32_t IntConstant(int32_t value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        return Constant(bits);
    }
    uint32_t DoubleConstant(double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        return Constant(bits);
    }

    static uint32_t VariableSlot(const CVariable* variable) {
        return variable->kind == VK_AUTO ? MakeSlot(kFrameSpace, variable->cell)
                                         : MakeSlot(kArenaSpace, variable->cell);
    }

    Value Copy(Value v, ValueKind kind) {
        const uint32_t t = Temp();
        Emit(kind == ValueKind::Double ? kMovD : kMovI, t, v.slot);
        return {t, false};
    }

    // --- statements ---

    std::optional<Continuation> EmitStatement(CStatement* s, ExecMode mode) {
        m_statement = s;
        m_tempTop = 0;
        if (s == nullptr) {
            Emit(kEnd);
            return std::nullopt;
        }
        if (auto* e = dynamic_cast<CExpressionStatement*>(s)) {
            if (e->expression != nullptr) CompileEffect(e->expression);
            return Continuation{e->successor, e->successorMode};
        }
        if (auto* b = dynamic_cast<CBlockStatement*>(s)) {
            if (!b->autoScope->IsEmpty()) Emit(kBlockInit, 0, 0, 0, nullptr, b);
            if (b->firstItem != nullptr) return Continuation{b->firstItem->statement, MODE_ENTER};
            return Continuation{b->successor, b->successorMode};
        }
        if (auto* l = dynamic_cast<CLabelStatement*>(s)) {
            return Continuation{l->statement, MODE_ENTER};
        }
        if (auto* i = dynamic_cast<CIfStatement*>(s)) {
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
            if (mode == MODE_ENTER) return Continuation{d->body->entry, MODE_ENTER};
            if (mode == MODE_BREAK) return Continuation{d->successor, d->successorMode};
            return LoopTest(d, d->condition);
        }
        if (auto* f = dynamic_cast<CForStatement*>(s)) {
            if (mode == MODE_BREAK) return Continuation{f->successor, f->successorMode};
            if (mode == MODE_ENTER) {
                if (f->initial != nullptr) CompileEffect(f->initial);
            } else if (f->step != nullptr) {
                CompileEffect(f->step);
            }
            m_tempTop = 0;
            if (f->condition == nullptr) return Continuation{f->body->entry, MODE_ENTER};
            return LoopTest(f, f->condition);
        }
        if (auto* sw = dynamic_cast<CSwitchStatement*>(s)) {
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
                Emit(kEnd);
                return std::nullopt;
            }
            const ValueKind kind = KindOfType(r->expression->type);
            if (IsWord(kind)) {
                Emit(kRetI, CompileValue(r->expression).slot);
            } else if (kind == ValueKind::Double) {
                Emit(kRetD, CompileValue(r->expression).slot);
            } else {
                Emit(kTreeReturn, 0, 0, 0, nullptr, r);
            }
            return std::nullopt;
        }
        // No flat form: the tree goes on from here.
        m_statement = nullptr;
        Emit(kHandoff, 0, uint32_t(mode), 0, nullptr, s);
        return std::nullopt;
    }

    // A loop's test: on to the body while it holds, else to the successor. The body comes
    // next when it is not emitted yet.
    Continuation LoopTest(CLoopStatement* loop, CExpression* condition) {
        m_statement = loop;
        if (Emitted(loop->body->entry, MODE_ENTER)) {
            CompileBranch(condition, true, Label(loop->body->entry, MODE_ENTER));
            return {loop->successor, loop->successorMode};
        }
        CompileBranch(condition, false, Label(loop->successor, loop->successorMode));
        return {loop->body->entry, MODE_ENTER};
    }

    std::optional<Continuation> EmitSwitch(CSwitchStatement* sw) {
        uint32_t value;
        if (sw->condition->type == TYPE_INT) {
            value = CompileValue(sw->condition).slot;
        } else {
            value = Temp();
            Emit(kTreeInt, value, 0, 0, sw->condition);
        }
        auto* table = new CFlatSwitch;
        m_form.switches.push_back(table);
        m_switchLabels.push_back(table);
        if (!sw->caseTable.empty()) {
            table->base = sw->caseBase;
            for (CCaseStatement* label : sw->caseTable) {
                table->table.push_back(label != nullptr ? Label(label->entry, MODE_ENTER) : -1);
            }
        } else {
            for (const auto& [caseValue, label] : sw->caseIndex) {
                table->index.emplace(caseValue, Label(label->entry, MODE_ENTER));
            }
        }
        table->otherwise = sw->defaultLabel != nullptr ? Label(sw->defaultLabel->entry, MODE_ENTER)
                                                       : Label(sw->successor, sw->successorMode);
        Emit(kSwitch, value, 0, 0, nullptr, table);
        return std::nullopt;
    }

    // --- expressions ---

    // True when evaluating the node may store into a variable (so that an operand read
    // before it must be copied first).
    static bool Writes(CExpression* e) {
        if (e->leaf != CExpression::Leaf::None) return false;
        CFlatShape shape;
        if (!e->DescribeFlat(shape)) return true;
        switch (shape.family) {
            case FlatFamily::Arithmetic:
            case FlatFamily::Comparison:
            case FlatFamily::Logical:
            case FlatFamily::Subscript:
                return Writes(shape.a) || Writes(shape.b);
            default:
                return true;
        }
    }

    // Both operands of a two-operand shape, evaluated in the node's order.
    std::pair<Value, Value> CompilePair(const CFlatShape& shape) {
        CExpression* first = shape.rightFirst ? shape.b : shape.a;
        CExpression* second = shape.rightFirst ? shape.a : shape.b;
        Value f = CompileValue(first);
        if (f.variable && Writes(second)) f = Copy(f, KindOfType(first->type));
        const Value s = CompileValue(second);
        return shape.rightFirst ? std::make_pair(s, f) : std::make_pair(f, s);
    }

    // The value of a node of an int, pointer or double type.
    Value CompileValue(CExpression* e) {
        const ValueKind kind = KindOfType(e->type);
        switch (e->leaf) {
            case CExpression::Leaf::Cell:
                return {VariableSlot(e->cellVariable), true};
            case CExpression::Leaf::Constant:
                if (kind == ValueKind::Int) {
                    return {IntConstant(static_cast<CConstantExpression<Kind::Int>*>(e)->value)};
                }
                if (kind == ValueKind::Double) {
                    return {
                        DoubleConstant(static_cast<CConstantExpression<Kind::Double>*>(e)->value)};
                }
                break;
            case CExpression::Leaf::Address:
                if (e->cellVariable->kind == VK_AUTO) {
                    const uint32_t t = Temp();
                    Emit(kAddrLocal, t, e->cellVariable->cell);
                    return {t};
                }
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
        const ValueKind kind = KindOfType(e->type);
        if (kind != ValueKind::Other) {
            if (CompileShape(e, false)) return;
        }
        if (auto* site = dynamic_cast<CCallSite*>(e)) {
            if (CompileCall(e, site)) return;
        }
        Emit(kTreeExec, 0, 0, 0, e);
    }

    // Jumps to `label` when the node's truth is `when`.
    void CompileBranch(CExpression* e, bool when, int label) {
        CFlatShape shape;
        if (e->leaf == CExpression::Leaf::None && e->DescribeFlat(shape)) {
            if (shape.family == FlatFamily::Comparison && shape.left == Kind::Int &&
                shape.right == Kind::Int) {
                const auto [l, r] = CompilePair(shape);
                Emit(ComparisonJump(shape.name, when), l.slot, r.slot).target = label;
                return;
            }
            if (shape.family == FlatFamily::Logical) {
                // The right operand only when the left does not decide.
                const bool decides = shape.decidedBy;
                if (when == decides) {
                    CompileBranch(shape.a, decides, label);
                    CompileBranch(shape.b, decides, label);
                } else {
                    const int skip = NewLabel();
                    CompileBranch(shape.a, decides, skip);
                    CompileBranch(shape.b, when, label);
                    Place(skip);
                }
                return;
            }
            if (shape.family == FlatFamily::Step && shape.left == Kind::Int && !shape.prefix &&
                shape.step < 0 && when && shape.a->leaf == CExpression::Leaf::Cell) {
                // `while (n--)`: the old value tested, the variable stepped.
                Emit(kJPostDecNZ, VariableSlot(shape.a->cellVariable)).target = label;
                return;
            }
        }
        const ValueKind kind = KindOfType(e->type);
        if (IsWord(kind)) {
            Emit(when ? kJNZ : kJZ, CompileValue(e).slot).target = label;
        } else if (kind == ValueKind::Double) {
            Emit(when ? kJNZD : kJZD, CompileValue(e).slot).target = label;
        } else {
            const uint32_t t = Temp();
            Emit(kTreeBool, t, 0, 0, e);
            Emit(when ? kJNZ : kJZ, t).target = label;
        }
    }

    static Code ComparisonJump(const char* name, bool when) {
        const std::string op(name);
        if (op == "<") return when ? kJLtI : kJGeI;
        if (op == "<=") return when ? kJLeI : kJGtI;
        if (op == ">") return when ? kJGtI : kJLeI;
        if (op == ">=") return when ? kJGeI : kJLtI;
        if (op == "==") return when ? kJEqI : kJNeI;
        return when ? kJNeI : kJEqI;  // "!="
    }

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
        CFlatOp& op = Emit(ArithmeticCode(shape.name, isDouble), dst, l, r);
        op.intApply = shape.intApply;
        op.doubleApply = shape.doubleApply;
        return op;
    }

    static bool IsNumberShape(const CFlatShape& shape, Kind k) {
        return shape.left == k && shape.right == k;
    }

    // A subscript's element address: base and index in the node's order.
    std::optional<uint32_t> CompileAddress(CExpression* e) {
        CFlatShape shape;
        if (e->leaf != CExpression::Leaf::None || !e->DescribeFlat(shape) ||
            shape.family != FlatFamily::Subscript || shape.right != Kind::Int) {
            return std::nullopt;
        }
        const auto [base, index] = CompilePair(shape);
        const uint32_t t = Temp();
        Emit(kAddrIndex, t, base.slot, index.slot, nullptr,
             reinterpret_cast<const void*>(uintptr_t(shape.scale)));
        return t;
    }

    std::optional<Value> CompileShape(CExpression* e, bool wantValue) {
        CFlatShape shape;
        if (e->leaf != CExpression::Leaf::None || !e->DescribeFlat(shape)) return std::nullopt;
        switch (shape.family) {
            case FlatFamily::Arithmetic: {
                const bool isDouble = IsNumberShape(shape, Kind::Double) && shape.doubleApply;
                if (!isDouble && !(IsNumberShape(shape, Kind::Int) && shape.intApply)) break;
                const auto [l, r] = CompilePair(shape);
                const uint32_t t = Temp();
                EmitArithmetic(shape, isDouble, t, l.slot, r.slot);
                return Value{t};
            }
            case FlatFamily::Comparison: {
                const bool isDouble = IsNumberShape(shape, Kind::Double);
                if (!isDouble && !IsNumberShape(shape, Kind::Int)) break;
                const std::optional<Code> code = ComparisonCode(shape.name, isDouble);
                if (!code) break;
                const auto [l, r] = CompilePair(shape);
                const uint32_t t = Temp();
                Emit(*code, t, l.slot, r.slot);
                return Value{t};
            }
            case FlatFamily::Assignment:
                return CompileAssignment(e, shape, wantValue);
            case FlatFamily::Step:
                return CompileStep(e, shape, wantValue);
            case FlatFamily::Subscript: {
                if (shape.right != Kind::Int) break;
                const bool isDouble = shape.result == Kind::Double;
                if (!isDouble && shape.result != Kind::Int && shape.result != Kind::Pointer) break;
                const auto [base, index] = CompilePair(shape);
                const uint32_t t = Temp();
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
        const bool isDouble = shape.left == Kind::Double;
        const ValueKind kind = isDouble ? ValueKind::Double : ValueKind::Int;
        const std::string op(shape.name);
        if (shape.a->leaf == CExpression::Leaf::Cell) {
            // The right value first, then the variable's own cell.
            const Value r = CompileValue(shape.b);
            const uint32_t cell = VariableSlot(shape.a->cellVariable);
            if (!shape.readsLeft) {
                Emit(isDouble ? kMovD : kMovI, cell, r.slot);
            } else {
                EmitArithmetic(shape, isDouble, cell, cell, r.slot);
            }
            if (!wantValue) return Value{cell};
            return Copy({cell, true}, kind);
        }
        // An element: its address first, then the right value, then the checked store
        // (and load) named by the assignment.
        CFlatShape target;
        if (!shape.a->DescribeFlat(target) || target.family != FlatFamily::Subscript ||
            target.result != shape.left) {
            return std::nullopt;
        }
        const std::optional<uint32_t> address = CompileAddress(shape.a);
        if (!address) return std::nullopt;
        const Value r = CompileValue(shape.b);
        uint32_t value = r.slot;
        if (shape.readsLeft) {
            const uint32_t old = Temp();
            Emit(isDouble ? kLoadD : kLoadI, old, *address, 0, e);
            value = Temp();
            EmitArithmetic(shape, isDouble, value, old, r.slot);
        }
        Emit(isDouble ? kStoreD : kStoreI, *address, value, 0, e);
        if (wantValue && value == r.slot && r.variable) return Copy(r, kind);
        return Value{value};
    }

    std::optional<Value> CompileStep(CExpression* e, const CFlatShape& shape, bool wantValue) {
        if (shape.left != Kind::Int) return std::nullopt;
        const uint32_t delta = uint32_t(shape.step);
        if (shape.a->leaf == CExpression::Leaf::Cell) {
            const uint32_t cell = VariableSlot(shape.a->cellVariable);
            if (!wantValue || shape.prefix) {
                Emit(shape.step > 0 ? kIncI : kDecI, cell);
                if (!wantValue) return Value{cell};
                return Copy({cell, true}, ValueKind::Int);
            }
            const uint32_t t = Temp();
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
        Emit(kStepAt, t, *address, delta, e,
             reinterpret_cast<const void*>(uintptr_t(shape.prefix ? 1 : 0)));
        return Value{t};
    }

    // A call of a function whose result is void, an int, a pointer or a double: the frame
    // first, then each argument into its parameter's cell, then the run.
    std::optional<Value> CompileCall(CExpression* e, CCallSite* site) {
        const ValueKind kind = e->type == TYPE_VOID ? ValueKind::Other : KindOfType(e->type);
        if (e->type != TYPE_VOID && kind == ValueKind::Other) return std::nullopt;
        const uint32_t frame = Temp();
        Emit(kCallBegin, frame, 0, 0, e, site);
        int i = 0;
        for (CArgument* a = site->arguments; a != nullptr; a = a->next, ++i) {
            CExpression* argument = a->expression;
            const ValueKind argumentKind = KindOfType(argument->type);
            if (IsWord(argumentKind)) {
                Emit(kArgI, frame, CompileValue(argument).slot, uint32_t(i));
            } else if (argumentKind == ValueKind::Double) {
                Emit(kArgD, frame, CompileValue(argument).slot, uint32_t(i));
            } else {
                Emit(kArgTree, frame, 0, uint32_t(i), argument, site);
            }
        }
        const uint32_t t = Temp();
        Emit(kCallEnd, frame, t,
             kind == ValueKind::Other    ? 0u
             : kind == ValueKind::Double ? 2u
                                         : 1u);
        return Value{t};
    }
};

template <class T>
[[gnu::always_inline]] inline T Get(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
[[gnu::always_inline]] inline void Put(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

[[gnu::noinline, gnu::cold]] CFlatForm* MakeFlatForm(CScriptFunction& function) {
    auto form = std::make_unique<CFlatForm>();
    CFlatBuilder(function, *form).Build();
    return form.release();
}

}  // namespace

CFlatForm::~CFlatForm() {
    for (CFlatSwitch* table : switches) delete table;
}

bool RunFlatForm(CCallFrame& frame) {
    CScriptFunction& function = *frame.function;
    if (function.flat == nullptr) function.flat = MakeFlatForm(function);
    CFlatForm& form = *function.flat;

    static const void* const kHandlers[] = {
#define KESTU_FLAT_LABEL(name) &&op_##name,
        KESTU_FLAT_OPS(KESTU_FLAT_LABEL)
#undef KESTU_FLAT_LABEL
    };
    if (!form.linked) {
        for (CFlatOp& op : form.ops) op.handler = kHandlers[op.code];
        form.linked = true;
    }
    if (g_tempStack == nullptr) g_tempStack = new uint64_t[kTempStackCells];
    const size_t savedTop = g_tempTop;
    if (savedTop + form.temps > kTempStackCells) return false;
    g_tempTop = savedTop + form.temps;

    uint8_t* const arena = g_scriptMemory.HostBase();
    uint8_t* const bases[4] = {arena + frame.locals, arena,
                               reinterpret_cast<uint8_t*>(g_tempStack + savedTop),
                               reinterpret_cast<uint8_t*>(form.constants.data())};
    const CFlatOp* const ops = form.ops.data();
    const CFlatOp* op = ops;
    const uint64_t resets = g_callFrameResets;

#define SLOT(s) (bases[(s)&3u] + ((s) >> 2))
#define I32(s) Get<int32_t>(SLOT(s))
#define F64(s) Get<double>(SLOT(s))
#define NEXT()              \
    do {                    \
        ++op;               \
        goto * op->handler; \
    } while (0)
#define JUMP_IF(cond)                            \
    do {                                         \
        op = (cond) ? ops + op->target : op + 1; \
        goto * op->handler;                      \
    } while (0)

    try {
        goto * op->handler;

    op_End:
        g_tempTop = savedTop;
        return true;
    op_Jump:
        op = ops + op->target;
        goto * op->handler;
    op_Handoff:
        g_tempTop = savedTop;
        frame.next = const_cast<CStatement*>(static_cast<const CStatement*>(op->aux));
        frame.mode = ExecMode(op->b);
        return false;
    op_MovI:
        Put(SLOT(op->a), I32(op->b));
        NEXT();
    op_MovD:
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
    op_JLtI:
        JUMP_IF(I32(op->a) < I32(op->b));
    op_JLeI:
        JUMP_IF(I32(op->a) <= I32(op->b));
    op_JGtI:
        JUMP_IF(I32(op->a) > I32(op->b));
    op_JGeI:
        JUMP_IF(I32(op->a) >= I32(op->b));
    op_JEqI:
        JUMP_IF(I32(op->a) == I32(op->b));
    op_JNeI:
        JUMP_IF(I32(op->a) != I32(op->b));
    op_JZ:
        JUMP_IF(I32(op->a) == 0);
    op_JNZ:
        JUMP_IF(I32(op->a) != 0);
    op_JZD:
        JUMP_IF(!IsTrue(F64(op->a)));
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
        Put(SLOT(op->b), WrapAdd(old, int32_t(op->c)));
        Put(SLOT(op->a), old);
        NEXT();
    }
    op_JPostDecNZ : {
        const int32_t old = I32(op->a);
        Put(SLOT(op->a), WrapAdd(old, -1));
        JUMP_IF(old != 0);
    }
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
        const ScriptAddr address{uint32_t(I32(op->b))};
        const int32_t old = g_scriptMemory.Load<int32_t>(address, op->node);
        const int32_t stepped = WrapAdd(old, int32_t(op->c));
        g_scriptMemory.Store<int32_t>(address, stepped, op->node);
        Put(SLOT(op->a), op->aux != nullptr ? stepped : old);
        NEXT();
    }
    op_AddrLocal:
        Put(SLOT(op->a), frame.locals + op->b);
        NEXT();
    op_TreeExec:
        const_cast<CExpression*>(op->node)->Execute();
        NEXT();
    op_TreeInt:
        Put(SLOT(op->a), int32_t(const_cast<CExpression*>(op->node)->EvaluateInt()));
        NEXT();
    op_TreeBool:
        Put(SLOT(op->a), int32_t(const_cast<CExpression*>(op->node)->EvaluateBool() ? 1 : 0));
        NEXT();
    op_TreeDouble:
        Put(SLOT(op->a),
            static_cast<CDoubleExpression*>(const_cast<CExpression*>(op->node))->Evaluate());
        NEXT();
    op_TreePointer:
        Put(SLOT(op->a),
            static_cast<CPointerExpression*>(const_cast<CExpression*>(op->node))->Evaluate());
        NEXT();
    op_BlockInit:
        static_cast<const CBlockStatement*>(op->aux)->autoScope->Init();
        NEXT();
    op_TreeReturn:
        const_cast<CReturnStatement*>(static_cast<const CReturnStatement*>(op->aux))
            ->Execute(MODE_ENTER);
        g_tempTop = savedTop;
        return true;
    op_Switch : {
        const auto* table = static_cast<const CFlatSwitch*>(op->aux);
        const int32_t value = I32(op->a);
        int32_t target = table->otherwise;
        if (!table->table.empty()) {
            const uint32_t slot = uint32_t(value) - uint32_t(table->base);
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
        Put(SLOT(op->a), new CCallFrame(site->function, cell, op->node));
        NEXT();
    }
    op_ArgI : {
        const auto* callee = Get<CCallFrame*>(SLOT(op->a));
        g_scriptMemory.StoreUnchecked<int32_t>(callee->LocalCell(int(op->c)), I32(op->b));
        NEXT();
    }
    op_ArgD : {
        const auto* callee = Get<CCallFrame*>(SLOT(op->a));
        g_scriptMemory.StoreUnchecked<uint64_t>(callee->LocalCell(int(op->c)),
                                                Get<uint64_t>(SLOT(op->b)));
        NEXT();
    }
    op_ArgTree : {
        const auto* callee = Get<CCallFrame*>(SLOT(op->a));
        static_cast<const CCallSite*>(op->aux)->StoreArgument(*callee, int(op->c),
                                                              const_cast<CExpression*>(op->node));
        NEXT();
    }
    op_CallEnd : {
        auto* callee = Get<CCallFrame*>(SLOT(op->a));
        const ScriptAddr cell = callee->result;
        callee->ExecuteFunction();
        delete callee;
        if (op->c == 1) {
            Put(SLOT(op->b), g_scriptMemory.LoadUnchecked<int32_t>(cell));
        } else if (op->c == 2) {
            Put(SLOT(op->b), g_scriptMemory.LoadUnchecked<uint64_t>(cell));
        }
        NEXT();
    }
    op_RetI:
        if (ToOffset(frame.result) != 0) {
            g_scriptMemory.StoreUnchecked<int32_t>(frame.result, I32(op->a));
        }
        g_tempTop = savedTop;
        return true;
    op_RetD:
        if (ToOffset(frame.result) != 0) {
            g_scriptMemory.StoreUnchecked<uint64_t>(frame.result, Get<uint64_t>(SLOT(op->a)));
        }
        g_tempTop = savedTop;
        return true;
    } catch (...) {
        if (op->statement != nullptr && g_callFrameResets == resets) {
            frame.statement = op->statement;
        }
        g_tempTop = savedTop;
        throw;
    }
#undef SLOT
#undef I32
#undef F64
#undef NEXT
#undef JUMP_IF
}
