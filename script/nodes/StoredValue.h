// Values of each result kind in script storage and between kinds: checked access, conversion.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "script/compiler/VariableReference.h"
#include "script/nodes/ConstantExpression.h"
#include "script/nodes/Expression.h"
#include "script/nodes/ValueRules.h"
#include "script/runtime/ScriptFault.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"
#include "script/runtime/Variable.h"

// The value of kind K at a script address, through the checked memory layer (the address
// may come from any script value). Pointer kinds are 4-byte addresses.
template <Kind K>
struct StoredValue {
    using Value = typename KindTraits<K>::Base::Value;
    static Value Load(uint32_t address, const CExpression* node) {
        return g_scriptMemory.Load<Value>(ScriptAddr{address}, node);
    }
    static void Store(uint32_t address, Value value, const CExpression* node) {
        g_scriptMemory.Store<Value>(ScriptAddr{address}, value, node);
    }
};

// The storage a number or pointer lvalue names, its address taken once: a variable's own
// cell (laid out by the engine, so read and written unchecked), or the address any other
// lvalue answers, through the checked layer.
template <Kind K>
class LvalueCell {
public:
    using Value = typename StoredValue<K>::Value;

    [[gnu::always_inline]] explicit LvalueCell(CExpression* node)
        : m_engine(node->leaf == CExpression::Leaf::Cell),
          m_address(m_engine ? ToOffset(node->cellVariable->CellAddress()) : node->GetAddress()) {}

    uint32_t Address() const { return m_address; }
    [[gnu::always_inline]] Value Load(const CExpression* node) const {
        return m_engine ? g_scriptMemory.LoadUnchecked<Value>(ScriptAddr{m_address})
                        : StoredValue<K>::Load(m_address, node);
    }
    [[gnu::always_inline]] void Store(Value value, const CExpression* node) const {
        if (m_engine) {
            g_scriptMemory.StoreUnchecked<Value>(ScriptAddr{m_address}, value);
        } else {
            StoredValue<K>::Store(m_address, value, node);
        }
    }

private:
    bool m_engine;
    uint32_t m_address;
};

// A string is an 8-byte cell; its text goes through the codec.
template <>
struct StoredValue<Kind::String> {
    static void Load(uint32_t address, CString& out, const CExpression* node) {
        StringCell::Load(ScriptAddr{address}, out, node);
    }
    static void Store(uint32_t address, const CString& value, const CExpression* node) {
        StringCell::Store(ScriptAddr{address}, value, node);
    }
};

// Where an operator may read a string operand's text without a copy: a string variable's
// cell, read through the codec in place, or a constant's own text; any other operand is
// evaluated. Found once, when the operator's node is made with its final operands.
enum class StringSource : uint8_t { Evaluated, Variable, Constant };

inline StringSource StringSourceOf(CExpression* node) {
    if (dynamic_cast<CVariableReference<Kind::String>*>(node) != nullptr) {
        return StringSource::Variable;
    }
    if (dynamic_cast<CConstantExpression<Kind::String>*>(node) != nullptr) {
        return StringSource::Constant;
    }
    return StringSource::Evaluated;
}

// A string operand's text for an operator that only reads it. A constant's text is read in
// place; a variable's too when `inPlace` holds, that is when nothing evaluated between this
// read and the text's use can change a variable; any other operand goes into a copy of its
// own. The faults are those of evaluating the operand.
class StringOperand {
public:
    [[gnu::always_inline]] StringOperand(CStringExpression* node, StringSource source,
                                         bool inPlace) {
        if (source == StringSource::Constant) {
            const CString& value = static_cast<CConstantExpression<Kind::String>*>(node)->value;
            text = StringCell::Text{value.text, uint32_t(value.length), true};
        } else if (source == StringSource::Variable && inPlace) {
            const auto* variable = static_cast<CVariableReference<Kind::String>*>(node)->variable;
            text = StringCell::View(variable->CellAddress(), node);
        } else {
            node->Evaluate(m_copy.emplace());
            text = StringCell::Text{m_copy->text, uint32_t(m_copy->length), true};
        }
    }
    StringOperand(const StringOperand&) = delete;
    StringOperand& operator=(const StringOperand&) = delete;

    StringCell::Text text;

private:
    std::optional<CString> m_copy;
};

// The order of two texts as unsigned bytes up to the first NUL (strcmp's), neither holding
// a NUL among its bytes: negative, zero or positive.
inline int CompareTexts(const StringCell::Text& a, const StringCell::Text& b) {
    const int bytes = std::memcmp(a.bytes, b.bytes, std::min(a.length, b.length));
    if (bytes != 0) return bytes;
    return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

// A text longer than this can never be stored: its block would not fit the arena.
constexpr uint64_t kMaxScriptTextLength = uint64_t(CScriptMemory::kArenaEnd) -
                                          CScriptMemory::kArenaBegin - CScriptMemory::kBlockHeader -
                                          1;

// Raises the arena-exhausted fault for a text that could never be stored, before the host
// builds it (a text doubled in a loop must not exhaust host memory).
inline void CheckScriptTextLength(uint64_t length, const CExpression* node) {
    if (length > kMaxScriptTextLength) {
        RaiseScriptFault(ScriptFaultKind::OutOfMemory, 0, static_cast<uint32_t>(length), node);
    }
}

// A scalar or address value converted to another value type: floating to integer
// truncates toward zero and keeps the low 8 or 32 bits; integer narrowing keeps the low
// bits; char sign-extends; addresses are 32-bit unsigned.
template <class To, class From>
To ConvertValue(From value) {
    if constexpr (std::is_integral_v<To> && std::is_floating_point_v<From>) {
        if constexpr (sizeof(To) == 1) {
            return TruncateToInt8(value);
        } else {
            return static_cast<To>(TruncateToInt32(value));
        }
    } else {
        return static_cast<To>(value);
    }
}

// The type an arithmetic pair is combined in: char meets int as int, floating wins.
template <class L, class R>
using WorkType = std::common_type_t<std::conditional_t<sizeof(L) == 1, int32_t, L>,
                                    std::conditional_t<sizeof(R) == 1, int32_t, R>>;
