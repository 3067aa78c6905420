// DrawText with the IPA faces: metrics, glyph placement, blending, control characters, the yen
// byte, missing glyphs, clipping and bold.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Bitmap.h"
#include "platform/host/Font.h"
#include "platform/host/TextCodec.h"
#include "tests/platform/BitmapTestSupport.h"
#include "tests/platform/host/FontSupport.h"

using namespace bitmap_test;

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;

std::shared_ptr<const kestu::HostFont> Gothic(int weight = 400) {
    kestu::FontRequest request;
    request.face = kestu::Cp932Literal("ＭＳ ゴシック");
    request.height = 16;
    request.weight = weight;
    return kestu::CreateFreeTypeFont(request);
}

// Ink bounds of a picture on black: the columns and rows that hold non-black pixels.
struct Ink {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    int count = 0;
};
Ink InkOf(const CBitmap& b) {
    Ink ink;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (At(b, x, y) & 0x00FFFFFF) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

// The picture of `text` drawn at (x, y) on a black bitmap.
std::vector<uint32_t> Drawn(const kestu::HostFont& font, const char* text, int x, int y, int w = 96,
                            int h = 48) {
    CBitmap b(w, h);
    b.DrawText(x, y, text, font, kWhite, 256);
    return Pixels(b);
}

class GlyphText : public testing::Test {
protected:
    void SetUp() override {
        font = Gothic();
        KESTU_REQUIRE(font->HasGlyphs(), "fonts-ipafont-gothic");
    }
    std::shared_ptr<const kestu::HostFont> font;
};

}  // namespace

TEST_F(GlyphText, FixedGothicMetricsAtHeight16) {
    EXPECT_EQ(font->Ascent(), 14);
    EXPECT_EQ(font->Descent(), 2);
    ASSERT_NE(font->GetGlyph('A'), nullptr);
    EXPECT_EQ(font->GetGlyph('A')->cellIncX, 8);
    const auto a = kestu::Cp932Literal("あ");
    ASSERT_NE(font->GetGlyph(uint8_t(a[0]) << 8 | uint8_t(a[1])), nullptr);
    EXPECT_EQ(font->GetGlyph(uint8_t(a[0]) << 8 | uint8_t(a[1]))->cellIncX, 16);
    ASSERT_NE(font->GetGlyph('|'), nullptr);
    EXPECT_EQ(font->GetGlyph('|')->blackBoxY, 16);  // the line height of DrawText
}

TEST_F(GlyphText, GlyphInkLiesAtOriginAndBlendsByLevel) {
    const kestu::Glyph& g = *font->GetGlyph('A');
    for (int alpha : {256, 1000, 128, 1}) {
        SCOPED_TRACE(alpha);
        CBitmap b(40, 40);
        Fill(b, 0x7F000000);  // the top byte stays as it was
        ASSERT_TRUE(b.DrawText(10, 5, "A", *font, kWhite, alpha));
        const int left = 10 + g.originX, top = 5 + font->Ascent() - g.originY;
        bool sawFull = false;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inBox =
                    x >= left && x < left + g.blackBoxX && y >= top && y < top + g.blackBoxY;
                const uint32_t level = inBox ? g.At(x - left, y - top) : 0;
                const uint32_t weight = alpha >= 256 ? level * 4 : level * alpha / 64;
                const uint32_t c = 255 * weight / 256;
                ASSERT_EQ(At(b, x, y), 0x7F000000 | c * 0x00010101u) << x << "," << y;
                sawFull = sawFull || level == 64;
            }
        }
        EXPECT_TRUE(sawFull);  // so full ink at alpha 256 took the colour exactly
    }
    CBitmap b(8, 8);
    EXPECT_FALSE(b.DrawText(0, 0, "A", *font, kWhite, 0));
    EXPECT_FALSE(b.DrawText(0, 0, "A", *font, kWhite, -5));
    EXPECT_TRUE(b.DrawText(0, 0, "", *font, kWhite, 256));
    EXPECT_EQ(Pixels(b), std::vector<uint32_t>(64, 0));
}

TEST_F(GlyphText, ControlCharactersAndAdvances) {
    const int space = font->GetGlyph(' ')->cellIncX;
    auto both = [&](int x1, int y1, const char* t1, int x2, int y2, const char* t2) {
        CBitmap b(96, 48);
        b.DrawText(x1, y1, t1, *font, kWhite, 256);
        b.DrawText(x2, y2, t2, *font, kWhite, 256);
        return Pixels(b);
    };
    // A line feed goes back to the starting x and down by the bar's height.
    EXPECT_EQ(Drawn(*font, "AB\nC", 3, 2), both(3, 2, "AB", 3, 18, "C"));
    // A space advances without drawing.
    EXPECT_EQ(Drawn(*font, "A B", 3, 2), both(3, 2, "A", 3 + 8 + space, 2, "B"));
    EXPECT_EQ(space, 8);
    // A half-width katakana byte draws its own glyph in a half-width cell.
    const std::string ka = kestu::Cp932Literal("ｱ");
    ASSERT_EQ(ka, "\xB1");
    CBitmap kana(32, 32);
    kana.DrawText(0, 0, ka.c_str(), *font, kWhite, 256);
    EXPECT_GT(InkOf(kana).count, 0);
    EXPECT_EQ(Drawn(*font,
                    "\xB1"
                    "A",
                    0, 0),
              both(0, 0, "\xB1", 8, 0, "A"));
    // "あ" takes a full-width cell.
    const std::string a = kestu::Cp932Literal("あA");
    EXPECT_EQ(Drawn(*font, a.c_str(), 0, 0), both(0, 0, a.substr(0, 2).c_str(), 16, 0, "A"));
}

