// The truth and the integer truncation of floating script values, shared by every node.
#pragma once

#include <cmath>
#include <cstdint>

// 0.0, -0.0 and NaN are false.
constexpr bool IsTrue(double value) {
    return value != 0.0 && value == value;
}

// Truncation toward zero to 64 bits; NaN and magnitudes of 2^63 or more give 0, the low bits
// of the 64-bit indefinite value that the hardware answers for them.
inline int64_t TruncateToInt64(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!(std::fabs(value) < kLimit)) return 0;
    return static_cast<int64_t>(value);
}

// The low 32 (or 8) bits of the 64-bit truncation.
inline int32_t TruncateToInt32(double value) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(value))));
}
inline int8_t TruncateToInt8(double value) {
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(TruncateToInt64(value))));
}
