// CBitmap::StretchStamp: scaled copies, nearest pixel or smooth (box when shrinking, bilinear
// when enlarging), negative sizes mirroring.
#include <algorithm>
#include <vector>

#include "platform/Bitmap.h"

namespace {

using Wide = __int128;  // positions of (2i + 1) * size reach 2^63 for sizes near INT_MIN

// Fixed-point unit of a tap weight per axis; two axes multiply to 2^32, and 255 * 2^32 still
// fits the 64-bit channel sums.
constexpr int64_t kUnit = int64_t(1) << 16;

// One axis of a stretch: a (position, size) pair of each side, a negative size covering
// position + size to position - 1 in reverse order.
struct Span {
    int64_t start;
    int64_t count;
    bool reversed;
};

Span MakeSpan(int position, int size) {
    if (size < 0) return {int64_t(position) + size, -int64_t(size), true};
    return {position, size, false};
}

struct Tap {
    int32_t index;  // source pixel, inside the source bitmap
    int64_t weight;
};

// For each visible destination index, its source taps; a destination index without a source
// pixel (nearest mode, outside the source bitmap) has none and is left alone.
struct AxisTaps {
    std::vector<size_t> first;  // taps of visible index k: [first[k], first[k + 1])
    std::vector<Tap> taps;
};

class AxisMap {
public:
    AxisMap(const Span& dst, const Span& src, int sourceLimit)
        : S_(src.count), D_(dst.count), mirror_(dst.reversed != src.reversed), src_(src) {
        // Local source indices whose pixel lies inside the source bitmap.
        int64_t lo = -src.start, hi = sourceLimit - 1 - src.start;
        if (mirror_) {
            lo = src.start + S_ - sourceLimit;
            hi = src.start + S_ - 1;
        }
        lo_ = std::max<int64_t>(lo, 0);
        hi_ = std::min<int64_t>(hi, S_ - 1);
    }
    bool SourceVisible() const { return lo_ <= hi_; }

    int32_t Actual(int64_t j) const { return int32_t(src_.start + (mirror_ ? S_ - 1 - j : j)); }

    // Nearest: source index floor((i + 1/2) * S / D).
    void Nearest(int64_t i, AxisTaps& out) const {
        const int64_t j = int64_t((Wide(2) * i + 1) * S_ / (Wide(2) * D_));
        if (j >= lo_ && j <= hi_) out.taps.push_back({Actual(j), kUnit * 1});
    }

    void Smooth(int64_t i, AxisTaps& out) const {
        if (S_ > D_)
            Box(i, out);
        else
            Bilinear(i, out);
    }

private:
    // Destination pixel i covers source units [i * S, (i + 1) * S), source pixel j the units
    // [j * D, (j + 1) * D); weights are cumulative so they sum to kUnit exactly. Parts of the
    // interval outside the source bitmap count for its edge pixel.
    void Box(int64_t i, AxisTaps& out) const {
        const Wide a = Wide(i) * S_, b = a + S_;
        auto W = [&](Wide t) { return int64_t((t - a) * kUnit / S_); };
        const int64_t ja = int64_t(a / D_), jb = int64_t((b - 1) / D_);
        const Wide loUnits = Wide(lo_) * D_, hiUnits = Wide(hi_ + 1) * D_;
        int64_t below = 0, above = 0;
        if (a < loUnits) below = W(std::min(b, loUnits));
        if (b > hiUnits) above = kUnit - W(std::max(a, hiUnits));
        const int64_t from = std::max(ja, lo_), to = std::min(jb, hi_);
        if (below) out.taps.push_back({Actual(lo_), below});
        for (int64_t j = from; j <= to; ++j) {
            const int64_t wgt = W(std::min(b, Wide(j + 1) * D_)) - W(std::max(a, Wide(j) * D_));
            if (wgt) out.taps.push_back({Actual(j), wgt});
        }
        if (above) out.taps.push_back({Actual(hi_), above});
    }

