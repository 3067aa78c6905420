// The forward picture scramble: the unscrambler's passes undone in reverse order.
#include "tools/pack/PictureScrambler.h"

#include "platform/Bitmap.h"
#include "platform/PictureScramble.h"
#include "platform/Random.h"

namespace kestu::pack {

void ScramblePicture(CBitmap& bitmap, const char* keyText) {
    if (!keyText || !bitmap.pixels || bitmap.width < 1 || bitmap.height < 1) return;
    CBitmap work;
    if (!work.Create(bitmap.width, bitmap.height)) return;
    const size_t w = size_t(bitmap.width), h = size_t(bitmap.height);
    uint32_t* const pixels = bitmap.pixels;
    // Each pass draws its numbers in the unscrambler's line order and from its seed; a line's
    // value is the same before and after its rotation, so both sides find the same amounts.
    for (int stage = kScrambleStages - 1; stage >= 0; --stage) {
        SeedRandom(ScrambleSeed(keyText, stage, kColumnPass));
        for (size_t x = 0; x < w; ++x) {
            const uint32_t* src = pixels + x;
            uint32_t* dst = work.pixels + x;
            const size_t d = RotationAmount(LineValue(src, h, w), NextRandom(), uint32_t(h));
            for (size_t y = 0; y < h; ++y) dst[y * w] = src[((y + d) % h) * w];
        }
        SeedRandom(ScrambleSeed(keyText, stage, kRowPass));
        for (size_t y = 0; y < h; ++y) {
            const uint32_t* src = work.pixels + y * w;
            uint32_t* dst = pixels + y * w;
            const size_t d = RotationAmount(LineValue(src, w, 1), NextRandom(), uint32_t(w));
            for (size_t x = 0; x < w; ++x) dst[x] = src[(x + d) % w];
        }
    }
}

}  // namespace kestu::pack
