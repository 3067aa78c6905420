// CBitmap::Unscramble and the scramble pieces it shares with the project writer.
#include "platform/PictureScramble.h"

#include <cstring>

#include "platform/Bitmap.h"
#include "platform/Random.h"

namespace {
// Murmur3's finaliser: spreads every input bit over the word before the order-free sum.
uint32_t Spread(uint32_t v) {
    v ^= v >> 16;
    v *= 0x85EBCA6Bu;
    v ^= v >> 13;
    v *= 0xC2B2AE35u;
    v ^= v >> 16;
    return v;
}
}  // namespace

uint32_t StringHash(const char* text) {
    uint32_t h = 2166136261u;
    // Bytes are read unsigned, so one above 127 is not sign-extended into the upper bits of the
    // hash.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        h ^= *p;
        h *= 16777619u;
    }
    return h;
}

uint32_t ScrambleSeed(const char* keyText, int stage, ScramblePass pass) {
    const size_t index = size_t(stage) * 2 + size_t(pass);
    const size_t length = std::strlen(keyText);
    // The index runs from 0 to 3 over the four passes. With a key of 2 bytes, passes 2 and 3 both
    // hash the empty tail at the NUL, and the mixed-in index + 1 still separates their seeds.
    const char* tail = keyText + (index < length ? index : length);
    return Spread(StringHash(tail) ^ uint32_t(index + 1) * 0x9E3779B9u);
}

uint32_t LineValue(const uint32_t* first, size_t count, size_t stride) {
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum += Spread(first[i * stride]);
    return sum;
}

uint32_t RotationAmount(uint32_t lineValue, int draw, uint32_t length) {
    return Spread(lineValue ^ uint32_t(draw) * 0x27D4EB2Fu) % length;
}

void CBitmap::Unscramble(const char* keyText) {
    // A bitmap without pixels (its load may have failed) has no lines to move.
    if (!keyText || !pixels || width < 1 || height < 1) return;
    CBitmap work;
    if (!work.Create(width, height)) return;
    const size_t w = size_t(width), h = size_t(height);
    // Rows go from pixels into work and columns from work back into pixels, so a stage ends with
    // its result in pixels. An inverse has to undo the passes in reverse order.
    for (int stage = 0; stage < kScrambleStages; ++stage) {
        // This reseeds the program's shared generator, and its earlier state is not put back.
        // Lines then take one draw each, in ascending order.
        SeedRandom(ScrambleSeed(keyText, stage, kRowPass));
        for (size_t y = 0; y < h; ++y) {
            const uint32_t* src = pixels + y * w;
            uint32_t* dst = work.pixels + y * w;
            const size_t d = RotationAmount(LineValue(src, w, 1), NextRandom(), uint32_t(w));
            // With w = 5 and d = 2, pixel 4 lands at (4 + 2) % 5 = 1.
            for (size_t x = 0; x < w; ++x) dst[(x + d) % w] = src[x];
        }
        SeedRandom(ScrambleSeed(keyText, stage, kColumnPass));
        for (size_t x = 0; x < w; ++x) {
            const uint32_t* src = work.pixels + x;
            uint32_t* dst = pixels + x;
            const size_t d = RotationAmount(LineValue(src, h, w), NextRandom(), uint32_t(h));
            for (size_t y = 0; y < h; ++y) dst[((y + d) % h) * w] = src[y * w];
        }
    }
}