TEST_F(GlyphText, YenByteInksInsideItsHalfWidthCell) {
    CBitmap b(32, 16);
    b.DrawText(4, 0, "\x5C", *font, kWhite, 256);
    const Ink ink = InkOf(b);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.left, 4);
    EXPECT_LE(ink.right, 11);
    EXPECT_EQ(font->GetGlyph(0x5C)->cellIncX, 8);
    CBitmap two(32, 16), apart(32, 16);
    two.DrawText(0, 0,
                 "\x5C"
                 "A",
                 *font, kWhite, 256);
    apart.DrawText(0, 0, "\x5C", *font, kWhite, 256);
    apart.DrawText(8, 0, "A", *font, kWhite, 256);
    EXPECT_EQ(Pixels(two), Pixels(apart));
}

TEST_F(GlyphText, MissingGlyphsDrawNothingAndAdvanceHalfTheEmPerByte) {
    // 0xFD is no character at all; 0xF0 0x40 is a user-defined character no face has; a lead
    // byte before the NUL stands alone.
    const struct {
        const char* text;
        int advance;
    } cases[] = {{"\xFD", 8}, {"\xF0\x40", 16}, {"\xFD\xFE", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = std::string(c.text) + "A";
        CBitmap lone(64, 16);
        lone.DrawText(c.advance, 0, "A", *font, kWhite, 256);
        EXPECT_EQ(Drawn(*font, text.c_str(), 0, 0, 64, 16), Pixels(lone));
    }
    // A text ending in a lead byte: the byte is a character of its own, nothing is read past
    // the NUL and the glyph before it is not drawn again.
    CBitmap ending(64, 16), plain(64, 16);
    ending.DrawText(0, 0, "A\x82", *font, kWhite, 256);
    plain.DrawText(0, 0, "A", *font, kWhite, 256);
    EXPECT_EQ(Pixels(ending), Pixels(plain));
}

TEST_F(GlyphText, GlyphsClipAtTheBitmapNotTheClipRectangle) {
    const std::string a = kestu::Cp932Literal("あ");
    CBitmap big(40, 40);
    big.DrawText(10, 10, a.c_str(), *font, kWhite, 256);
    // The same glyph with its pen 13 columns and 17 rows up-left: the visible pixels are the
    // big picture's shifted by that much.
    CBitmap cut(16, 16);
    cut.clipRect = CClipRect{0, 0, 1, 1};
    cut.DrawText(-3, -7, a.c_str(), *font, kWhite, 256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(At(cut, x, y), At(big, x + 13, y + 17)) << x << "," << y;
    EXPECT_GT(InkOf(cut).count, 1);
    // Far outside in every direction: nothing drawn, nothing touched.
    CBitmap none(8, 8);
    for (auto [x, y] : {std::pair{INT32_MIN, 0}, {INT32_MAX, 0}, {0, INT32_MIN}, {0, INT32_MAX}})
        none.DrawText(x, y, "AB\nCD", *font, kWhite, 256);
    EXPECT_EQ(InkOf(none).count, 0);
}

TEST_F(GlyphText, BoldIsWiderThanRegular) {
    const auto bold = Gothic(700);
    ASSERT_TRUE(bold->HasGlyphs());
    CBitmap regularInk(40, 20), boldInk(40, 20);
    regularInk.DrawText(0, 0, "H", *font, kWhite, 256);
    boldInk.DrawText(0, 0, "H", *bold, kWhite, 256);
    const Ink r = InkOf(regularInk), b = InkOf(boldInk);
    EXPECT_GT(b.right - b.left, r.right - r.left);
    EXPECT_GT(b.count, r.count);
    EXPECT_EQ(bold->GetGlyph('H')->cellIncX, font->GetGlyph('H')->cellIncX + 1);
}

TEST_F(GlyphText, ScriptHeightsAndProportionalFaceNames) {
    auto make = [](const char* faceUtf8, int height) {
        kestu::FontRequest request;
        request.face = kestu::Cp932Literal(faceUtf8);
        request.height = height;
        return kestu::CreateFreeTypeFont(request);
    };
    EXPECT_EQ(make("ＭＳ ゴシック", 0)->Height(), 16);    // 0 takes the default
    EXPECT_EQ(make("ＭＳ ゴシック", -16)->Height(), 16);  // the em; the IPA em is the cell
    EXPECT_EQ(make("ＭＳ ゴシック", -5000)->Height(), 1024);
    // The proportional names take the proportional faces, not the fixed ones.
    const struct {
        const char* face;
        const char* fixedFace;
        const char* file;
    } faces[] = {{"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "ipagp"},
                 {"MS PGothic", "ＭＳ ゴシック", "ipagp"},
                 {"MS UI Gothic", "ＭＳ ゴシック", "ipagp"},
                 {"ＭＳ Ｐ明朝", "ＭＳ 明朝", "ipamp"}};
    for (const auto& f : faces) {
        SCOPED_TRACE(f.face);
        const std::string path = make(f.face, 16)->FacePath();
        EXPECT_NE(path.find(f.file), std::string::npos) << path;
        EXPECT_NE(path, make(f.fixedFace, 16)->FacePath());
        EXPECT_NE(make(f.face, 16)->GetGlyph('i')->cellIncX, 8);  // proportional: not half the em
    }
}
