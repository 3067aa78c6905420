// Fonts through fontconfig and FreeType: face lookup, cell-height sizing, grey glyphs, cache.
#include "platform/host/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_ADVANCES_H
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "platform/host/TextCodec.h"

namespace kestu {

namespace {

// The face names the game uses and the installed faces that stand in for them.
struct FaceAlias {
    const char* gameName;  // UTF-8 of the CP932 name
    const char* family;
};
constexpr FaceAlias kFaceAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},  // the proportional faces
    {"MS PGothic", "IPAPGothic"},
    {"MS UI Gothic", "IPAPGothic"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
    {"", "IPAGothic"},  // no face name: the default face of the Shift-JIS character set
};

// The Debian package a user should install when no Japanese face is found.
constexpr const char* kFontPackage = "fonts-ipafont-gothic";
// The weight from which a face is drawn bold, as the original platform's font call does.
constexpr int kBoldWeight = 600;
// Slant of a synthesized italic (tan of about 12 degrees, 16.16 fixed point).
constexpr FT_Fixed kItalicShear = 0x0366A;
// Synthesized bold advances one pixel (26.6) more than regular, as game texts expect; its
// strokes thicken by a fraction of the em, and by at least that pixel at small sizes.
constexpr FT_Pos kBoldAdvance = 64;
constexpr int kBoldDivisor = 24;
// Heights outside this range are clamped: the game passes script values.
constexpr int kMinHeight = 1;
constexpr int kMaxHeight = 1024;
// Height 0 asks for the default size of the character set's fonts.
constexpr int kDefaultHeight = 16;

// A face file found for a name.
struct FaceChoice {
    std::string path;  // empty: none found
    int index = 0;
    // The style fontconfig reports: the file's own in a list, possibly a synthesized one in a
    // match (the face's own flags decide what we draw).
    bool isBold = false;
    bool isItalic = false;
};

// FreeType and fontconfig for the whole process. Never destroyed, so fonts held by globals
// may outlive everything else.
class FontLibrary {
public:
    static FontLibrary& Get() {
        static FontLibrary* library = new FontLibrary;
        return *library;
    }

    FT_Library ft() const { return ft_; }
    std::mutex& mutex() { return mutex_; }

    // The face file for a UTF-8 name and style; looked up once per combination.
    const FaceChoice& Find(const std::string& name, bool bold, bool italic) {
        auto key = std::make_tuple(name, bold, italic);
        auto it = choices_.find(key);
        if (it != choices_.end()) return it->second;
        FaceChoice choice = Lookup(name, bold, italic);
        if (choice.path.empty() && !reportedMissing_) {
            reportedMissing_ = true;
            std::fprintf(stderr,
                         "kestu2: no font with Japanese characters is installed; text will not "
                         "show. Install the Debian package %s.\n",
                         kFontPackage);
        }
        return choices_.emplace(key, choice).first->second;
    }

private:
    FontLibrary() {
        if (FT_Init_FreeType(&ft_) != 0) ft_ = nullptr;
        // The current configuration, freed at exit: fontconfig leaks its start-up state unless
        // FcFini runs, and only our lookups use it.
        if (FcInit()) {
            config_ = FcConfigGetCurrent();
            std::atexit(FcFini);
        }
    }

    static const char* FamilyFor(const std::string& name) {
        for (const FaceAlias& alias : kFaceAliases) {
            if (name == alias.gameName) return alias.family;
        }
        return name.c_str();
    }

    static bool CoversJapanese(FcPattern* font) {
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch) return false;
        return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
    }

    static FaceChoice ChoiceOf(FcPattern* font) {
        FaceChoice choice;
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return choice;
        choice.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(font, FC_INDEX, 0, &choice.index);
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        choice.isBold = weight >= FC_WEIGHT_DEMIBOLD;
        choice.isItalic = slant != FC_SLANT_ROMAN;
        return choice;
    }

    FaceChoice Lookup(const std::string& name, bool bold, bool italic) {
        if (config_ == nullptr || ft_ == nullptr) return {};
        FaceChoice choice = Match(FamilyFor(name), bold, italic);
        if (!choice.path.empty()) return choice;
        return AnyJapanese();
    }

