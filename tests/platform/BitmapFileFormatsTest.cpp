// BMP files as a painting tool writes them, made at test time by ImageMagick's convert: the
// plain layouts load pixel for pixel as ImageMagick itself decodes them; compressed files, bit
// counts the reader does not take and palette indices past the colour count are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/PathResolver.h"
#include "tests/platform/BitmapTestSupport.h"
#include "tools/pack/TempFolder.h"

using namespace bitmap_test;

namespace {

constexpr int kWidth = 13;  // odd, so that 8 and 24-bit rows carry padding
constexpr int kHeight = 7;

bool HaveImageMagick() {
    FILE* pipe = popen("convert -version 2>/dev/null", "r");
    if (!pipe) return false;
    std::string out;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out.find("Version: ImageMagick") != std::string::npos;
}

// The pixels of a binary PPM with 8-bit samples as 0x00RRGGBB, top row first.
std::optional<std::vector<uint32_t>> ReadPpm(const std::vector<uint8_t>& f, int w, int h) {
    const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    if (f.size() != head.size() + size_t(w) * h * 3 ||
        !std::equal(head.begin(), head.end(), f.begin()))
        return std::nullopt;
    std::vector<uint32_t> pixels;
    for (size_t i = head.size(); i < f.size(); i += 3)
        pixels.push_back(Rgb(f[i], f[i + 1], f[i + 2]));
    return pixels;
}

// A BMP written by convert from the source picture, and what its header must say.
struct Written {
    const char* what;
    const char* options;  // after the source, ending in the output format's prefix
    uint32_t infoSize;
    int bits;
    uint32_t compression;
    // Run on the written bytes before the load: a check that needs them, or a change that makes
    // the case's file (written back).
    std::function<void(std::vector<uint8_t>&)> adjust;
};

class BitmapFileFormats : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveImageMagick())
            GTEST_SKIP() << "ImageMagick is missing: `convert -version` does not report it "
                            "(Debian package imagemagick)";
        GetPathResolver().SetProjectFolder(folder_.Path().string());
        // A seeded plasma: some ninety colours, enough to need a full palette, and an alpha
        // channel that runs from opaque to clear down the picture.
        ASSERT_EQ(Convert("-size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                          " -seed 7 plasma: -depth 8 ppm:" + Path("source.ppm")),
                  0);
        ASSERT_EQ(Convert(Path("source.ppm") + " \\( -size " + std::to_string(kWidth) + "x" +
                          std::to_string(kHeight) +
                          " gradient: \\) -alpha off -compose CopyOpacity -composite png:" +
                          Path("alpha.png")),
                  0);
    }

    std::string Path(const std::string& name) const {
        std::string quoted = "'";
        quoted += (folder_.Path() / name).string();
        quoted += '\'';
        return quoted;
    }
    static int Convert(const std::string& arguments) {
        return std::system(("convert " + arguments + " >/dev/null 2>&1").c_str());
    }

    // Writes the case's BMP as "case.bmp", checks its header and adjusts it.
    void Write(const Written& c) {
        const std::string source = c.bits == 32 ? "alpha.png" : "source.ppm";
        EXPECT_EQ(Convert(Path(source) + " " + c.options + Path("case.bmp")), 0);
        std::vector<uint8_t> f = ReadAll(folder_.Path() / "case.bmp");
        EXPECT_GE(f.size(), 54u);
        if (f.size() < 54) return;
        // ImageMagick's defaults change between versions: make sure the case is what it says.
        EXPECT_EQ(Get32(f, 14), c.infoSize) << "information header size";
        EXPECT_EQ(f[28] | f[29] << 8, c.bits) << "bits per pixel";
        EXPECT_EQ(Get32(f, 30), c.compression) << "compression";
        EXPECT_EQ(Get32(f, 18), uint32_t(kWidth));
        EXPECT_EQ(Get32(f, 22), uint32_t(kHeight));
        if (c.adjust) {
            c.adjust(f);
            std::ofstream(folder_.Path() / "case.bmp", std::ios::binary)
                .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        }
    }

    // ImageMagick's own reading of "case.bmp".
    std::optional<std::vector<uint32_t>> Decoded() {
        // Into a file: the PPM that convert would write to its output may be altered on its way.
        EXPECT_EQ(Convert(Path("case.bmp") + " -depth 8 ppm:" + Path("case.ppm")), 0);
        return ReadPpm(ReadAll(folder_.Path() / "case.ppm"), kWidth, kHeight);
    }

    kestu::pack::TempFolder folder_;
};

