// CBitmap outlines, fills and lines.
#include <algorithm>
#include <cmath>

#include "platform/Bitmap.h"

void CBitmap::DrawRect(int x, int y, int w, int h, uint32_t color) {
    // 64-bit spans: x + w - 1 of script values must not overflow.
    const int64_t left = w >= 0 ? int64_t(x) : int64_t(x) + w;
    const int64_t right = w >= 0 ? int64_t(x) + w - 1 : int64_t(x) - 1;
    const int64_t top = h >= 0 ? int64_t(y) : int64_t(y) + h;
    const int64_t bottom = h >= 0 ? int64_t(y) + h - 1 : int64_t(y) - 1;
    if (right < 0 || left >= width || bottom < 0 || top >= height) return;
    const int64_t cl = std::max<int64_t>(left, 0);
    const int64_t cr = std::min<int64_t>(right, width - 1);
    const int64_t cb = std::min<int64_t>(bottom, height - 1);
    auto span = [&](int64_t row) {
        for (int64_t i = cl; i <= cr; ++i) pixels[size_t(row) * width + i] = color;
    };
    if (top >= 0) span(top);
    if (bottom < height && bottom != top) span(bottom);
    // The side edges leave out the first and last visible rows, even where the bitmap cuts
    // the rectangle.
    auto column = [&](int64_t col) {
        for (int64_t j = std::max<int64_t>(top, 0) + 1; j < cb; ++j)
            pixels[size_t(j) * width + col] = color;
    };
    if (left >= 0) column(left);
    if (right < width && right != left) column(right);
}

void CBitmap::FillRect(int x, int y, int w, int h, uint32_t color) {
    // Clipped as a stamp of the bitmap onto itself from (0, 0): the source-bound step limits
    // the width to the bitmap's before the left edge is cut.
    int sx = 0, sy = 0;
    if (!ClipStamp(*this, x, y, sx, sy, w, h)) return;
    for (int j = 0; j < h; ++j) {
        uint32_t* row = pixels + size_t(y + j) * width + x;
        std::fill(row, row + w, color);
    }
}

namespace {

// The running coordinate rounded half away from zero.
int64_t RoundHalfAway(double v) {
    return int64_t(v >= 0 ? v + 0.5 : v - 0.5);
}

// The digital differential analyser of DrawLine on 64-bit end points (BoldLine's offsets
// reach past the int range). `major` steps by one; the minor coordinate runs in double.
// Axis-swapped lines use the same walk with x and y exchanged via `plot`.
template <class Plot>
void Walk(int64_t a0, int64_t b0, int64_t a1, int64_t b1, int64_t ca0, int64_t ca1, int64_t cb0,
          int64_t cb1, Plot plot) {
    const int64_t da = a1 - a0, db = b1 - b0;
    const int64_t step = da >= 0 ? 1 : -1;
    const int64_t len = da >= 0 ? da : -da;
    const double slope = len == 0 ? 0.0 : double(db) / double(len);
    double b = double(b0);
    int64_t start = a0, end = a1;
    if (step > 0) {
        if (a0 < ca0) {
            b += double(ca0 - a0) * slope;
            start = ca0;
        }
        if (a1 >= ca1) end = ca1 - 1;
        if (start > end) return;
    } else {
        if (a0 >= ca1) {
            b += double(a0 - ca1 + 1) * slope;
            start = ca1 - 1;
        }
        if (a1 < ca0) end = ca0;
        if (start < end) return;
    }
    const bool rising = b0 < b1;
    for (int64_t a = start;; a += step) {
        const int64_t m = RoundHalfAway(b);
        if (rising) {
            if (m >= cb1) return;
            if (m >= cb0) plot(a, m);
        } else {
            if (m < cb0) return;
            if (m < cb1) plot(a, m);
        }
        if (a == end) return;
        b += slope;
    }
}

void DrawLineWide(CBitmap& bmp, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t color) {
    const CClipRect& c = bmp.clipRect;
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy)) {
        Walk(x0, y0, x1, y1, c.x0, c.x1, c.y0, c.y1,
             [&](int64_t x, int64_t y) { bmp.pixels[size_t(y) * bmp.width + x] = color; });
    } else {
        Walk(y0, x0, y1, x1, c.y0, c.y1, c.x0, c.x1,
             [&](int64_t y, int64_t x) { bmp.pixels[size_t(y) * bmp.width + x] = color; });
    }
}

}  // namespace

void CBitmap::DrawLine(int x0, int y0, int x1, int y1, uint32_t color) {
    DrawLineWide(*this, x0, y0, x1, y1, color);
}

void CBitmap::BoldLine(int x0, int y0, int x1, int y1, uint32_t color) {
    static constexpr int kOffsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& o : kOffsets)
        DrawLineWide(*this, int64_t(x0) + o[0], int64_t(y0) + o[1], int64_t(x1) + o[0],
                     int64_t(y1) + o[1], color);
}
