// Fonts through fontconfig and FreeType: face map, cell height, grey levels, yen sign, cache.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/host/BoxView.h"
#include "platform/host/Font.h"
#include "platform/host/TextCodec.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tests/platform/host/FontSupport.h"

namespace kestu {
namespace {

const uint32_t kA = 0x82A0;           // "あ"
const uint32_t kFullWidthA = 0x8341;  // "ア"

std::shared_ptr<const HostFont> Make(const std::string& faceUtf8, int height, int weight = 400,
                                     bool italic = false) {
    FontRequest request;
    request.face = Cp932Literal(faceUtf8);
    request.height = height;
    request.weight = weight;
    request.italic = italic;
    return CreateFreeTypeFont(request);
}

std::string FileOf(const HostFont& font) {
    std::error_code error;
    return std::filesystem::canonical(font.FacePath(), error).filename().string();
}

int InkSum(const Glyph& glyph) {
    int sum = 0;
    for (uint8_t level : glyph.levels) sum += level;
    return sum;
}

// Ink-weighted mean column of the rows [top, bottom).
double InkCentre(const Glyph& glyph, int top, int bottom) {
    double weighted = 0, total = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < glyph.blackBoxX; ++x) {
            weighted += (x + 0.5) * glyph.At(x, y);
            total += glyph.At(x, y);
        }
    }
    return total > 0 ? weighted / total : -1;
}

TEST(Font, UiFaceIsTwelvePixelCellWithGreyLevels) {
    HeadlessHost host;
    auto font = host.CreateFont(UiFontRequest());
    KESTU_REQUIRE(font->HasGlyphs(), "a Japanese font (fonts-ipafont-gothic)");
    EXPECT_EQ(font->Ascent() + font->Descent(), 12);
    EXPECT_GT(font->Descent(), 0);
    EXPECT_EQ(FileOf(*font), "ipag.ttf");

    bool sawPartial = false;
    int maxLevel = 0;
    for (uint32_t code : {uint32_t{'|'}, uint32_t{'g'}, kA, uint32_t{0x8EA6}}) {
        const Glyph* glyph = font->GetGlyph(code);
        ASSERT_NE(glyph, nullptr) << std::hex << code;
        ASSERT_EQ(glyph->levels.size(), size_t(glyph->blackBoxX) * glyph->blackBoxY);
        // The black box stays inside the cell.
        EXPECT_LE(glyph->originY, font->Ascent()) << std::hex << code;
        EXPECT_GE(glyph->originY - glyph->blackBoxY, -font->Descent()) << std::hex << code;
        for (uint8_t level : glyph->levels) {
            EXPECT_LE(level, kGlyphLevels);
            maxLevel = std::max<int>(maxLevel, level);
            sawPartial |= level > 0 && level < kGlyphLevels;
        }
    }
    EXPECT_EQ(maxLevel, kGlyphLevels);
    EXPECT_TRUE(sawPartial);
    // The bar fills most of the cell: DrawText takes its height as the line height.
    EXPECT_GE(font->GetGlyph('|')->blackBoxY, 10);
}

// The height is the cell (ascent + descent from hhea): for the IPA faces that is the em, so a
// full-width character advances by exactly the height.
TEST(Font, HeightIsTheCellOfEitherFace) {
    for (const char* face : {"ＭＳ ゴシック", "ＭＳ 明朝"}) {
        for (int height : {12, 16, 40, 80}) {
            auto font = Make(face, height);
            KESTU_REQUIRE(font->HasGlyphs(), "fonts-ipafont-gothic and fonts-ipafont-mincho");
            EXPECT_EQ(font->Height(), height) << face << " " << height;
            const Glyph* glyph = font->GetGlyph(kA);
            ASSERT_NE(glyph, nullptr);
            EXPECT_EQ(glyph->cellIncX, height) << face << " " << height;
            EXPECT_EQ(font->GetGlyph(0xB1)->cellIncX, height / 2) << face << " " << height;
        }
    }
}

TEST(Font, FaceMap) {
    struct Case {
        const char* face;
        const char* file;  // null: any face with Japanese coverage
    };
    const Case cases[] = {
        {"ＭＳ ゴシック", "ipag.ttf"}, {"ＭＳ 明朝", "ipam.ttf"},        {"", "ipag.ttf"},
        {"IPAMincho", "ipam.ttf"},     {"No Such Face At All", nullptr},
    };
    for (const Case& c : cases) {
        auto font = Make(c.face, 16);
        KESTU_REQUIRE(font->HasGlyphs(), "fonts-ipafont-gothic and fonts-ipafont-mincho");
        if (c.file != nullptr) {
            EXPECT_EQ(FileOf(*font), c.file) << c.face;
        }
        EXPECT_NE(font->GetGlyph(kA), nullptr) << c.face;
    }
}

