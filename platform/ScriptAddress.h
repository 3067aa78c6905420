// The 32-bit address of a byte in the script arena, kept apart from host pointers.
#pragma once

#include <cstdint>

// Scripts see a flat 32-bit address space; only the memory layer turns an address into a
// host pointer. A distinct type keeps the two from being mixed up by accident.
enum class ScriptAddr : uint32_t {};

constexpr ScriptAddr kNullScriptAddr = ScriptAddr{0};

constexpr uint32_t ToOffset(ScriptAddr a) {
    return static_cast<uint32_t>(a);
}
