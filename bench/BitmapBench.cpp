// Stamps against pixman's compositing of the same pixels, full screen and as 40x40 tiles, and the
// cost of one full-screen transition frame. Each benchmark times both sides in the same run;
// the "ratio" counter is pixman's time over ours (1.0 or more: ours is as fast or faster).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <functional>
#include <random>

#include "platform/Bitmap.h"

namespace {

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kTile = 40;  // a map cell's width
// The top byte is zero, as in the noise pixels, so a noise pixel can match the key by chance.
constexpr uint32_t kKey = 0x00FF00FF;

using Clock = std::chrono::steady_clock;

// The fixed seed gives the same picture on every run. The mask clears the top byte, leaving 24
// bits of colour.
void FillNoise(CBitmap& b, uint32_t seed) {
    std::mt19937 gen(seed);
    for (int i = 0; i < b.width * b.height; ++i) b.pixels[i] = gen() & 0x00FFFFFF;
}

// Every fourth pixel is the key: for pixman the same pixels with alpha 0, the rest opaque.
void FillKeyed(CBitmap& b, std::vector<uint32_t>& argb, uint32_t seed) {
    FillNoise(b, seed);
    argb.resize(size_t(b.width) * b.height);
    for (size_t i = 0; i < argb.size(); ++i) {
        // Keyed pixels are i = 1, 5, 9 and so on. As 640 divides by 4 they line up in columns, and
        // each 40-pixel tile row has 10 of them.
        if (i % 4 == 1) b.pixels[i] = kKey;
        // Tests the pixel and not the index, so noise that happens to equal the key also becomes
        // transparent on pixman's side.
        argb[i] = b.pixels[i] == kKey ? 0 : (b.pixels[i] | 0xFF000000u);
    }
}

// The last argument is the row stride in bytes, four per pixel. Pixman neither copies nor frees
// these pixels, so the buffer must outlive the image and must not be reallocated.
pixman_image_t* Wrap(pixman_format_code_t format, uint32_t* pixels, int w, int h) {
    return pixman_image_create_bits(format, w, h, pixels, w * 4);
}

// Runs `ours` and `theirs` over the whole screen (one call each) or as tiles covering it, timing
// both; the benchmark's own time is ours.
void SideBySide(benchmark::State& state, const std::function<void(int, int, int)>& ours,
                const std::function<void(int, int, int)>& theirs) {
    const bool tiles = state.range(0) != 0;
    // Returns the seconds of one pass. With tiles that is 16 x 12 = 192 calls, so the cost of each
    // call weighs far more than in the single full-screen one.
    auto run = [&](const std::function<void(int, int, int)>& f) {
        const auto start = Clock::now();
        if (tiles) {
            for (int y = 0; y < kScreenH; y += kTile)
                for (int x = 0; x < kScreenW; x += kTile) f(x, y, kTile);
        } else {
            // Size 0 stands for the whole screen; both callbacks must turn it into 640x480.
            f(0, 0, 0);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        // The two sides run back to back in each iteration, so a change in the machine's speed
        // falls on both and disturbs the ratio less.
        const double a = run(ours);
        const double b = run(theirs);
        oursTotal += a;
        theirsTotal += b;
        // Only our time is reported, which takes effect because the benchmarks using this are
        // registered with UseManualTime.
        state.SetIterationTime(a);
    }
    state.counters["pixman_us"] =
        benchmark::Counter(theirsTotal * 1e6 / double(state.iterations()));
    // Guards against dividing by zero. If pixman took 3 ms in total and ours 2 ms, the ratio is
    // 1.5.
    state.counters["ratio"] = benchmark::Counter(oursTotal > 0 ? theirsTotal / oursTotal : 0);
    state.SetLabel(tiles ? "40x40 tiles" : "full screen");
}

// Holds one source and a destination for each side. The pixman images point into src.pixels or the
// two vectors, so those must not be resized while the images live.
struct Pictures {
    CBitmap src{kScreenW, kScreenH}, dst{kScreenW, kScreenH};
    std::vector<uint32_t> srcArgb, dstCopy;
    pixman_image_t* pSrc = nullptr;
    pixman_image_t* pDst = nullptr;

    // srcFormat matters only without a key. A keyed source needs real alpha, so it always uses the
    // a8r8g8b8 copy.
    explicit Pictures(bool keyed, pixman_format_code_t srcFormat = PIXMAN_x8r8g8b8) {
        FillNoise(dst, 2);
        if (keyed) {
            FillKeyed(src, srcArgb, 1);
            src.colorKey = kKey;
            pSrc = Wrap(PIXMAN_a8r8g8b8, srcArgb.data(), kScreenW, kScreenH);
        } else {
            FillNoise(src, 1);
            pSrc = Wrap(srcFormat, src.pixels, kScreenW, kScreenH);
        }
        // Both sides start from equal destination pixels but write to their own copy, so neither
        // sees the other's result.
        dstCopy.assign(dst.pixels, dst.pixels + kScreenW * kScreenH);
        pDst = Wrap(PIXMAN_x8r8g8b8, dstCopy.data(), kScreenW, kScreenH);
    }
    // The body runs before the members are destroyed, so the images are released while their
    // pixels still exist.
    ~Pictures() {
        pixman_image_unref(pSrc);
        pixman_image_unref(pDst);
    }
    // Source and destination share the same x and y, as in the stamp calls, while the mask is read
    // from 0, 0.
    void Composite(pixman_op_t op, pixman_image_t* mask, int x, int y, int size) {
        const int w = size ? size : kScreenW, h = size ? size : kScreenH;
        pixman_image_composite32(op, pSrc, mask, pDst, x, y, 0, 0, x, y, w, h);
    }
};

void BM_PlainStampVsSrc(benchmark::State& state) {
    Pictures p(false);
    SideBySide(
        state,
        [&](int x, int y, int s) {
            p.src.PlainStamp(p.dst, x, y, x, y, s ? s : kScreenW, s ? s : kScreenH);
        },
        [&](int x, int y, int s) { p.Composite(PIXMAN_OP_SRC, nullptr, x, y, s); });
}

// With alpha only 0 or 255, OVER either leaves the destination pixel or replaces it, which is what
// a colour key asks for.
void BM_KeyedPlainStampVsOver(benchmark::State& state) {
    Pictures p(true);
    SideBySide(
        state,
        [&](int x, int y, int s) {
            p.src.PlainStamp(p.dst, x, y, x, y, s ? s : kScreenW, s ? s : kScreenH);
        },
        [&](int x, int y, int s) { p.Composite(PIXMAN_OP_OVER, nullptr, x, y, s); });
}

void BM_AlphaStampVsOverConstantMask(benchmark::State& state) {
    Pictures p(false);
    // Pixman colours have 16 bits per channel: 0x8080 is 0x80 widened, about 0.502 of full. As a
    // mask, only its alpha scales the source.
    const pixman_color_t half{0, 0, 0, 0x8080};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    SideBySide(
        state,
        [&](int x, int y, int s) {
            p.src.AlphaStamp(p.dst, x, y, x, y, s ? s : kScreenW, s ? s : kScreenH, 128);
        },
        [&](int x, int y, int s) { p.Composite(PIXMAN_OP_OVER, mask, x, y, s); });
    pixman_image_unref(mask);
}

void BM_AddStampVsAdd(benchmark::State& state) {
    Pictures p(false);
    SideBySide(
        state,
        [&](int x, int y, int s) {
            p.src.AddStamp(p.dst, x, y, x, y, s ? s : kScreenW, s ? s : kScreenH, 256);
        },
        [&](int x, int y, int s) { p.Composite(PIXMAN_OP_ADD, nullptr, x, y, s); });
}

// One frame of a transition: the screen restored from a buffer, then the effect over it.
void BM_TransitionFrameAlpha(benchmark::State& state) {
    CBitmap screen(kScreenW, kScreenH), oldPicture(kScreenW, kScreenH),
        newPicture(kScreenW, kScreenH);
    FillNoise(oldPicture, 3);
    FillNoise(newPicture, 4);
    int alpha = 0;
    for (auto _ : state) {
        // Restoring the old picture first keeps each frame's blend from piling up on the previous
        // one.
        oldPicture.PlainStamp(screen, 0, 0, 0, 0, kScreenW, kScreenH);
        // The alpha cycles through 1 to 254, so the end values 0 and 255 never occur.
        newPicture.AlphaStamp(screen, 0, 0, 0, 0, kScreenW, kScreenH, 1 + alpha++ % 254);
        benchmark::DoNotOptimize(screen.pixels[0]);
    }
}

void BM_TransitionFrameDarkness(benchmark::State& state) {
    CBitmap screen(kScreenW, kScreenH), picture(kScreenW, kScreenH);
    FillNoise(picture, 5);
    int level = 0;
    for (auto _ : state) {
        picture.PlainStamp(screen, 0, 0, 0, 0, kScreenW, kScreenH);
        // Darkens the screen in place, so without the stamp above each frame would start from an
        // already darkened picture.
        screen.EffectDarkness(1 + level++ % 254);
        benchmark::DoNotOptimize(screen.pixels[0]);
    }
}

}  // namespace

// Argument 0 runs the full screen and 1 the tiles.
BENCHMARK(BM_PlainStampVsSrc)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_KeyedPlainStampVsOver)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_AlphaStampVsOverConstantMask)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_AddStampVsAdd)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_TransitionFrameAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransitionFrameDarkness)->Unit(benchmark::kMicrosecond);
