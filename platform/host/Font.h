// Fonts and grey-level glyphs for the player's text drawing, rendered with FreeType.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestu {

// What the game asks for when it makes a font.
struct FontRequest {
    std::string
        face;  // face name as CP932 bytes ("ＭＳ ゴシック", "ＭＳ 明朝", ...); empty: default
    int height = 16;   // cell height in pixels: ascent plus descent
    int weight = 400;  // 700 and above draws bold
    bool italic = false;
};

// Highest grey level of a glyph pixel (full ink); 0 is background.
constexpr int kGlyphLevels = 64;

// One character's glyph, as the original platform's 8-bit grey glyph call gives it.
struct Glyph {
    int blackBoxX = 0;  // width of the inked box in pixels
    int blackBoxY = 0;  // height of the inked box in pixels
    int originX = 0;    // left edge of the box, from the pen position
    int originY = 0;    // top edge of the box, above the baseline (upright glyph)
    int cellIncX = 0;   // how far the pen moves after the character
    // blackBoxX * blackBoxY levels 0..kGlyphLevels, rows from top to bottom, no row padding.
    // A glyph without ink (a space) has an empty box and no levels.
    std::vector<uint8_t> levels;

    uint8_t At(int x, int y) const { return levels[static_cast<size_t>(y) * blackBoxX + x]; }
};

// A font made from a FontRequest: metrics and a glyph cache of its own.
class HostFont {
public:
    virtual ~HostFont() = default;

    int Height() const { return ascent_ + descent_; }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    // False when no usable face was found: the font has metrics but every glyph is null.
    bool HasGlyphs() const { return hasGlyphs_; }
    // The face file in use (native path), empty when none.
    const std::string& FacePath() const { return facePath_; }

    // The glyph of one Shift-JIS character code: a single byte (0..255) or lead * 256 + trail.
    // The byte 0x5C draws as the yen sign. Null when the code is no CP932 character or the face
    // has no glyph for it. The pointer stays valid as long as the font lives.
    virtual const Glyph* GetGlyph(uint32_t code) const = 0;

protected:
    int ascent_ = 0;
    int descent_ = 0;
    bool hasGlyphs_ = false;
    std::string facePath_;
};

// Makes a font through fontconfig and FreeType (what Host::CreateFont does by default).
// "ＭＳ ゴシック" and the empty name take IPAGothic, "ＭＳ 明朝" IPAMincho; any other name is
// looked up as given; without a match any face with Japanese coverage serves.
std::shared_ptr<const HostFont> CreateFreeTypeFont(const FontRequest& request);

}  // namespace kestu
