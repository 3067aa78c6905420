// CBitmap stamps: the shared clipping step and the strength tests of every blend mode.
#include "platform/Bitmap.h"
#include "platform/BlendRules.h"
#include "platform/StampRows.h"

// Cuts a requested rectangle down to the pixels that exist in the source and lie inside the
// destination's clip rectangle, then blends them there. The stamp methods differ only in the blend
// rule and in the strength tests made before drawing; one shared helper clips and then starts the
// pixel loop. That loop checks no bounds, so clipping has to come first. False means nothing was
// drawn, either for lack of strength or because no pixel was left.
bool CBitmap::ClipStamp(const CBitmap& dest, int& dx, int& dy, int& sx, int& sy, int& w,
                        int& h) const {
    // 64-bit throughout: script values near the int limits must not overflow. Every value
    // written back lies inside one of the two bitmaps.
    const CClipRect& clip = dest.clipRect;
    int64_t x = dx, y = dy, u = sx, v = sy, cw = w, ch = h;
    // The clip rectangle is half-open: a stamp starting exactly at x1 or y1 is already outside.
    if (x <= int64_t(clip.x0) - width || y <= int64_t(clip.y0) - height || x >= clip.x1 ||
        y >= clip.y1)
        return false;
    // Columns left of the source don't exist, so the destination start moves right by as many to
    // keep the rest aligned: dx 10, sx -3, w 8 becomes 13, 0, 5. u is zeroed last because both
    // other steps need it.
    if (u < 0) {
        x -= u;
        cw += u;
        u = 0;
    }
    if (v < 0) {
        y -= v;
        ch += v;
        v = 0;
    }
    // A source start beyond the bitmap makes the size zero or negative here; the test before the
    // write-back catches it.
    if (u + cw > width) cw = width - u;
    if (v + ch > height) ch = height - v;
    // Source and destination advance together: with x0 = 0, x -4, u 0, cw 10 becomes 0, 4, 6.
    if (x < clip.x0) {
        cw -= clip.x0 - x;
        u += clip.x0 - x;
        x = clip.x0;
    }
    if (y < clip.y0) {
        ch -= clip.y0 - y;
        v += clip.y0 - y;
        y = clip.y0;
    }
    if (x + cw > clip.x1) cw = clip.x1 - x;
    if (y + ch > clip.y1) ch = clip.y1 - y;
    // The steps above only ever shrink the size, so a w or h below 1 from the caller ends here
    // too. The reference arguments are still unchanged at this point.
    if (cw < 1 || ch < 1) return false;
    dx = int(x);
    dy = int(y);
    sx = int(u);
    sy = int(v);
    w = int(cw);
    h = int(ch);
    return true;
}

namespace {

template <class Rule>
bool Stamp(const CBitmap& src, CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h,
           const Rule& rule) {
    // The coordinates are this function's own copies, which ClipStamp rewrites in place for the
    // loop.
    if (!src.ClipStamp(dest, dx, dy, sx, sy, w, h)) return false;
    RunStamp(src, dest, dx, dy, sx, sy, w, h, rule);
    // True tells that a rectangle was left to draw, even if the colour key then skips its pixels.
    return true;
}

}  // namespace

bool CBitmap::PlainStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::Plain{});
}

bool CBitmap::DarkStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::Dark{});
}

bool CBitmap::LightStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::Light{});
}

bool CBitmap::HalfStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::Half{});
}

bool CBitmap::DarkHalfStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::DarkHalf{});
}

bool CBitmap::LightHalfStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::LightHalf{});
}

bool CBitmap::RedStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    // 16, 8 and 0 are the bit positions of red, green and blue in a pixel.
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::Channel<16>{});
}

bool CBitmap::GreenStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::Channel<8>{});
}

bool CBitmap::BlueStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::Channel<0>{});
}

bool CBitmap::ColorStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h,
                         uint32_t color) const {
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::Color{color});
}

bool CBitmap::AlphaStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h,
                         int alpha) const {
    if (alpha < 1) return false;
    // From 256 up the stamp is a plain copy, so the alpha rule only gets 1 to 255.
    if (alpha >= 256) return PlainStamp(dest, dx, dy, sx, sy, w, h);
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::Alpha{uint32_t(alpha)});
}

bool CBitmap::AlphaColorStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h,
                              uint32_t color, int alpha) const {
    // No upper limit here: an alpha of 256 or more reaches the rule unchanged.
    if (alpha < 1) return false;
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::AlphaColor{color, alpha});
}

bool CBitmap::AddStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h,
                       int amount) const {
    if (amount < 1) return false;
    // Full strength has a rule of its own that takes no amount; the cast below sees only 1 to 255.
    if (amount >= 256) return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::AddFull{});
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::Add{uint32_t(amount)});
}

bool CBitmap::AddColorStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h,
                            uint32_t color, int alpha) const {
    if (alpha < 1) return false;
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::AddColor{color, alpha});
}

bool CBitmap::SubStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h,
                       int amount) const {
    if (amount < 1) return false;
    if (amount >= 256) return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::SubFull{});
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::Sub{uint32_t(amount)});
}

bool CBitmap::SubColorStamp(CBitmap& dest, int dx, int dy, int sx, int sy, int w, int h,
                            uint32_t color, int alpha) const {
    if (alpha < 1) return false;
    return Stamp(*this, dest, dx, dy, sx, sy, w, h, blend::SubColor{color, alpha});
}
