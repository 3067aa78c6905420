// Stamps: the per-pixel rules, strength tests, colour keys, clipping, self-overlap and the
// vector loops against the scalar reference.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>

#include "platform/Bitmap.h"
#include "platform/BlendRules.h"
#include "platform/StampRows.h"
#include "tests/platform/BitmapTestSupport.h"

using namespace bitmap_test;

namespace {

using StampCall = std::function<bool(const CBitmap&, CBitmap&, int, int, int, int, int, int)>;

struct NamedStamp {
    const char* name;
    StampCall call;
};

// Every stamp with a typical strength, for the tests that hold for all of them.
const std::vector<NamedStamp>& AllStamps() {
    static const std::vector<NamedStamp> stamps = {
        {"Plain", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                     int h) { return s.PlainStamp(d, a, b, c, e, w, h); }},
        {"Dark", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                    int h) { return s.DarkStamp(d, a, b, c, e, w, h); }},
        {"Light", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                     int h) { return s.LightStamp(d, a, b, c, e, w, h); }},
        {"Half", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                    int h) { return s.HalfStamp(d, a, b, c, e, w, h); }},
        {"DarkHalf", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                        int h) { return s.DarkHalfStamp(d, a, b, c, e, w, h); }},
        {"LightHalf", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                         int h) { return s.LightHalfStamp(d, a, b, c, e, w, h); }},
        {"Red", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                   int h) { return s.RedStamp(d, a, b, c, e, w, h); }},
        {"Green", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                     int h) { return s.GreenStamp(d, a, b, c, e, w, h); }},
        {"Blue", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                    int h) { return s.BlueStamp(d, a, b, c, e, w, h); }},
        {"Color", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                     int h) { return s.ColorStamp(d, a, b, c, e, w, h, 0x00123456); }},
        {"Alpha", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                     int h) { return s.AlphaStamp(d, a, b, c, e, w, h, 100); }},
        {"AlphaColor",
         [](auto& s, auto& d, int a, int b, int c, int e, int w, int h) {
             return s.AlphaColorStamp(d, a, b, c, e, w, h, 0x00FF8000, 200);
         }},
        {"Add", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                   int h) { return s.AddStamp(d, a, b, c, e, w, h, 100); }},
        {"AddColor", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                        int h) { return s.AddColorStamp(d, a, b, c, e, w, h, 0x00FF8000, 200); }},
        {"Sub", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                   int h) { return s.SubStamp(d, a, b, c, e, w, h, 100); }},
        {"SubColor", [](auto& s, auto& d, int a, int b, int c, int e, int w,
                        int h) { return s.SubColorStamp(d, a, b, c, e, w, h, 0x00FF8000, 200); }},
    };
    return stamps;
}

// One source pixel over one destination pixel.
struct PixelCase {
    const char* what;
    std::function<bool(const CBitmap&, CBitmap&)> stamp;
    uint32_t src, dst;
    bool drawn;
    uint32_t expected;
};

auto One(std::function<bool(const CBitmap&, CBitmap&, int, int, int, int, int, int)> f) {
    return [f](const CBitmap& s, CBitmap& d) { return f(s, d, 0, 0, 0, 0, 1, 1); };
}

}  // namespace

