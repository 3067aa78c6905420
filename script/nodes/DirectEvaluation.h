// The uses of a value (statement, truth, int, store) answered by a final node's own Evaluate.
#pragma once

#include <cstdint>
#include <type_traits>

#include "script/nodes/ValueRules.h"
#include "script/runtime/ScriptMemory.h"

// A value's truth and its int form, as the typed bases define them: floating values by
// IsTrue and truncation, integers and addresses as they are.
template <class V>
inline bool TruthOfValue(V value) {
    if constexpr (std::is_floating_point_v<V>) {
        return IsTrue(value);
    } else {
        return value != 0;
    }
}

template <class V>
inline int32_t IntOfValue(V value) {
    if constexpr (std::is_floating_point_v<V>) {
        return TruncateToInt32(value);
    } else {
        return static_cast<int32_t>(value);
    }
}

// Inside a final number or pointer node class: the typed bases answer these through a
// second virtual call of Evaluate; the hot nodes call their own Evaluate directly instead,
// with the same results (EvaluateInto still stores through the checked memory layer).
// Flattened, so that the node's own work is inlined into each of them.
#define KESTU_DIRECT_EVALUATION(Self)                              \
    [[gnu::flatten]] void Execute() override {                     \
        (void)Self::Evaluate();                                    \
    }                                                              \
    [[gnu::flatten]] int EvaluateInt() override {                  \
        return IntOfValue(Self::Evaluate());                       \
    }                                                              \
    [[gnu::flatten]] bool EvaluateBool() override {                \
        return TruthOfValue(Self::Evaluate());                     \
    }                                                              \
    [[gnu::flatten]] void EvaluateInto(ScriptAddr cell) override { \
        auto value = Self::Evaluate();                             \
        g_scriptMemory.Store<decltype(value)>(cell, value, this);  \
    }
