// The picture unscrambler against the project writer's scrambler, and the writer's "bitmaps"
// section read back through the player's own loader.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/Bitmap.h"
#include "platform/BitmapFile.h"
#include "platform/PathResolver.h"
#include "platform/host/TextCodec.h"
#include "tests/platform/BitmapTestSupport.h"
#include "tools/pack/BitmapsSection.h"
#include "tools/pack/PictureScrambler.h"
#include "tools/pack/Project.h"
#include "tools/pack/TempFolder.h"

using namespace bitmap_test;

// Random pictures are scrambled in place by the project writer's ScramblePicture and must come
// back bit for bit from CBitmap::Unscramble with the same key, but not with another one. Bitmaps
// without pixels and null keys must pass through unharmed. The section tests go the longer way: a
// JSON description is packed into an output folder, the path resolver is pointed at that folder,
// and the pictures are loaded from it, with keyed ones unscrambled before their pixels are
// compared. Faulty descriptions must name the offending entry and leave no output folder behind.
TEST(Unscramble, RestoresWhatTheWriterScrambled) {
    // The table below keeps raw pointers into this string, so it has to outlive the loop.
    const std::string key = kestu::Cp932Literal("テスト用の鍵");
    const struct {
        int w, h;
        const char* key;
    } cases[] = {{1, 1, key.c_str()},
                 {3, 7, key.c_str()},
                 {640, 480, key.c_str()},
                 {7, 3, ""},  // the key tail is clamped to the key: an empty key still works
                 {5, 5, "a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " key \"" << c.key << "\"");
        CBitmap b(c.w, c.h);
        // The seed comes from the size, 3007 for 3x7, so a failing case repeats with the same
        // pixels.
        FillRandom(b, uint32_t(c.w * 1000 + c.h), true);
        // Scrambling and unscrambling both work in place, so the reference copy has to be taken
        // first.
        const auto original = Pixels(b);
        kestu::pack::ScramblePicture(b, c.key);
        // A single pixel has no other place to go, so a change is only demanded of larger
        // pictures.
        if (c.w * c.h > 1) {
            EXPECT_NE(Pixels(b), original);
        }
        b.Unscramble(c.key);
        EXPECT_EQ(Pixels(b), original);
    }
}

TEST(Unscramble, AnotherKeyDoesNotRestore) {
    CBitmap b(64, 48);
    FillRandom(b, 3);
    const auto original = Pixels(b);
    kestu::pack::ScramblePicture(b, "right key");
    b.Unscramble("wrong key");
    EXPECT_NE(Pixels(b), original);
}

TEST(Unscramble, BitmapWithoutPixelsIsLeftAlone) {
    // Ten zero bytes are no picture: the load fails, and after Free the pixel pointer is null, the
    // state Unscramble has to survive.
    CBitmap failed;
    std::vector<uint8_t> junk(10, 0);
    EXPECT_FALSE(failed.LoadFromMemory(junk.data(), junk.size()));
    failed.Free();
    failed.Unscramble("key");  // a line length of 0 must not be taken modulo
    EXPECT_EQ(failed.pixels, nullptr);
    // A default bitmap already owns at least one pixel, so this part tests the null key alone.
    CBitmap one;
    one.pixels[0] = 5;
    one.Unscramble(nullptr);
    EXPECT_EQ(one.pixels[0], 5u);
}