TEST(Stamps, RulesGiveTheirPixels) {
    // The stamps with arguments, bound for one case each.
    auto alpha = [](int a) {
        return One([a](auto& s, auto& d, int x, int y, int u, int v, int w, int h) {
            return s.AlphaStamp(d, x, y, u, v, w, h, a);
        });
    };
    auto alphaColor = [](uint32_t k, int a) {
        return One([=](auto& s, auto& d, int x, int y, int u, int v, int w, int h) {
            return s.AlphaColorStamp(d, x, y, u, v, w, h, k, a);
        });
    };
    auto add = [](int a) {
        return One([a](auto& s, auto& d, int x, int y, int u, int v, int w, int h) {
            return s.AddStamp(d, x, y, u, v, w, h, a);
        });
    };
    auto sub = [](int a) {
        return One([a](auto& s, auto& d, int x, int y, int u, int v, int w, int h) {
            return s.SubStamp(d, x, y, u, v, w, h, a);
        });
    };
    auto addColor = [](uint32_t k, int a) {
        return One([=](auto& s, auto& d, int x, int y, int u, int v, int w, int h) {
            return s.AddColorStamp(d, x, y, u, v, w, h, k, a);
        });
    };
    auto subColor = [](uint32_t k, int a) {
        return One([=](auto& s, auto& d, int x, int y, int u, int v, int w, int h) {
            return s.SubColorStamp(d, x, y, u, v, w, h, k, a);
        });
    };
    auto named = [](const char* n) {
        for (const auto& s : AllStamps())
            if (std::string(s.name) == n) return One(s.call);
        return One(nullptr);
    };
    const uint32_t white = 0x00FFFFFF, black = 0;
    // Alpha 8421505: 255 * alpha wraps to a negative product, so the mask weight is negative.
    const int wrapsNegative = 8421505;
    const PixelCase cases[] = {
        {"Plain copies all 32 bits", named("Plain"), 0xFF123456, black, true, 0xFF123456},
        {"Dark of white", named("Dark"), white, black, true, 0x007F7F7F},
        {"Dark drops the top byte", named("Dark"), 0xFFFFFFFF, black, true, 0x007F7F7F},
        {"Light of black", named("Light"), black, white, true, 0x00808080},
        {"Light of white", named("Light"), white, black, true, 0x00FFFFFF},
        {"Half of 1 over 2", named("Half"), 0x00010101, 0x00020202, true, 0x00010101},
        {"Half per channel", named("Half"), 0x00FF0003, 0xFF01FF04, true, 0x00807F03},
        {"DarkHalf of white over black", named("DarkHalf"), white, black, true, 0x003F3F3F},
        {"LightHalf of black over black", named("LightHalf"), black, black, true, 0x00404040},
        {"LightHalf of white over white", named("LightHalf"), white, white, true, 0x00FFFFFF},
        {"Red of white", named("Red"), white, 0x00345678, true, 0x00FF0000},
        {"Red of black", named("Red"), black, white, true, 0x00800000},
        {"Green of white", named("Green"), white, black, true, 0x0000FF00},
        {"Blue of (30, 60, 90)", named("Blue"), Rgb(30, 60, 90), black, true, 158},
        {"Color takes the colour", named("Color"), 0x00ABCDEF, black, true, 0x00123456},
        {"Alpha 0 draws nothing", alpha(0), white, black, false, black},
        {"Alpha 128 of white over black", alpha(128), white, black, true, 0x007F7F7F},
        {"Alpha 255 of white over black", alpha(255), white, black, true, 0x00FEFEFE},
        {"Alpha keeps the destination top byte", alpha(128), white, 0x7F000000, true, 0x7F7F7F7F},
        {"Alpha 300 copies like Plain", alpha(300), 0x01ABCDEF, black, true, 0x01ABCDEF},
        {"AlphaColor with a black mask", alphaColor(0x00C86432, 255), black, Rgb(10, 20, 30), true,
         Rgb(10, 20, 30)},
        {"AlphaColor full mask at 255", alphaColor(0x00C86432, 255), 0x000000FF, Rgb(10, 20, 30),
         true, Rgb(199, 99, 49)},
        // weight 600: (255 * -344) / 256 = -342.7 toward zero = -342, low byte 0xAA (>> 8: 0xA9)
        {"AlphaColor alpha 600 divides toward zero", alphaColor(black, 600), 0x000000FF, white,
         true, 0x00AAAAAA},
        {"AlphaColor alpha 0", alphaColor(white, 0), 0x000000FF, black, false, black},
        {"Add 128 saturates", add(128), Rgb(128, 128, 128), Rgb(240, 240, 240), true, white},
        {"Add 128 per channel", add(128), Rgb(100, 0, 10), 0x55000000 | Rgb(10, 20, 30), true,
         0x55000000 | Rgb(60, 20, 35)},
        {"Add 256 at full strength", add(256), Rgb(100, 100, 100), Rgb(200, 10, 0), true,
         Rgb(255, 110, 100)},
        {"Add 0 draws nothing", add(0), white, black, false, black},
        {"Sub 256 of 16 over 8", sub(256), Rgb(16, 16, 16), Rgb(8, 8, 8), true, black},
        {"Sub 128 per channel", sub(128), Rgb(100, 50, 10), Rgb(200, 200, 200), true,
         Rgb(150, 175, 195)},
        {"Sub -5 draws nothing", sub(-5), white, white, false, white},
        {"AddColor full mask", addColor(Rgb(100, 200, 255), 255), 0xFF, Rgb(100, 100, 100), true,
         Rgb(199, 255, 255)},
        {"SubColor full mask", subColor(Rgb(100, 200, 255), 255), 0xFF, Rgb(100, 100, 100), true,
         Rgb(1, 0, 0)},
        {"AddColor huge alpha saturates", addColor(Rgb(100, 100, 100), INT_MAX), 0xFF,
         Rgb(100, 100, 100), true, white},
        {"AddColor negative weight stays in range", addColor(Rgb(100, 100, 100), wrapsNegative),
         0xFF, Rgb(100, 100, 100), true, black},
        {"SubColor negative weight stays in range", subColor(Rgb(100, 100, 100), wrapsNegative),
         0xFF, Rgb(100, 100, 100), true, white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap src, dst;
        src.pixels[0] = c.src;
        dst.pixels[0] = c.dst;
        EXPECT_EQ(c.stamp(src, dst), c.drawn);
        EXPECT_EQ(dst.pixels[0], c.expected) << std::hex << dst.pixels[0];
    }
}

TEST(Stamps, KeyPixelsAreSkippedAndMinusOneSkipsNothing) {
    for (const auto& s : AllStamps()) {
        SCOPED_TRACE(s.name);
        CBitmap src(2, 1), dst(2, 1);
        src.pixels[0] = 0x00123456;
        src.pixels[1] = 0x00FFFFFF;
        src.colorKey = 0x00123456;
        Fill(dst, 0x00404040);
        EXPECT_TRUE(s.call(src, dst, 0, 0, 0, 0, 2, 1));
        EXPECT_EQ(dst.pixels[0], 0x00404040u);  // keyed: untouched
        EXPECT_NE(dst.pixels[1], 0x00404040u);  // drawn

        // No key: even a pixel with every bit set is drawn.
        CBitmap all, under;
        all.pixels[0] = 0xFFFFFFFF;
        under.pixels[0] = 0x00404040;
        EXPECT_TRUE(s.call(all, under, 0, 0, 0, 0, 1, 1));
        EXPECT_NE(under.pixels[0], 0x00404040u);
    }
    CBitmap all, under;
    all.pixels[0] = 0xFFFFFFFF;
    all.PlainStamp(under, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(under.pixels[0], 0xFFFFFFFFu);
}

TEST(Stamps, ClipStampNarrowsToSourceAndClipRectangle) {
    // Source 10x10 onto a 20x20 destination.
    const struct {
        const char* what;
        int dx, dy, sx, sy, w, h;
        bool kept;
        struct {
            int dx, dy, sx, sy, w, h;
        } clipped;  // when kept
    } cases[] = {
        {"inside", 3, 4, 1, 2, 5, 6, true, {3, 4, 1, 2, 5, 6}},
        {"entirely left", -10, 0, 0, 0, 10, 10, false, {}},
        {"one column in from the left", -9, 0, 0, 0, 10, 10, true, {0, 0, 9, 0, 1, 10}},
        {"entirely above", 0, -10, 0, 0, 10, 10, false, {}},
        {"entirely right", 20, 0, 0, 0, 10, 10, false, {}},
        {"entirely below", 0, 20, 0, 0, 10, 10, false, {}},
        {"negative sx shifts", 10, 0, -2, 0, 10, 10, true, {12, 0, 0, 0, 8, 10}},
        {"negative sy shifts", 0, 5, 0, -3, 10, 10, true, {0, 8, 0, 0, 10, 7}},
        {"wider than the source", 0, 0, 4, 0, 100, 3, true, {0, 0, 4, 0, 6, 3}},
        {"past the right edge", 15, 15, 0, 0, 10, 10, true, {15, 15, 0, 0, 5, 5}},
        {"source start past the source", 0, 0, 10, 0, 5, 5, false, {}},
        {"zero width", 0, 0, 0, 0, 0, 5, false, {}},
        {"negative height", 0, 0, 0, 0, 5, -1, false, {}},
        {"dx INT_MIN", INT_MIN, 0, 0, 0, 10, 10, false, {}},
        {"dx INT_MAX", INT_MAX, 0, 0, 0, 10, 10, false, {}},
        {"dy INT_MIN", 0, INT_MIN, 0, 0, 10, 10, false, {}},
        {"sx INT_MIN", 0, 0, INT_MIN, 0, 10, 10, false, {}},
        {"sx INT_MIN, w INT_MAX", 0, 0, INT_MIN, 0, INT_MAX, 10, false, {}},
        {"sx INT_MAX", 0, 0, INT_MAX, 0, 10, 10, false, {}},
        {"sy INT_MAX, h INT_MAX", 0, 0, 0, INT_MAX, 10, INT_MAX, false, {}},
        {"w INT_MIN", 0, 0, 0, 0, INT_MIN, 10, false, {}},
        {"w and h INT_MAX: all", 2, 2, 0, 0, INT_MAX, INT_MAX, true, {2, 2, 0, 0, 10, 10}},
        {"sx -1, w INT_MIN", 5, 5, -1, 0, INT_MIN, 10, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap src(10, 10), dst(20, 20);
        Fill(src, 0x00FFFFFF);
        int dx = c.dx, dy = c.dy, sx = c.sx, sy = c.sy, w = c.w, h = c.h;
        ASSERT_EQ(src.ClipStamp(dst, dx, dy, sx, sy, w, h), c.kept);
        if (c.kept) {
            EXPECT_EQ(dx, c.clipped.dx);
            EXPECT_EQ(dy, c.clipped.dy);
            EXPECT_EQ(sx, c.clipped.sx);
            EXPECT_EQ(sy, c.clipped.sy);
            EXPECT_EQ(w, c.clipped.w);
            EXPECT_EQ(h, c.clipped.h);
        }
        // The stamp touches exactly the clipped rectangle.
        EXPECT_EQ(src.PlainStamp(dst, c.dx, c.dy, c.sx, c.sy, c.w, c.h), c.kept);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const bool inside = c.kept && x >= c.clipped.dx && x < c.clipped.dx + c.clipped.w &&
                                    y >= c.clipped.dy && y < c.clipped.dy + c.clipped.h;
                ASSERT_EQ(At(dst, x, y), inside ? 0x00FFFFFFu : 0u) << x << "," << y;
            }
        }
    }
}

namespace {

// The reading order of the stamp, written out plainly: pixel by pixel, row by row, reading the
// live pixels, so a stamp onto itself sees what it wrote.
template <class Rule>
void Reference(const CBitmap& src, CBitmap& dst, int dx, int dy, int sx, int sy, int w, int h,
               Rule rule) {
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const uint32_t s = src.pixels[size_t(sy + r) * src.width + sx + c];
            uint32_t& d = dst.pixels[size_t(dy + r) * dst.width + dx + c];
            if (src.colorKey == kNoColorKey || s != src.colorKey) d = rule(s, d);
        }
    }
}

