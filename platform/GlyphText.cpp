// CBitmap::DrawText: Shift-JIS text blended from the font's grey-level glyphs.
#include <algorithm>

#include "platform/Bitmap.h"
#include "platform/BlendRules.h"
#include "platform/ShiftJis.h"
#include "platform/host/Font.h"

namespace {

constexpr uint32_t kSpace = 32;
constexpr uint32_t kVerticalBar = 124;  // its black box gives the line height
constexpr char kLineFeed = 10;

// Blends one glyph with its box's top left at (left, top), clipped to the bitmap's bounds.
void BlendGlyph(CBitmap& bmp, const kestu::Glyph& glyph, int64_t left, int64_t top, uint32_t color,
                int alpha) {
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t x1 = std::min<int64_t>(left + glyph.blackBoxX, bmp.width);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t y1 = std::min<int64_t>(top + glyph.blackBoxY, bmp.height);
    for (int64_t y = y0; y < y1; ++y) {
        uint32_t* row = bmp.pixels + size_t(y) * bmp.width;
        for (int64_t x = x0; x < x1; ++x) {
            const uint32_t level = glyph.At(int(x - left), int(y - top));
            if (level > uint32_t(kestu::kGlyphLevels)) continue;  // no such level: ignored
            const uint32_t weight = alpha < 256 ? level * uint32_t(alpha) >> 6 : level * 4;
            const uint32_t d = row[x];
            row[x] = blend::Mix(color, d, weight) | (d & blend::kTopMask);
        }
    }
}

}  // namespace

bool CBitmap::DrawText(int x, int y, const char* text, const kestu::HostFont& font, uint32_t color,
                       int alpha) {
    if (alpha < 1) return false;
    if (!text) return true;
    const int ascent = font.Ascent();
    const kestu::Glyph* bar = font.GetGlyph(kVerticalBar);
    const int lineHeight = bar ? bar->blackBoxY : font.Height();
    // A character the font has no glyph for draws nothing and takes half the em per byte
    // (the cell height is the em for the faces we use).
    const int missingAdvance = std::max(1, font.Height() / 2);
    int64_t penX = x, penY = y;  // 64 bits: a long text near the int limits must not wrap
    for (const char* p = text; *p;) {
        if (*p == kLineFeed) {
            penX = x;
            penY += lineHeight;
            ++p;
            continue;
        }
        const char* next = CharNext(p);
        const auto lead = static_cast<unsigned char>(p[0]);
        const uint32_t code =
            next - p == 2 ? uint32_t(lead) << 8 | static_cast<unsigned char>(p[1]) : lead;
        const kestu::Glyph* glyph = font.GetGlyph(code);
        if (!glyph) {
            penX += int64_t(missingAdvance) * (next - p);
        } else {
            if (code != kSpace && glyph->blackBoxX > 0 && glyph->blackBoxY > 0)
                BlendGlyph(*this, *glyph, penX + glyph->originX, penY + ascent - glyph->originY,
                           color, alpha);
            penX += glyph->cellIncX;
        }
        p = next;
    }
    return true;
}
