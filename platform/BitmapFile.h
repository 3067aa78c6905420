// The 24-bit BMP file image that CBitmap::SaveFile writes, built whole in memory.
#pragma once

#include <cstdint>
#include <vector>

class CBitmap;

// The complete file (54-byte header, bottom-up rows padded to 4 bytes); empty for a bitmap
// without pixels.
std::vector<uint8_t> EncodeBitmapFile(const CBitmap& bitmap);