// A picture of few colours, so a key picked from it matches many pixels.
void FillFewColors(CBitmap& b, uint32_t seed) {
    std::mt19937 gen(seed);
    const uint32_t colors[4] = {0x00000000, 0x00FF00FF, 0x00123456, 0xFFFFFFFF};
    for (int i = 0; i < b.width * b.height; ++i)
        b.pixels[i] = gen() % 3 == 0 ? colors[gen() % 4] : gen();
}

template <class Rule>
void CheckPaths(const char* name, Rule rule) {
    SCOPED_TRACE(name);
    std::mt19937 gen(42);
    const uint32_t keys[] = {kNoColorKey, 0x00123456, 0xFFFFFFFF, 0x00000000};
    for (int round = 0; round < 60; ++round) {
        CBitmap src(37, 23), dstA(41, 19), dstB(41, 19);
        FillFewColors(src, gen());
        FillRandom(dstA, gen(), true);
        std::copy(dstA.pixels, dstA.pixels + 41 * 19, dstB.pixels);
        src.colorKey = keys[round % 4];
        int dx = int(gen() % 50) - 5, dy = int(gen() % 30) - 5, sx = int(gen() % 40) - 3,
            sy = int(gen() % 26) - 3, w = int(gen() % 45), h = int(gen() % 25);
        if (!src.ClipStamp(dstA, dx, dy, sx, sy, w, h)) continue;
        RunStamp(src, dstA, dx, dy, sx, sy, w, h, rule, StampPath::Auto);
        RunStamp(src, dstB, dx, dy, sx, sy, w, h, rule, StampPath::Scalar);
        ASSERT_EQ(Pixels(dstA), Pixels(dstB)) << "round " << round;
        std::copy(dstB.pixels, dstB.pixels + 41 * 19, dstA.pixels);
        RunStamp(src, dstA, dx, dy, sx, sy, w, h, rule, StampPath::Baseline);
        RunStamp(src, dstB, dx, dy, sx, sy, w, h, rule, StampPath::Scalar);
        ASSERT_EQ(Pixels(dstA), Pixels(dstB)) << "baseline round " << round;

        // Onto itself, overlapping in every direction.
        CBitmap selfA(30, 30), selfB(30, 30);
        FillFewColors(selfA, gen());
        selfA.colorKey = keys[(round / 4) % 4];
        selfB.colorKey = selfA.colorKey;
        std::copy(selfA.pixels, selfA.pixels + 900, selfB.pixels);
        int ox = int(gen() % 9) - 4, oy = int(gen() % 5) - 2;
        RunStamp(selfA, selfA, 10 + ox, 10 + oy, 10, 10, 12, 12, rule, StampPath::Auto);
        Reference(selfB, selfB, 10 + ox, 10 + oy, 10, 10, 12, 12, rule);
        ASSERT_EQ(Pixels(selfA), Pixels(selfB)) << "self round " << round;
    }
}

}  // namespace

