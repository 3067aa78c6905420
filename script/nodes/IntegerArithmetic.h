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

// ModuloInt32 by a divisor known in advance, without a division: the remainder of the
// dividend's magnitude comes from the fraction part of its product with 2^64 / |divisor|
// (exact for every 32-bit magnitude and divisor), and takes the dividend's sign as C's
// remainder does. 0 and -1 give 0 as ModuloInt32 does.
struct CConstantModulus {
    uint64_t multiplier = 0;  // floor((2^64 - 1) / |divisor|) + 1, wrapped: 0 for |divisor| 1
    uint32_t divisor = 0;     // |divisor|; 0 stands for 0 and -1

    static CConstantModulus Of(int32_t b) {
        CConstantModulus m;
        if (b == 0 || b == -1) return m;
        m.divisor = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
        m.multiplier = UINT64_MAX / m.divisor + 1;
        return m;
    }
    int32_t Apply(int32_t a) const {
        const uint32_t magnitude = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
        const uint64_t fraction = multiplier * magnitude;
        const auto r =
            static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * divisor) >> 64);
        return static_cast<int32_t>(a < 0 ? 0u - r : r);
    }
};

// Shift counts are taken modulo 32, as the processor does; a right shift fills with the sign.
constexpr uint32_t kShiftCountMask = 31;
inline int32_t ShiftLeftInt32(int32_t a, int32_t count) {
    return static_cast<int32_t>(static_cast<uint32_t>(a)
                                << (static_cast<uint32_t>(count) & kShiftCountMask));
}
inline int32_t ShiftRightInt32(int32_t a, int32_t count) {
    return a >> (static_cast<uint32_t>(count) & kShiftCountMask);
}
