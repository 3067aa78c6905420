// The number conversions of the game world: floats and wide sums into ints, directions into
// table entries. Every world routine converts through these, so a hostile value never turns into
// undefined behaviour or a table index outside 0-3.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// A float (or double) as an int, truncated toward zero: NaN gives 0, a value beyond the int
// range the nearer bound.
inline int32_t ToIntSaturated(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A 64-bit sum (heights, screen positions) where an int is stored or passed on.
constexpr int32_t ClampToInt(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// How far apart two heights (or other 64-bit sums) are.
constexpr int64_t HeightDistance(int64_t a, int64_t b) {
    return a > b ? a - b : b - a;
}

// A window's cell position moved by some cells (a sub-window beside its menu), saturated at the
// int range: a position a script gave plus an offset never overflows.
constexpr int32_t OffsetCell(int32_t cell, int32_t cells) {
    return ClampToInt(int64_t{cell} + cells);
}

// A gauge into [0, max]; NaN goes to the lower bound.
inline float ClampGauge(float value, float max) {
    if (!(value > 0)) return 0;
    return value > max ? max : value;
}

// A stored direction (any int: scripts and saves keep what they were given) as a table entry.
constexpr int DirIndex(int32_t dir) {
    return dir & 3;
}

// A direction turned by another (the view direction, a step): ((dir & 3) + (turn & 3)) & 3, which
// cannot overflow whatever the two hold.
constexpr int TurnDir(int32_t dir, int32_t turn) {
    return (DirIndex(dir) + DirIndex(turn)) & 3;
}