TEST(Stamps, VectorLoopsEqualTheScalarReference) {
    CheckPaths("Plain", blend::Plain{});
    CheckPaths("Dark", blend::Dark{});
    CheckPaths("Light", blend::Light{});
    CheckPaths("Half", blend::Half{});
    CheckPaths("DarkHalf", blend::DarkHalf{});
    CheckPaths("LightHalf", blend::LightHalf{});
    CheckPaths("Red", blend::Channel<16>{});
    CheckPaths("Color", blend::Color{0x00ABCDEF});
    CheckPaths("Alpha", blend::Alpha{77});
    CheckPaths("AlphaColor", blend::AlphaColor{0x00FF8040, 1000});
    CheckPaths("Add", blend::Add{200});
    CheckPaths("AddFull", blend::AddFull{});
    CheckPaths("AddColor", blend::AddColor{0x00FF8040, 300});
    CheckPaths("Sub", blend::Sub{99});
    CheckPaths("SubFull", blend::SubFull{});
    CheckPaths("SubColor", blend::SubColor{0x00FF8040, 300});
}

TEST(Stamps, SelfStampToTheRightRepeatsWhatItWrote) {
    CBitmap b(8, 1);
    for (int i = 0; i < 8; ++i) b.pixels[i] = uint32_t(i + 1);
    ASSERT_TRUE(b.PlainStamp(b, 1, 0, 0, 0, 7, 1));
    // Each pixel copies its left neighbour after that one was written: the first pixel smears.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.pixels[i], 1u);

    CBitmap left(8, 1);
    for (int i = 0; i < 8; ++i) left.pixels[i] = uint32_t(i + 1);
    ASSERT_TRUE(left.PlainStamp(left, 0, 0, 1, 0, 7, 1));
    const uint32_t shifted[8] = {2, 3, 4, 5, 6, 7, 8, 8};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(left.pixels[i], shifted[i]);

    // Downwards: each row reads the row written just before.
    CBitmap down(1, 4);
    for (int i = 0; i < 4; ++i) down.pixels[i] = uint32_t(i + 1);
    ASSERT_TRUE(down.PlainStamp(down, 0, 1, 0, 0, 1, 3));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(down.pixels[i], 1u);
}

