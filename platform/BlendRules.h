// The per-pixel rules of the stamps: source pixel s over destination pixel d, exact integer forms.
#pragma once

#include <cstdint>

namespace blend {

constexpr uint32_t kRgbMask = 0x00FFFFFF;
constexpr uint32_t kTopMask = 0xFF000000;
constexpr uint32_t kRedBlueMask = 0x00FF00FF;
constexpr uint32_t kGreenMask = 0x0000FF00;

inline uint32_t Red(uint32_t p) {
    return (p >> 16) & 0xFF;
}
inline uint32_t Green(uint32_t p) {
    return (p >> 8) & 0xFF;
}
inline uint32_t Blue(uint32_t p) {
    return p & 0xFF;
}
inline uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}

// Per-channel halves and averages on whole pixels: no channel carries into its neighbour.
inline uint32_t HalfOf(uint32_t p) {
    return (p >> 1) & 0x007F7F7F;
}
inline uint32_t AverageOf(uint32_t a, uint32_t b) {
    return (((a & 0x00FEFEFE) + (b & 0x00FEFEFE)) >> 1) + (a & b & 0x00010101);
}

// Per-channel (d * (256 - a) + s * a) / 256 for 0 <= a <= 256: red and blue share one product
// (each channel's sum stays below 65536), green takes another; top byte 0.
inline uint32_t Mix(uint32_t s, uint32_t d, uint32_t a) {
    const uint32_t rb = ((s & kRedBlueMask) * a + (d & kRedBlueMask) * (256 - a)) >> 8;
    const uint32_t g = ((s & kGreenMask) * a + (d & kGreenMask) * (256 - a)) >> 8;
    return (rb & kRedBlueMask) | (g & kGreenMask);
}

// Grey level of the Red, Green and Blue stamps: 128 + (r + g + b) / 6, never above 255.
inline uint32_t GreyLevel(uint32_t s) {
    return 128 + (Red(s) + Green(s) + Blue(s)) / 6;
}

// The weight of the colour-mask stamps: s_b * alpha / 255 toward zero, the product taken as
// the signed 32-bit value it wraps to (a huge alpha gives the same numbers, without overflow).
inline int32_t MaskWeight(uint32_t s, int32_t alpha) {
    return int32_t(Blue(s) * uint32_t(alpha)) / 255;
}

// (x * y + z * w) as wrapped signed 32-bit arithmetic.
inline int32_t WrapSum(int32_t x, int32_t y, int32_t z, int32_t w) {
    return int32_t(uint32_t(x) * uint32_t(y) + uint32_t(z) * uint32_t(w));
}

// Per-byte saturating sum of the colour bytes of s onto d, the top byte of d kept: additions
// of the low seven bits, the top bits and the carries out done on the whole word.
inline uint32_t AddSaturated(uint32_t s, uint32_t d) {
    s &= kRgbMask;
    const uint32_t low = (s & 0x7F7F7F7F) + (d & 0x7F7F7F7F);
    const uint32_t sum = low ^ ((s ^ d) & 0x80808080);
    const uint32_t carry = ((s & d) | ((s | d) & ~sum)) & 0x80808080;
    return sum | ((carry >> 7) * 0xFF);
}
// Per-byte d - s floored at 0, the top byte of d kept: the saturating sum on the complement.
inline uint32_t SubSaturated(uint32_t s, uint32_t d) {
    return ~AddSaturated(s, ~d);
}

// Each colour byte of s times amount / 256 (0 <= amount <= 256), top byte 0.
inline uint32_t Scale(uint32_t s, uint32_t amount) {
    return (((s & kRedBlueMask) * amount >> 8) & kRedBlueMask) |
           (((s & kGreenMask) * amount >> 8) & kGreenMask);
}

inline uint32_t Saturate(int32_t v) {
    return v < 0 ? 0u : v > 255 ? 255u : uint32_t(v);
}

struct Plain {
    uint32_t operator()(uint32_t s, uint32_t) const { return s; }
};
struct Dark {
    uint32_t operator()(uint32_t s, uint32_t) const { return HalfOf(s); }
};
struct Light {
    uint32_t operator()(uint32_t s, uint32_t) const { return HalfOf(s) | 0x00808080; }
};
struct Half {
    uint32_t operator()(uint32_t s, uint32_t d) const { return AverageOf(s, d); }
};
struct DarkHalf {
    uint32_t operator()(uint32_t s, uint32_t d) const { return AverageOf(HalfOf(s), d); }
};
struct LightHalf {
    uint32_t operator()(uint32_t s, uint32_t d) const {
        return AverageOf(HalfOf(s) | 0x00808080, d);
    }
};
// Shift 16 for red, 8 for green, 0 for blue.
template <int Shift>
struct Channel {
    uint32_t operator()(uint32_t s, uint32_t) const { return GreyLevel(s) << Shift; }
};
struct Color {
    uint32_t color;
    uint32_t operator()(uint32_t, uint32_t) const { return color; }
};
// 1 <= alpha <= 255.
struct Alpha {
    uint32_t alpha;
    uint32_t operator()(uint32_t s, uint32_t d) const { return Mix(s, d, alpha) | (d & kTopMask); }
};
// 1 <= amount <= 255; the full-strength form is AddFull.
struct Add {
    uint32_t amount;
    uint32_t operator()(uint32_t s, uint32_t d) const { return AddSaturated(Scale(s, amount), d); }
};
struct AddFull {
    uint32_t operator()(uint32_t s, uint32_t d) const { return AddSaturated(s, d); }
};
struct Sub {
    uint32_t amount;
    uint32_t operator()(uint32_t s, uint32_t d) const { return SubSaturated(Scale(s, amount), d); }
};
struct SubFull {
    uint32_t operator()(uint32_t s, uint32_t d) const { return SubSaturated(s, d); }
};
// The colour-mask rules: f(d_c, k_c) per channel, the top byte of d kept.
template <class F>
uint32_t EachChannel(uint32_t d, uint32_t color, F f) {
    return (d & kTopMask) |
           Rgb(f(Red(d), Red(color)), f(Green(d), Green(color)), f(Blue(d), Blue(color)));
}

// Blends towards the colour by the mask weight; above alpha 255 the weight can pass 256 and each
// channel keeps the low 8 bits of its quotient (toward zero), as the signed arithmetic gives it.
struct AlphaColor {
    uint32_t color;
    int32_t alpha;
    uint32_t operator()(uint32_t s, uint32_t d) const {
        const int32_t a = MaskWeight(s, alpha);
        return EachChannel(d, color, [a](uint32_t dc, uint32_t kc) {
            return uint32_t(WrapSum(int32_t(dc), 256 - a, int32_t(kc), a) / 256) & 0xFF;
        });
    }
};
// Saturated both ways: a weight made negative by a huge alpha must not spill into other channels.
struct AddColor {
    uint32_t color;
    int32_t alpha;
    uint32_t operator()(uint32_t s, uint32_t d) const {
        const int32_t a = MaskWeight(s, alpha);
        return EachChannel(d, color, [a](uint32_t dc, uint32_t kc) {
            return Saturate(int32_t(dc) + WrapSum(a, int32_t(kc), 0, 0) / 256);
        });
    }
};
struct SubColor {
    uint32_t color;
    int32_t alpha;
    uint32_t operator()(uint32_t s, uint32_t d) const {
        const int32_t a = MaskWeight(s, alpha);
        return EachChannel(d, color, [a](uint32_t dc, uint32_t kc) {
            return Saturate(int32_t(dc) - WrapSum(a, int32_t(kc), 0, 0) / 256);
        });
    }
};

}  // namespace blend