TEST(BitmapsSection, PicturesLoadBackAsDescribed) {
    kestu::pack::TempFolder temp;
    // A 4x2 source BMP of 32 bits for the "file" form.
    const auto source = MakeBmp(32, 4, 2, [](int x, int y) { return uint32_t(x * 16 + y + 1); });
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the packer reads it. The JSON below relies on the same.
    std::ofstream(temp.Path() / "src.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(source.data()), std::streamsize(source.size()));
    std::ofstream(temp.Path() / "game.json") << R"({
      "bitmaps": [
        { "path": "DATA/_Face.bmp", "key": "シナリオの鍵", "width": 6, "height": 5,
          "fill": 1193046,
          "areas": [ { "x": 1, "y": 1, "w": 4, "h": 3, "color": 16711680 },
                     { "x": 0, "y": 4, "w": 6, "h": 1, "color": 255 } ],
          "pixels": [ { "x": 2, "y": 2, "color": 65280 }, { "x": 5, "y": 0, "color": 0 } ] },
        { "path": "pic/Plain.bmp", "file": "src.bmp" }
      ] })";
    std::vector<std::string> errors;
    ASSERT_TRUE(
        kestu::pack::PackDescription(temp.Path() / "game.json", temp.Path() / "out", errors))
        << (errors.empty() ? "" : errors[0]);

    // The loads below use relative names, so the resolver must know the packed folder first.
    GetPathResolver().SetProjectFolder((temp.Path() / "out").string());
    CBitmap face;
    // The description spells this path with '/', the load with '\\'; both must reach the same
    // file.
    ASSERT_TRUE(face.LoadFile("DATA\\_Face.bmp"));
    ASSERT_TRUE(face.HasSize(6, 5));
    // The JSON holds the key as UTF-8, yet the picture opens with the converted bytes, so the
    // writer has to convert the key before scrambling.
    face.Unscramble(kestu::Cp932Literal("シナリオの鍵").c_str());
    // Later layers win: fill, then areas, then pixels. The red area covers columns 1 to 4 of rows
    // 1 to 3, the green pixel at (2, 2) lies on top of it, and 'k' is the black pixel at (5, 0).
    const char* rows[5] = {"fffffk", "frrrrf", "frgrrf", "frrrrf", "bbbbbb"};
    auto color = [](char c) -> uint32_t {
        switch (c) {
            case 'f':
                return 0x123456;  // the fill, 1193046
            case 'r':
                return 0xFF0000;
            case 'g':
                return 0x00FF00;
            case 'b':
                return 0x0000FF;
            default:
                return 0;
        }
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(At(face, x, y), color(rows[y][x])) << x << "," << y;

    CBitmap plain;
    // The letter case differs from the packed "pic/Plain.bmp" on purpose; the lookup must ignore
    // it. This entry has no key, so its pixels compare without unscrambling.
    ASSERT_TRUE(plain.LoadFile("PIC/plain.bmp"));
    ASSERT_TRUE(plain.HasSize(4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(plain, x, y), uint32_t(x * 16 + y + 1));
}

TEST(BitmapsSection, FaultyEntriesAreReportedAndNothingIsWritten) {
    kestu::pack::TempFolder temp;
    // This file exists but is no BMP, which keeps the "no BMP" case apart from "missing file".
    std::ofstream(temp.Path() / "text.bmp") << "not a picture";
    // Each entry breaks one rule. The area starts at x = 2 with width 3 and so ends at 5 in a
    // picture 4 wide; 32768 * 32768 is 2^30 pixels, above the 2^26 limit.
    const struct {
        const char* what;
        const char* entry;
        const char* fault;  // part of the message
    } cases[] = {
        {"no picture", R"({ "path": "a.bmp" })", "bitmaps[0]"},
        {"zero width", R"({ "path": "a.bmp", "width": 0, "height": 3 })", "bitmaps[0].width"},
        {"too many pixels", R"({ "path": "a.bmp", "width": 32768, "height": 32768 })", "2^26"},
        {"area outside",
         R"({ "path": "a.bmp", "width": 4, "height": 4, "areas": [ { "x": 2, "y": 0, "w": 3, "h": 1, "color": 0 } ] })",
         "bitmaps[0].areas[0].w"},
        {"pixel outside",
         R"({ "path": "a.bmp", "width": 4, "height": 4, "pixels": [ { "x": 0, "y": 4, "color": 0 } ] })",
         "bitmaps[0].pixels[0].y"},
        {"colour with a top byte",
         R"({ "path": "a.bmp", "width": 1, "height": 1, "fill": 4294967295 })", "bitmaps[0].fill"},
        {"file and size", R"({ "path": "a.bmp", "file": "text.bmp", "width": 1, "height": 1 })",
         "not both"},
        {"no BMP", R"({ "path": "a.bmp", "file": "text.bmp" })", "no BMP picture"},
        {"missing file", R"({ "path": "a.bmp", "file": "none.bmp" })", "cannot read"},
        {"unknown field", R"({ "path": "a.bmp", "width": 1, "height": 1, "colour": 3 })", "colour"},
        {"areas not a list", R"({ "path": "a.bmp", "width": 1, "height": 1, "areas": 3 })",
         "bitmaps[0].areas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(temp.Path() / "d.json") << R"({ "bitmaps": [ )" << c.entry << " ] }";
        std::vector<std::string> errors;
        EXPECT_FALSE(
            kestu::pack::PackDescription(temp.Path() / "d.json", temp.Path() / "out", errors));
        // The next line reads errors[0], so an empty list has to end the test here.
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find(c.fault), std::string::npos) << errors[0];
        // All cases share this folder, so output written by one case would also fail the ones
        // after it.
        EXPECT_FALSE(std::filesystem::exists(temp.Path() / "out"));
    }
}
