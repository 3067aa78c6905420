// Values of each result kind in script storage and between kinds: checked access, conversion.
#pragma once

#include <cstdint>
#include <type_traits>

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
