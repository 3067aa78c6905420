// Fuzz target: CBitmap::LoadFromMemory on any bytes; a picture it takes must save and load back.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Bitmap.h"
#include "platform/BitmapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CBitmap bitmap;
    if (!bitmap.LoadFromMemory(data, size)) {
        // A refused file leaves the default 1x1 black picture.
        if (!bitmap.HasSize(1, 1) || bitmap.pixels[0] != 0) std::abort();
        return 0;
    }
    const std::vector<uint8_t> file = EncodeBitmapFile(bitmap);
    CBitmap back;
    if (!back.LoadFromMemory(file.data(), file.size()) ||
        !back.HasSize(bitmap.width, bitmap.height) ||
        std::memcmp(back.pixels, bitmap.pixels, size_t(bitmap.width) * bitmap.height * 4) != 0)
        std::abort();
    return 0;
}