TEST(Font, ByteFiveCDrawsAsYenSign) {
    auto font = Make("ＭＳ ゴシック", 40);
    KESTU_REQUIRE(font->HasGlyphs(), "fonts-ipafont-gothic");
    const Glyph* yen = font->GetGlyph(0x5C);
    const Glyph* slash = font->GetGlyph('/');
    ASSERT_NE(yen, nullptr);
    ASSERT_NE(slash, nullptr);
    // A backslash leans (its top ink left of its bottom ink, like a mirrored slash); the yen
    // sign stands upright.
    int third = yen->blackBoxY / 3;
    double yenLean = InkCentre(*yen, 0, third) - InkCentre(*yen, 2 * third, yen->blackBoxY);
    int slashThird = slash->blackBoxY / 3;
    double slashLean =
        InkCentre(*slash, 0, slashThird) - InkCentre(*slash, 2 * slashThird, slash->blackBoxY);
    EXPECT_LT(std::abs(yenLean), 1.5);
    EXPECT_GT(std::abs(slashLean), 5.0);
    // The two-byte characters with trail byte 0x5C are their own glyphs.
    EXPECT_NE(font->GetGlyph(0x955C)->levels, yen->levels);
}

TEST(Font, GlyphsAreCachedAndNonCharactersAreNull) {
    auto font = Make("ＭＳ ゴシック", 16);
    KESTU_REQUIRE(font->HasGlyphs(), "fonts-ipafont-gothic");
    const Glyph* first = font->GetGlyph(kFullWidthA);
    EXPECT_EQ(font->GetGlyph(kFullWidthA), first);
    for (uint32_t code : {0x81u, 0x8540u, 0x817Fu, 0x10000u, 0u}) {
        EXPECT_EQ(font->GetGlyph(code), nullptr) << std::hex << code;
        EXPECT_EQ(font->GetGlyph(code), nullptr) << std::hex << code;  // cached as none
    }
    const Glyph* space = font->GetGlyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_TRUE(space->levels.empty());
    EXPECT_GT(space->cellIncX, 0);
}

TEST(Font, BoldAndItalicAreDrawnWhenTheFaceHasNone) {
    auto regular = Make("ＭＳ ゴシック", 40);
    auto bold = Make("ＭＳ ゴシック", 40, 700);
    auto italic = Make("ＭＳ ゴシック", 40, 400, true);
    KESTU_REQUIRE(regular->HasGlyphs(), "fonts-ipafont-gothic");
    const Glyph* r = regular->GetGlyph('I');
    const Glyph* b = bold->GetGlyph('I');
    const Glyph* i = italic->GetGlyph('I');
    EXPECT_GT(InkSum(*b), InkSum(*r) * 5 / 4);
    EXPECT_GE(b->cellIncX, r->cellIncX);
    EXPECT_EQ(bold->Height(), 40);
    // The slanted bar's top lies right of its bottom.
    int third = i->blackBoxY / 3;
    EXPECT_GT(InkCentre(*i, 0, third) - InkCentre(*i, 2 * third, i->blackBoxY), 2.0);
    EXPECT_EQ(i->cellIncX, r->cellIncX);
}

TEST(Font, NegativeHeightAsksForTheEm) {
    auto font = Make("ＭＳ ゴシック", -20);
    KESTU_REQUIRE(font->HasGlyphs(), "fonts-ipafont-gothic");
    EXPECT_EQ(font->GetGlyph(kA)->cellIncX, 20);
    EXPECT_EQ(font->Height(), 20);  // the IPA em is the cell
}

// Heights come from scripts: any int gives a usable font.
TEST(Font, AnyHeightGivesAUsableFont) {
    for (int height : {INT_MIN, -100000, -1, 0, 1, 2, 100000, INT_MAX}) {
        auto font = Make("ＭＳ ゴシック", height);
        EXPECT_GE(font->Height(), 1) << height;
        EXPECT_LE(font->Height(), 1024) << height;
        EXPECT_EQ(font->Ascent() + font->Descent(), font->Height()) << height;
        font->GetGlyph(kA);  // renders (or not) without harm
    }
}

// Runs in a fresh process whose fontconfig sees no font at all.
void MakeFontWithoutAnyFace() {
    // fontconfig takes a relative FONTCONFIG_FILE as relative to its own folder.
    std::string path = testing::TempDir() + "kestu_no_fonts.conf";
    FILE* file = std::fopen(path.c_str(), "w");
    std::fputs("<?xml version=\"1.0\"?><fontconfig></fontconfig>\n", file);
    std::fclose(file);
    setenv("FONTCONFIG_FILE", path.c_str(), 1);
    auto first = Make("ＭＳ ゴシック", 16);
    auto second = Make("ＭＳ 明朝", 24);
    bool ok = !first->HasGlyphs() && !second->HasGlyphs() && first->Height() == 16 &&
              second->Height() == 24 && first->GetGlyph(kA) == nullptr;
    // A box still answers without glyphs.
    BoxView view("c", "text", BoxButtons::YesNo, first);
    ok = ok && view.HandleKey(BoxKey::N) == BoxAnswer::No && view.Width() > 0;
    std::remove(path.c_str());
    std::exit(ok ? 0 : 1);
}

TEST(FontDeathTest, NoJapaneseFaceSaysWhatToInstallOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MakeFontWithoutAnyFace(), testing::ExitedWithCode(0),
                "^kestu2: no font with Japanese characters is installed; text will not show\\. "
                "Install the Debian package fonts-ipafont-gothic\\.\n$");
}

}  // namespace
}  // namespace kestu
