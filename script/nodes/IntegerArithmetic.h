// The 32-bit integer arithmetic of script values: wrap-around, division by zero, shift counts.
#pragma once

#include <cstdint>
#include <limits>

// Script ints wrap at 32 bits; computing in uint32_t keeps that free of undefined behaviour.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSubtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMultiply(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapNegate(int32_t a) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

// Division and remainder never trap: x / 0 and x % 0 are 0, INT_MIN / -1 is INT_MIN and
// INT_MIN % -1 is 0 (what wrap-around gives).
inline int32_t DivideInt32(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return WrapNegate(a);
    return a / b;
}
inline int32_t ModuloInt32(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}

// Shift counts are taken modulo 32, as the processor does; a right shift fills with the sign.
constexpr uint32_t kShiftCountMask = 31;
inline int32_t ShiftLeftInt32(int32_t a, int32_t count) {
    return static_cast<int32_t>(static_cast<uint32_t>(a)
                                << (static_cast<uint32_t>(count) & kShiftCountMask));
}
inline int32_t ShiftRightInt32(int32_t a, int32_t count) {
    return a >> (static_cast<uint32_t>(count) & kShiftCountMask);
}