    // The best match for the family; empty unless it covers Japanese.
    FaceChoice Match(const char* family, bool bold, bool italic) {
        FcPattern* pattern = FcPatternCreate();
        if (*family != '\0') {
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        }
        FcLangSet* ja = FcLangSetCreate();
        FcLangSetAdd(ja, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddLangSet(pattern, FC_LANG, ja);
        FcLangSetDestroy(ja);
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* font = FcFontMatch(config_, pattern, &result);
        FaceChoice choice;
        if (font != nullptr && result == FcResultMatch && CoversJapanese(font)) {
            choice = ChoiceOf(font);
        }
        if (font != nullptr) FcPatternDestroy(font);
        FcPatternDestroy(pattern);
        return choice;
    }

    // Any installed scalable face with Japanese coverage, the same one on every run.
    FaceChoice AnyJapanese() {
        FcPattern* pattern =
            FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja:scalable=true"));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet* set = FcFontList(config_, pattern, objects);
        FaceChoice best;
        if (set != nullptr) {
            for (int i = 0; i < set->nfont; ++i) {
                FaceChoice choice = ChoiceOf(set->fonts[i]);
                if (choice.path.empty() || choice.isBold || choice.isItalic) continue;
                if (best.path.empty() || choice.path < best.path) best = choice;
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return best;
    }

    FT_Library ft_ = nullptr;
    FcConfig* config_ = nullptr;
    std::mutex mutex_;
    std::map<std::tuple<std::string, bool, bool>, FaceChoice> choices_;
    bool reportedMissing_ = false;
};

// 26.6 fixed point to whole pixels, rounded.
int RoundPixels(FT_Pos value) {
    return static_cast<int>((value + 32) >> 6);
}

class FreeTypeFont final : public HostFont {
public:
    explicit FreeTypeFont(const FontRequest& request) {
        // A negative height asks for that em size instead of a cell height.
        emRequested_ = request.height < 0;
        // Widened first: the height comes from scripts, and -INT_MIN does not fit an int.
        height_ = request.height == 0
                      ? kDefaultHeight
                      : static_cast<int>(std::clamp<int64_t>(std::abs(int64_t{request.height}),
                                                             kMinHeight, kMaxHeight));
        // Until a face is open the font is an empty one with plausible metrics.
        descent_ = height_ / 8;
        ascent_ = height_ - descent_;
        std::string name = Cp932ToUtf8Lossy(request.face);
        bool bold = request.weight >= kBoldWeight;
        FontLibrary& library = FontLibrary::Get();
        std::lock_guard<std::mutex> lock(library.mutex());
        const FaceChoice& choice = library.Find(name, bold, request.italic);
        if (choice.path.empty()) return;
        if (FT_New_Face(library.ft(), choice.path.c_str(), choice.index, &face_) != 0) {
            face_ = nullptr;
            std::fprintf(stderr, "kestu2: cannot open the font file %s\n", choice.path.c_str());
            return;
        }
        // fontconfig answers "bold" for a regular file it would embolden; the file says.
        emboldenBold_ = bold && (face_->style_flags & FT_STYLE_FLAG_BOLD) == 0;
        slantItalic_ = request.italic && (face_->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
        if (!SizeToCell()) {
            FT_Done_Face(face_);
            face_ = nullptr;
            return;
        }
        facePath_ = choice.path;
        hasGlyphs_ = true;
    }

    ~FreeTypeFont() override {
        if (face_ != nullptr) {
            std::lock_guard<std::mutex> lock(FontLibrary::Get().mutex());
            FT_Done_Face(face_);
        }
    }

    const Glyph* GetGlyph(uint32_t code) const override {
        if (face_ == nullptr) return nullptr;
        auto it = cache_.find(code);
        if (it != cache_.end()) return it->second.get();
        std::unique_ptr<Glyph> glyph = Render(code);
        return cache_.emplace(code, std::move(glyph)).first->second.get();
    }

private:
    // The cell height is ascent plus descent of the face's hhea values (the em for the IPA
    // faces), so a font of height h has an em of h * em / (ascent + descent) pixels.
    bool SizeToCell() {
        int unitAscent = face_->ascender;
        int unitDescent = -face_->descender;
        if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA))) {
            unitAscent = hhea->Ascender;
            unitDescent = -hhea->Descender;
        }
        int unitCell = unitAscent + unitDescent;
        if (unitCell <= 0 || unitAscent < 0 || face_->units_per_EM == 0) return false;
        double emPixels = static_cast<double>(height_) * face_->units_per_EM / unitCell;
        if (emRequested_) {
            emPixels = height_;
            height_ =
                std::clamp(static_cast<int>(std::lround(emPixels * unitCell / face_->units_per_EM)),
                           kMinHeight, kMaxHeight);
        }
        FT_Size_RequestRec size{};
        size.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
        size.width = 0;
        size.height = static_cast<FT_Long>(std::lround(emPixels * 64.0));
        if (FT_Request_Size(face_, &size) != 0) return false;
        ascent_ =
            static_cast<int>(std::lround(static_cast<double>(height_) * unitAscent / unitCell));
        descent_ = height_ - ascent_;
        if (slantItalic_) {
            FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
            FT_Set_Transform(face_, &shear, nullptr);
        }
        return true;
    }

    // The single byte 0x5C is the yen sign in the fonts of the Shift-JIS character set, at the
    // single-byte width: the faces' own U+00A5 is full width, so its outline is narrowed into
    // the advance of U+005C, which stays the advance. Answers whether the glyph loaded; the
    // 16.16 advance to use goes to `advance`.
    bool LoadYen(FT_UInt yenIndex, FT_Fixed& advance) const {
        const FT_UInt backslash = FT_Get_Char_Index(face_, U'\\');
        FT_Fixed yenAdvance = 0;
        if (backslash == 0 || FT_Get_Advance(face_, backslash, FT_LOAD_NO_BITMAP, &advance) != 0 ||
            FT_Get_Advance(face_, yenIndex, FT_LOAD_NO_BITMAP, &yenAdvance) != 0 || advance <= 0)
            return false;
        const FT_Fixed shear = slantItalic_ ? kItalicShear : 0;
        FT_Matrix narrow{0x10000, shear, 0, 0x10000};
        if (yenAdvance > advance) narrow.xx = FT_DivFix(advance, yenAdvance);
        FT_Set_Transform(face_, &narrow, nullptr);
        const bool loaded = FT_Load_Glyph(face_, yenIndex, FT_LOAD_NO_BITMAP) == 0;
        FT_Matrix usual{0x10000, shear, 0, 0x10000};
        FT_Set_Transform(face_, &usual, nullptr);
        return loaded;
    }

    std::unique_ptr<Glyph> Render(uint32_t code) const {
        const bool yen = code == 0x5C;
        char32_t unicode = yen ? U'\u00A5' : Cp932CodeToUnicode(code);
        if (unicode == 0) return nullptr;
        FT_UInt index = FT_Get_Char_Index(face_, unicode);
        if (index == 0) return nullptr;
        FT_Fixed yenAdvance = 0;  // 16.16
        if (yen ? !LoadYen(index, yenAdvance) : FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP) != 0)
            return nullptr;
        FT_GlyphSlot slot = face_->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
        FT_Pos advance = yen ? FT_Pos(yenAdvance >> 10) : slot->advance.x;  // 26.6
        if (emboldenBold_) {
            const FT_Pos strength = std::max<FT_Pos>(
                kBoldAdvance,
                FT_MulFix(face_->units_per_EM, face_->size->metrics.y_scale) / kBoldDivisor);
            FT_Outline_Embolden(&slot->outline, strength);
            advance += kBoldAdvance;
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return nullptr;
        auto glyph = std::make_unique<Glyph>();
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph->cellIncX = RoundPixels(advance);
        if (bitmap.width > 0 && bitmap.rows > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            glyph->blackBoxX = static_cast<int>(bitmap.width);
            glyph->blackBoxY = static_cast<int>(bitmap.rows);
            glyph->originX = slot->bitmap_left;
            glyph->originY = slot->bitmap_top;
            glyph->levels.resize(static_cast<size_t>(bitmap.width) * bitmap.rows);
            int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
            for (unsigned y = 0; y < bitmap.rows; ++y) {
                const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
                for (unsigned x = 0; x < bitmap.width; ++x) {
                    glyph->levels[static_cast<size_t>(y) * bitmap.width + x] =
                        static_cast<uint8_t>((row[x] * kGlyphLevels + grays / 2) / grays);
                }
            }
        }
        return glyph;
    }

    int height_ = 0;
    bool emRequested_ = false;
    FT_Face face_ = nullptr;
    bool emboldenBold_ = false;
    bool slantItalic_ = false;
    mutable std::unordered_map<uint32_t, std::unique_ptr<Glyph>> cache_;
};

}  // namespace

std::shared_ptr<const HostFont> CreateFreeTypeFont(const FontRequest& request) {
    return std::make_shared<FreeTypeFont>(request);
}

}  // namespace kestu