// At least one alpha byte of a 32-bit file is neither clear nor opaque, so the load shows that
// the fourth byte is dropped rather than mixed in.
void ExpectPartialAlpha(std::vector<uint8_t>& f) {
    bool partial = false;
    for (size_t i = Get32(f, 10) + 3; i < f.size(); i += 4) partial |= f[i] != 0 && f[i] != 255;
    EXPECT_TRUE(partial) << "the alpha channel is not in the file";
}

TEST_F(BitmapFileFormats, PlainLayoutsLoadAsImageMagickDecodesThem) {
    // clang-format off
    const Written cases[] = {
        {"BMP3 24-bit", "-type TrueColor BMP3:", 40, 24, 0, {}},
        {"BMP3 8-bit palette, uncompressed", "-colors 200 -type Palette -compress None BMP3:",
         40, 8, 0, {}},
        {"BMP4 32-bit with alpha",
         "-type TrueColorAlpha -intent undefined -define bmp:format=bmp4 BMP:",
         108, 32, 3, ExpectPartialAlpha},
        {"BMP 32-bit with alpha", "-type TrueColorAlpha BMP:", 124, 32, 3, ExpectPartialAlpha},
        {"BMP 24-bit", "-type TrueColor BMP:", 124, 24, 0, {}},
        {"BMP 8-bit palette, uncompressed", "-colors 200 -type Palette -compress None BMP:",
         124, 8, 0, {}},
    };
    // clang-format on
    for (const Written& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c);
        const auto expected = Decoded();
        ASSERT_TRUE(expected) << "convert did not decode the file to a PPM";
        CBitmap b;
        ASSERT_TRUE(b.LoadFile("case.bmp"));
        ASSERT_TRUE(b.HasSize(kWidth, kHeight));
        EXPECT_EQ(Pixels(b), *expected);
    }
}

TEST_F(BitmapFileFormats, CompressedAndUnreadableFilesAreRefused) {
    // The uncompressed 8-bit file told it has 16 colours, while its pixels use more.
    auto sixteenColors = [](std::vector<uint8_t>& f) {
        Put32(f, 46, 16);
        bool past = false;
        for (size_t i = Get32(f, 10); i < f.size(); ++i) past |= f[i] >= 16;
        EXPECT_TRUE(past) << "no pixel indexes past 16 colours";
    };
    // clang-format off
    const Written cases[] = {
        {"BMP3 8-bit palette, run lengths (the default)", "-colors 200 -type Palette BMP3:",
         40, 8, 1, {}},
        {"BMP 8-bit palette, run lengths", "-colors 200 -type Palette BMP:", 124, 8, 1, {}},
        {"BMP3 4-bit palette", "-colors 16 -type Palette -depth 4 BMP3:", 40, 4, 0, {}},
        {"BMP3 1-bit", "-type Bilevel BMP3:", 40, 1, 0, {}},
        {"BMP 16-bit", "-depth 5 -define bmp:subtype=RGB565 BMP:", 124, 16, 3, {}},
        {"BMP3 8-bit, pixels past its 16 colours",
         "-colors 200 -type Palette -compress None BMP3:", 40, 8, 0, sixteenColors},
    };
    // clang-format on
    for (const Written& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c);
        CBitmap b;
        EXPECT_FALSE(b.LoadFile("case.bmp"));
        EXPECT_TRUE(b.HasSize(1, 1) && b.pixels[0] == 0) << "a refused file changed the picture";
    }
}

}  // namespace
