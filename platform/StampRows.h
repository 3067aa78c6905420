// The one pixel loop of the stamps: rows of a clipped rectangle under a blend rule, keyed or not.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/Bitmap.h"
#include "platform/BlendRules.h"

// Auto: the vector row loop wherever source and destination rows cannot overlap (in AVX2 when
// the processor has it), else the scalar one. Scalar: always the scalar loop, the reference the
// vector loops must equal. Baseline: the vector loop without AVX2 where Auto would take AVX2.
enum class StampPath { Auto, Scalar, Baseline };

namespace stamp_rows {

// Scalar reference, pixel by pixel from the left: a stamp of a bitmap onto itself reads pixels
// it has already written, so a copy to the right within a row repeats the first pixels.
template <bool Keyed, class Rule>
void RowScalar(const uint32_t* s, uint32_t* d, int w, uint32_t key, const Rule& rule) {
    for (int i = 0; i < w; ++i) {
        const uint32_t sp = s[i];
        if (!Keyed || sp != key) d[i] = rule(sp, d[i]);
    }
}

// Source and destination do not overlap: every pixel is stored, so the loop has no branch and
// the compiler turns it into vector code.
template <bool Keyed, class Rule>
__attribute__((always_inline)) inline void RowVector(const uint32_t* __restrict s,
                                                     uint32_t* __restrict d, int w, uint32_t key,
                                                     const Rule rule) {
    for (int i = 0; i < w; ++i) {
        const uint32_t sp = s[i];
        const uint32_t dp = d[i];
        const uint32_t r = rule(sp, dp);
        d[i] = (Keyed && sp == key) ? dp : r;
    }
}

#if defined(__x86_64__)
// The same loop compiled for AVX2 (inlined here, so it takes this function's instruction set):
// eight pixels per instruction where the baseline has four.
template <bool Keyed, class Rule>
__attribute__((target("avx2"))) void RowVectorAvx2(const uint32_t* __restrict s,
                                                   uint32_t* __restrict d, int w, uint32_t key,
                                                   const Rule rule) {
    RowVector<Keyed>(s, d, w, key, rule);
}

inline bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
inline bool HasAvx2() {
    return false;
}
#endif

template <class Rule>
inline constexpr bool kIsPlain = std::is_same_v<Rule, blend::Plain>;

template <bool Keyed, class Rule>
void Rows(const CBitmap& src, CBitmap& dst, int dx, int dy, int sx, int sy, int w, int h,
          const Rule& rule, StampPath path) {
    const uint32_t key = src.colorKey;
    // Rows of different picture rows never share memory; within one row only a destination
    // right of the source start can read what the stamp wrote.
    const bool overlaps = &src == &dst && sy == dy && dx > sx && dx < sx + w;
    const bool scalar = path == StampPath::Scalar || overlaps;
    const bool avx2 = path == StampPath::Auto && HasAvx2();
    const uint32_t* s = src.pixels + size_t(sy) * src.width + sx;
    uint32_t* d = dst.pixels + size_t(dy) * dst.width + dx;
    if constexpr (!Keyed && kIsPlain<Rule>) {
        // Whole-width rows of two bitmaps lie end to end: one copy does them all.
        if (!scalar && &src != &dst && w == src.width && w == dst.width) {
            std::memcpy(d, s, size_t(w) * size_t(h) * sizeof(uint32_t));
            return;
        }
    }
    for (int row = 0; row < h; ++row, s += src.width, d += dst.width) {
        if (scalar) {
            RowScalar<Keyed>(s, d, w, key, rule);
        } else if constexpr (!Keyed && kIsPlain<Rule>) {
            // memmove: rows of one bitmap may still share memory when the destination is left
            // of the source, where a forward copy is what the scalar loop does too.
            std::memmove(d, s, size_t(w) * sizeof(uint32_t));
        } else if (&src == &dst && sy == dy) {
            RowScalar<Keyed>(s, d, w, key, rule);  // same row, destination left: safe forward
        } else {
#if defined(__x86_64__)
            if (avx2) {
                RowVectorAvx2<Keyed>(s, d, w, key, rule);
                continue;
            }
#endif
            RowVector<Keyed>(s, d, w, key, rule);
        }
    }
}

}  // namespace stamp_rows

// Draws an already clipped rectangle (CBitmap::ClipStamp) with the rule; a colour key of
// kNoColorKey runs the unkeyed loop.
template <class Rule>
void RunStamp(const CBitmap& src, CBitmap& dst, int dx, int dy, int sx, int sy, int w, int h,
              const Rule& rule, StampPath path = StampPath::Auto) {
    if (src.colorKey == kNoColorKey)
        stamp_rows::Rows<false>(src, dst, dx, dy, sx, sy, w, h, rule, path);
    else
        stamp_rows::Rows<true>(src, dst, dx, dy, sx, sy, w, h, rule, path);
}
