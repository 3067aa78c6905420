// CBitmap: the system's 32-bit picture with its clip rectangle, colour key and every drawing
// operation (storage and files in Bitmap.cpp/BitmapFile.cpp, the rest in their own files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Biggest picture we make: far above any 640x480 game picture, small enough that every size and
// offset computed from it fits easily in 64 bits and an allocation stays at 256 MiB.
constexpr int kMaxBitmapSide = 32768;
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 26;

// A colour key with every bit set matches nothing: the key test is skipped altogether.
constexpr uint32_t kNoColorKey = 0xFFFFFFFFu;

struct CClipRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1 and y1 exclusive
};

namespace kestu {
class HostFont;  // a font of the glyph source (platform/host/Font.h)
}

class CBitmap {
public:
    int32_t width = 0;
    int32_t height = 0;
    CClipRect clipRect;
    uint32_t colorKey = kNoColorKey;
    uint32_t* pixels = nullptr;  // 0x00RRGGBB, top-down rows of `width`, no gap; null without size

    CBitmap();
    CBitmap(int width, int height);
    ~CBitmap();
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    void Free();
    bool Create(int width, int height);
    void ResetClipRect();
    bool HasSize(int width, int height) const;
    bool LoadFile(const char* path);
    bool LoadFromMemory(const uint8_t* image, size_t size);
    bool SaveFile(const char* path) const;
    void Unscramble(const char* keyText);

    // Stamps: this bitmap is the source.
    bool ClipStamp(const CBitmap& dest, int& dx, int& dy, int& sx, int& sy, int& w, int& h) const;
    bool PlainStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const;
    bool DarkStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const;
    bool LightStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const;
    bool HalfStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const;
    bool DarkHalfStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const;
    bool LightHalfStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const;
    bool RedStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const;
    bool GreenStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const;
    bool BlueStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const;
    bool ColorStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h,
                    uint32_t color) const;
    bool AlphaStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h, int alpha) const;
    bool AlphaColorStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h,
                         uint32_t color, int alpha) const;
    bool AddStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h, int amount) const;
    bool AddColorStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h, uint32_t color,
                       int alpha) const;
    bool SubStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h, int amount) const;
    bool SubColorStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h, uint32_t color,
                       int alpha) const;
    bool StretchStamp(CBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                      bool smooth) const;

    // Drawing: this bitmap is the target.
    void DrawRect(int x, int y, int w, int h, uint32_t color);
    void FillRect(int x, int y, int w, int h, uint32_t color);
    void DrawLine(int x0, int y0, int x1, int y1, uint32_t color);
    void BoldLine(int x0, int y0, int x1, int y1, uint32_t color);
    bool DrawText(int x, int y, const char* text, const kestu::HostFont& font, uint32_t color,
                  int alpha);
    void ShadeGradientH(int x, int y, int w, int h, uint32_t colorA, uint32_t colorB);
    void ShadeGradientV(int x, int y, int w, int h, uint32_t colorA, uint32_t colorB);
    void EffectNega();
    void EffectMonotone(uint32_t color);
    void EffectDarkness(int level);
    void EffectLightness(int level);

private:
    struct AlignedFree {
        void operator()(uint32_t* p) const;
    };
    std::unique_ptr<uint32_t[], AlignedFree> storage_;  // owns `pixels`

    void ReadRows8(const uint8_t* rows, const uint8_t* palette, size_t rowSize);
    void ReadRows24(const uint8_t* rows, size_t rowSize);
    void ReadRows32(const uint8_t* rows, size_t rowSize);
};