TEST(Stamps, WholePixelRulesMatchTheirPerChannelForms) {
    // The masked and two-channel forms against the rules channel by channel.
    auto perChannel = [](uint32_t s, uint32_t d, auto f) {
        uint32_t out = 0;
        for (int shift : {0, 8, 16}) out |= f((s >> shift) & 0xFF, (d >> shift) & 0xFF) << shift;
        return out;
    };
    std::mt19937 gen(9);
    for (int i = 0; i < 200000; ++i) {
        const uint32_t s = gen(), d = gen(), top = d & 0xFF000000;
        const uint32_t amount = 1 + gen() % 255;
        ASSERT_EQ(blend::Add{amount}(s, d), top | perChannel(s, d, [&](uint32_t a, uint32_t b) {
                                                return std::min(b + a * amount / 256, 255u);
                                            }));
        ASSERT_EQ(blend::AddFull{}(s, d), top | perChannel(s, d, [](uint32_t a, uint32_t b) {
                                              return std::min(a + b, 255u);
                                          }));
        ASSERT_EQ(blend::Sub{amount}(s, d), top | perChannel(s, d, [&](uint32_t a, uint32_t b) {
                                                return b > a * amount / 256 ? b - a * amount / 256
                                                                            : 0u;
                                            }));
        ASSERT_EQ(blend::SubFull{}(s, d), top | perChannel(s, d, [](uint32_t a, uint32_t b) {
                                              return b > a ? b - a : 0u;
                                          }));
        ASSERT_EQ(blend::Alpha{amount}(s, d), top | perChannel(s, d, [&](uint32_t a, uint32_t b) {
                                                  return (b * (256 - amount) + a * amount) / 256;
                                              }));
        ASSERT_EQ(blend::Half{}(s, d),
                  perChannel(s, d, [](uint32_t a, uint32_t b) { return (a + b) / 2; }));
        ASSERT_EQ(blend::LightHalf{}(s, d),
                  perChannel(s, d, [](uint32_t a, uint32_t b) { return (128 + a / 2 + b) / 2; }));
    }
}