    // Centre of destination pixel i in source pixels: (i + 1/2) * S / D - 1/2, in units of
    // 1 / (2D); samples outside the source bitmap take its edge pixel.
    void Bilinear(int64_t i, AxisTaps& out) const {
        Wide p = (Wide(2) * i + 1) * S_ - D_;
        if (p < 0) p = 0;
        const int64_t j0 = int64_t(p / (Wide(2) * D_));
        const int64_t w1 = int64_t((p % (Wide(2) * D_)) * kUnit / (Wide(2) * D_));
        const int64_t j1 = std::min(j0 + 1, S_ - 1);
        out.taps.push_back({Actual(std::clamp(j0, lo_, hi_)), kUnit - w1});
        if (w1) out.taps.push_back({Actual(std::clamp(j1, lo_, hi_)), w1});
    }

    int64_t S_, D_;
    bool mirror_;
    Span src_;
    int64_t lo_ = 0, hi_ = -1;
};

// Taps of the visible destination indices [begin, end) (local to the span).
AxisTaps BuildTaps(const AxisMap& map, int64_t begin, int64_t end, bool smooth) {
    AxisTaps out;
    out.first.reserve(size_t(end - begin) + 1);
    for (int64_t i = begin; i < end; ++i) {
        out.first.push_back(out.taps.size());
        if (smooth)
            map.Smooth(i, out);
        else
            map.Nearest(i, out);
    }
    out.first.push_back(out.taps.size());
    return out;
}

}  // namespace

bool CBitmap::StretchStamp(CBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                           int sh, bool smooth) const {
    const Span dX = MakeSpan(dx, dw), dY = MakeSpan(dy, dh);
    const Span sX = MakeSpan(sx, sw), sY = MakeSpan(sy, sh);
    if (!pixels || !dest.pixels || dX.count == 0 || dY.count == 0 || sX.count == 0 || sY.count == 0)
        return false;
    // Clipped to the destination picture (not its clip rectangle); the key plays no part.
    const int64_t x0 = std::max<int64_t>(dX.start, 0);
    const int64_t x1 = std::min<int64_t>(dX.start + dX.count, dest.width);
    const int64_t y0 = std::max<int64_t>(dY.start, 0);
    const int64_t y1 = std::min<int64_t>(dY.start + dY.count, dest.height);
    if (x0 >= x1 || y0 >= y1) return false;
    const AxisMap mapX(dX, sX, width), mapY(dY, sY, height);
    if (!mapX.SourceVisible() || !mapY.SourceVisible()) return false;

    // Indices count from the left (top) of both rectangles; AxisMap mirrors the source index
    // when exactly one of the two sizes is negative.
    const int64_t lx0 = x0 - dX.start, ly0 = y0 - dY.start;
    const AxisTaps tx = BuildTaps(mapX, lx0, lx0 + (x1 - x0), smooth);
    const AxisTaps ty = BuildTaps(mapY, ly0, ly0 + (y1 - y0), smooth);

    for (int64_t y = y0; y < y1; ++y) {
        const size_t ky = size_t(y - y0);
        const size_t by = ty.first[ky], ey = ty.first[ky + 1];
        if (by == ey) continue;
        uint32_t* row = dest.pixels + size_t(y) * dest.width;
        for (int64_t x = x0; x < x1; ++x) {
            const size_t kx = size_t(x - x0);
            const size_t bx = tx.first[kx], ex = tx.first[kx + 1];
            if (bx == ex) continue;
            if (!smooth) {
                row[x] = pixels[size_t(ty.taps[by].index) * width + tx.taps[bx].index];
                continue;
            }
            uint64_t r = 0, g = 0, b = 0;
            for (size_t j = by; j < ey; ++j) {
                const uint32_t* srcRow = pixels + size_t(ty.taps[j].index) * width;
                for (size_t i = bx; i < ex; ++i) {
                    const uint64_t wgt = uint64_t(ty.taps[j].weight) * uint64_t(tx.taps[i].weight);
                    const uint32_t p = srcRow[tx.taps[i].index];
                    r += wgt * ((p >> 16) & 0xFF);
                    g += wgt * ((p >> 8) & 0xFF);
                    b += wgt * (p & 0xFF);
                }
            }
            constexpr uint64_t kHalf = uint64_t(1) << 31;  // rounds the 2^32-scaled sums
            row[x] = uint32_t((r + kHalf) >> 32) << 16 | uint32_t((g + kHalf) >> 32) << 8 |
                     uint32_t((b + kHalf) >> 32);
        }
    }
    return true;
}
