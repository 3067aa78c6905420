// The pieces of the picture scramble that the unscrambler and the project writer's scrambler
// share: key hashing, pass seeds, line content values and rotation amounts.
#pragma once

#include <cstddef>
#include <cstdint>

// Two stages, each a row pass then a column pass.
constexpr int kScrambleStages = 2;
enum ScramblePass { kRowPass = 0, kColumnPass = 1 };

// FNV-1a over the bytes up to the NUL.
uint32_t StringHash(const char* text);

// The generator seed of one pass: the hash of the key text from a position given by stage and
// pass (clamped to the key's length) mixed with the stage and the pass.
uint32_t ScrambleSeed(const char* keyText, int stage, ScramblePass pass);

// A line's content value: a sum over its pixels, so any rotation of the line gives the same.
uint32_t LineValue(const uint32_t* first, size_t count, size_t stride);

// How far a line of `length` pixels moves (right or down), from its value and one draw of the
// generator; 0 <= amount < length (length >= 1).
uint32_t RotationAmount(uint32_t lineValue, int draw, uint32_t length);
