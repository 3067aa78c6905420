// CBitmap colour ramps and whole-picture colour effects.
#include <algorithm>

#include "platform/Bitmap.h"
#include "platform/BlendRules.h"

namespace {

// Multiplies the pixels of the rectangle by a ramp from A to B along one axis; only the part
// inside the bitmap is touched, the ramp still spans the whole rectangle.
template <bool Horizontal>
void Shade(CBitmap& bmp, int x, int y, int w, int h, uint32_t a, uint32_t b) {
    if (w < 1 || h < 1) return;
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t(x) + w, bmp.width);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t(y) + h, bmp.height);
    const int64_t span = Horizontal ? w : h;
    auto factor = [&](uint32_t ac, uint32_t bc, int64_t i) {
        return (int64_t(ac) * (span - i) + int64_t(bc) * i) / span;
    };
    for (int64_t j = y0; j < y1; ++j) {
        uint32_t* row = bmp.pixels + size_t(j) * bmp.width;
        for (int64_t i = x0; i < x1; ++i) {
            const int64_t t = Horizontal ? i - x : j - y;
            const uint32_t p = row[i];
            const auto fr = factor(blend::Red(a), blend::Red(b), t);
            const auto fg = factor(blend::Green(a), blend::Green(b), t);
            const auto fb = factor(blend::Blue(a), blend::Blue(b), t);
            row[i] =
                blend::Rgb(uint32_t(blend::Red(p) * fr / 255), uint32_t(blend::Green(p) * fg / 255),
                           uint32_t(blend::Blue(p) * fb / 255));
        }
    }
}

// The luminance weights 0.300084, 0.5889104 and 0.114927 as single-precision values are exact
// multiples of 2^-27; these are those multiples, so the integer sum equals the double one.
constexpr uint64_t kLumaRed = 40276592;
constexpr uint64_t kLumaGreen = 79042216;
constexpr uint64_t kLumaBlue = 15425241;
constexpr int kLumaShift = 27;

size_t PixelCount(const CBitmap& bmp) {
    return size_t(bmp.width) * size_t(bmp.height);
}

}  // namespace

void CBitmap::ShadeGradientH(int x, int y, int w, int h, uint32_t colorA, uint32_t colorB) {
    Shade<true>(*this, x, y, w, h, colorA, colorB);
}

void CBitmap::ShadeGradientV(int x, int y, int w, int h, uint32_t colorA, uint32_t colorB) {
    Shade<false>(*this, x, y, w, h, colorA, colorB);
}

void CBitmap::EffectNega() {
    uint32_t* p = pixels;
    for (size_t i = 0, n = PixelCount(*this); i < n; ++i) p[i] = ~p[i] & blend::kRgbMask;
}

void CBitmap::EffectMonotone(uint32_t color) {
    const uint32_t kr = blend::Red(color), kg = blend::Green(color), kb = blend::Blue(color);
    uint32_t* p = pixels;
    for (size_t i = 0, n = PixelCount(*this); i < n; ++i) {
        const uint32_t v = p[i];
        const uint32_t l = uint32_t((kLumaRed * blend::Red(v) + kLumaGreen * blend::Green(v) +
                                     kLumaBlue * blend::Blue(v)) >>
                                    kLumaShift);
        p[i] = (v & blend::kTopMask) | blend::Rgb(l * kr / 256, l * kg / 256, l * kb / 256);
    }
}

void CBitmap::EffectDarkness(int level) {
    if (level >= 256) return;
    if (level < 1) {
        FillRect(0, 0, width, height, 0);
        return;
    }
    // c * level / 256 per channel, as the black-weighted mix.
    const uint32_t a = uint32_t(level);
    uint32_t* p = pixels;
    for (size_t i = 0, n = PixelCount(*this); i < n; ++i) p[i] = blend::Mix(p[i], 0, a);
}

void CBitmap::EffectLightness(int level) {
    if (level < 1) return;
    if (level >= 256) {
        FillRect(0, 0, width, height, 0x00FFFFFF);
        return;
    }
    // c * (256 - level) / 256 + level per channel: never above 255, so no carries.
    const uint32_t keep = 256 - uint32_t(level);
    const uint32_t add = uint32_t(level) * 0x00010101;
    uint32_t* p = pixels;
    for (size_t i = 0, n = PixelCount(*this); i < n; ++i) p[i] = blend::Mix(p[i], 0, keep) + add;
}
