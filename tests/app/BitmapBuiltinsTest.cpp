// The bitmap built-ins through their call cells: indexes, stamp argument order, drawing, fonts,
// the confined BMP load and save, and the kept screen with its transitions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BuiltinFixture.h"
#include "app/MainLoop.h"
#include "app/builtins/BitmapBuiltins.h"
#include "platform/AtomicWriter.h"
#include "platform/BitmapFile.h"
#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "platform/NativeWindow.h"
#include "platform/PathResolver.h"
#include "platform/ScreenBuffers.h"
#include "platform/host/Font.h"
#include "platform/host/TextCodec.h"
#include "scenario/ScenarioData.h"
#include "tests/app/AppFixture.h"
#include "tools/pack/PictureScrambler.h"
#include "tools/pack/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A pixel pattern whose channels all vary, so that a moved or swapped rectangle shows.
uint32_t Pattern(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps without harm, and the mask keeps the top byte zero as in the
    // colours the tests compare. Pattern(0, 0, 1) is 0x1F3D5B + 0x2A4C6E + 0x0F0F0F = 0x5898D8.
    // Because a value depends only on x, y and seed, a test can work out any expected pixel
    // without keeping the source bitmap.
    return (uint32_t(x + 1) * 0x1F3D5Bu + uint32_t(y + 1) * 0x2A4C6Eu + seed * 0x0F0F0Fu) &
           0xFFFFFFu;
}

// Keeps the storage when the size is right (the screen surface stays where the window has it).
void Paint(CBitmap& bitmap, int w, int h, uint32_t seed) {
    // A failed ASSERT here returns from Paint only; the calling test goes on.
    if (!bitmap.HasSize(w, h)) {
        ASSERT_TRUE(bitmap.Create(w, h));
    }
    // When the storage is kept, a clip rectangle from earlier use would stay too and cut what the
    // test draws next. Paint itself does not set colorKey, so callers that depend on the key set
    // it after painting.
    bitmap.ResetClipRect();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bitmap.pixels[y * w + x] = Pattern(x, y, seed);
}

// Returns a copy, so later drawing into the bitmap leaves it unchanged. Rows lie one after another
// with no gap, the same y * width + x layout that Paint writes.
std::vector<uint32_t> Pixels(const CBitmap& bitmap) {
    return std::vector<uint32_t>(bitmap.pixels,
                                 bitmap.pixels + size_t(bitmap.width) * bitmap.height);
}

// Everything a bitmap built-in could change: the screen, the 256 bitmaps, the project files.
struct DrawState {
    // Entry 0 is the screen and entry i + 1 is script bitmap i, in the order State() adds them.
    std::vector<uint64_t> bitmaps;
    // File name and content of each file, so a rewritten file shows as well as a new or missing
    // one.
    std::vector<std::pair<std::string, std::string>> files;
    bool operator==(const DrawState& other) const {
        return bitmaps == other.bitmaps && files == other.files;
    }
};

// Xor followed by a multiplication makes the order of the values count. The multiplier is odd, so
// the step loses nothing modulo 2^64: two bitmaps of one size and key that differ in a single
// pixel get different values. The sides are mixed in first, so 2x3 and 3x2 pictures with equal
// pixels differ too. The clip rectangle is not covered.
uint64_t Fingerprint(const CBitmap& bitmap) {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(uint32_t(bitmap.width));
    mix(uint32_t(bitmap.height));
    mix(bitmap.colorKey);
    for (size_t i = 0; i < size_t(bitmap.width) * bitmap.height; ++i) mix(bitmap.pixels[i]);
    return h;
}

// Gives each test a window, the screen buffers, a font and an empty project folder. The script
// bitmaps, fonts and window are globals, so SetUp puts them in a known state and TearDown releases
// what would otherwise reach the next test.
class BitmapBuiltins : public BuiltinTest {
protected:
    void SetUp() override {
        BuiltinTest::SetUp();
        host_.SetBoxSink(nullptr);
        ASSERT_NE(RegisterMainWindowClass(nullptr), 0);
        g_mainWindow = new CMainWindow(nullptr);
        CreateScreenBuffers();
        SetFrameRate(30);
        // The project lies one level below the temporary folder, so a name such as "..\\x.bmp"
        // that left the project would still land where a test can look for it.
        project_ = temp_.Path() / "game";
        fs::create_directories(project_ / "DATA");
        GetPathResolver().SetProjectFolder(project_.string() + "/");
        // The bitmaps are globals that still hold the last test's pictures. At 1x1 they also keep
        // State() quick, since it hashes all of them on each call.
        for (CBitmap& bitmap : g_scriptBitmaps) ASSERT_TRUE(bitmap.Create(1, 1));
        for (CBitmap& bitmap : g_scriptBitmaps) bitmap.colorKey = kNoColorKey;
        g_screen->FillRect(0, 0, 640, 480, 0);
        // Goes through the call cell like a script would: Str and Int queue the arguments in order
        // and Call uses them. It must come before the test bodies, several of which use
        // g_bitmapFont without a null check.
        Str("").Int(16).Int(0).Call("SetBitmapFont");
    }

    void TearDown() override {
        // The handle is read first because it is a member of the object deleted on the next line,
        // while the window itself is destroyed only after that.
        const WindowHandle window = g_mainWindow->hwnd;
        delete g_mainWindow;
        g_mainWindow = nullptr;
        DestroyWindow(window);
        g_uiFont.reset();
        g_bitmapFont.reset();
        // LoadBitmapUnscramblesWithTheScenarioKey points this at a local object that is gone by
        // now; left set, it would dangle in the next test.
        g_scenarioData = nullptr;
        BuiltinTest::TearDown();
    }

    // Taken before and after a call and compared with ==. Hashes stand in for the pixels so that
    // the 640x480 screen need not be copied each time; file contents are kept whole.
    DrawState State() const {
        DrawState state;
        state.bitmaps.push_back(Fingerprint(*g_screen));
        for (const CBitmap& bitmap : g_scriptBitmaps) state.bitmaps.push_back(Fingerprint(bitmap));
        state.files = apptest::Snapshot(project_);
        return state;
    }

    // The folder of `file` must exist, as an ofstream does not create one. The stream is a
    // temporary, so the file is closed and complete when the statement ends.
    void WriteBmp(const fs::path& file, const CBitmap& bitmap) const {
        const std::vector<uint8_t> bytes = EncodeBitmapFile(bitmap);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The result cell holds 7 afterwards: a call that answers overwrites it, a void one not.
    void PrimeResult() { Int(-7).Call("abs"); }

    kestu::pack::TempFolder temp_;
    fs::path project_;
};

// ---- Indexes ---------------------------------------------------------------------------

// One call of a bitmap built-in with the index under test in one place.
struct IndexRow {
    // Used in failure messages and to find the DrawText row. It is not unique: each stamp appears
    // in two rows.
    const char* name;
    // Queues all arguments, with the given index in the place under test, and makes the call. The
    // other arguments are valid, so the index alone decides whether the call acts.
    std::function<void(BuiltinTest&, int)> call;
    bool takesScreen;  // -1 names the screen surface
};

std::vector<IndexRow> IndexRows() {
    std::vector<IndexRow> rows = {
        {"InitBitmap", [](BuiltinTest& t, int i) { t.Int(i).Int(4).Int(4).Call("InitBitmap"); },
         false},
        {"LoadBitmap",
         [](BuiltinTest& t, int i) { t.Int(i).Str("p.bmp").Int(0).Call("LoadBitmap"); }, false},
        {"SaveBitmap", [](BuiltinTest& t, int i) { t.Int(i).Str("out.bmp").Call("SaveBitmap"); },
         true},
        {"SetColorKey", [](BuiltinTest& t, int i) { t.Int(i).Int(0x123456).Call("SetColorKey"); },
         false},
        {"GetPixel", [](BuiltinTest& t, int i) { t.Int(i).Int(3).Int(2).Call("GetPixel"); }, true},
        {"SetPixel",
         [](BuiltinTest& t, int i) { t.Int(i).Int(3).Int(2).Int(0xABCDEF).Call("SetPixel"); },
         true},
    };
    // The lambda copies only the pointer, which stays good after the loop because it points to a
    // string literal.
    for (const char* shape : {"DrawRect", "FillRect", "DrawLine", "BoldLine"}) {
        rows.push_back({shape,
                        [shape](BuiltinTest& t, int i) {
                            t.Int(i).Int(1).Int(2).Int(9).Int(7).Int(0xABCDEF).Call(shape);
                        },
                        true});
    }
    rows.push_back({"DrawText",
                    [](BuiltinTest& t, int i) {
                        t.Int(i).Int(0).Int(0).Str("AW").Int(0xFFFFFF).Int(256).Call("DrawText");
                    },
                    true});
    rows.push_back(
        {"EffectNega", [](BuiltinTest& t, int i) { t.Int(i).Call("EffectNega"); }, true});
    for (const char* effect : {"EffectMonotone", "EffectDarkness", "EffectLightness"}) {
        rows.push_back(
            {effect, [effect](BuiltinTest& t, int i) { t.Int(i).Int(100).Call(effect); }, true});
    }
    // Each stamp twice: the index as the destination (source 255), then as the source
    // (destination 255); the further values are ones that draw.
    struct Stamp {
        const char* name;
        std::vector<int> extras;
    };
    // The extras follow the eight arguments common to these stamps: a colour, a strength, or a
    // colour and then a strength.
    const Stamp stamps[] = {
        {"PlainStamp", {}},    {"DarkStamp", {}},
        {"LightStamp", {}},    {"HalfStamp", {}},
        {"DarkHalfStamp", {}}, {"LightHalfStamp", {}},
        {"RedStamp", {}},      {"GreenStamp", {}},
        {"BlueStamp", {}},     {"ColorStamp", {0x123456}},
        {"AlphaStamp", {100}}, {"AlphaColorStamp", {0x123456, 200}},
        {"AddStamp", {100}},   {"AddColorStamp", {0x123456, 200}},
        {"SubStamp", {100}},   {"SubColorStamp", {0x654321, 150}},
    };
    for (const Stamp& s : stamps) {
        for (bool asSource : {false, true}) {
            // The lambdas outlive this function, but `stamps` does not, so name and extras are
            // copied into them. IndexRow::name can keep the plain pointer, since it points to a
            // literal.
            const std::string name = s.name;
            const std::vector<int> extras = s.extras;
            rows.push_back({s.name,
                            [name, extras, asSource](BuiltinTest& t, int i) {
                                // A 12x12 block goes from (0, 0) to (1, 1), which fits the 16x16
                                // bitmaps the test paints. Arguments gather over the statements
                                // until Call, so the order of these lines is the argument order.
                                t.Int(asSource ? 255 : i).Int(1).Int(1);
                                t.Int(asSource ? i : 255).Int(0).Int(0).Int(12).Int(12);
                                for (int v : extras) t.Int(v);
                                t.Call(name.c_str());
                            },
                            true});
        }
    }
    // StretchStamp needs rows of its own because its destination has a width and height too, and a
    // mode follows the source rectangle. Here 5x5 pixels are stretched over 16x16.
    for (bool asSource : {false, true}) {
        rows.push_back({"StretchStamp",
                        [asSource](BuiltinTest& t, int i) {
                            t.Int(asSource ? 255 : i).Int(0).Int(0).Int(16).Int(16);
                            t.Int(asSource ? i : 255).Int(1).Int(1).Int(5).Int(5).Int(0);
                            t.Call("StretchStamp");
                        },
                        true});
    }
    // 49 rows: 15 built-ins with one bitmap index, 16 stamps in two rows each, and StretchStamp in
    // two.
    return rows;
}

TEST_F(BitmapBuiltins, IndexesOutsideTheirRangeDoNothingAndAnswerZero) {
    CBitmap file;
    Paint(file, 16, 16, 9);
    WriteBmp(project_ / "DATA" / "p.bmp", file);
    // Undoes what the last accepted call did. The three pictures use different seeds, so a stamp
    // between them changes pixels; the keys are cleared because SetColorKey on index 0 sets one;
    // and a leftover "out.bmp" could hide a new save, which would then add no file.
    const auto prepare = [&] {
        Paint(*g_screen, 640, 480, 1);
        Paint(g_scriptBitmaps[0], 16, 16, 2);
        Paint(g_scriptBitmaps[255], 16, 16, 3);
        for (CBitmap* b : {g_screen, &g_scriptBitmaps[0], &g_scriptBitmaps[255]})
            b->colorKey = kNoColorKey;
        fs::remove(project_ / "out.bmp");
    };
    // Without glyphs DrawText would leave the picture as it was even for a good index, and index 0
    // would look refused.
    const bool glyphs = g_bitmapFont->HasGlyphs();
    for (const IndexRow& row : IndexRows()) {
        if (!glyphs && std::string(row.name) == "DrawText") continue;
        for (int index : {-2, -1, 0, 256}) {
            prepare();
            // Taken after prepare() and before the call, so any difference comes from the built-in
            // under test. PrimeResult touches only the result cell, which is not part of the
            // state.
            const DrawState before = State();
            PrimeResult();
            row.call(*this, index);
            const bool accepted = index == 0 || (index == -1 && row.takesScreen);
            // A call has acted if it changed the state or answered something other than 0 and the
            // primed 7. The second half is for GetPixel, which changes nothing: on index 0 it
            // reads Pattern(3, 2, 2), 0x19F8D4. A void built-in leaves the 7, which does not count
            // as an answer.
            const bool acted = !(State() == before) || (IntResult() != 0 && IntResult() != 7);
            EXPECT_EQ(acted, accepted) << row.name << "(" << index << ")";
            // A refused built-in either has no result, leaving 7, or must answer 0.
            if (!accepted && IntResult() != 7) {
                EXPECT_EQ(IntResult(), 0) << row.name << "(" << index << ")";
            }
        }
    }
    // The screen is never recreated, loaded or keyed.
    EXPECT_TRUE(g_screen->HasSize(640, 480));
    EXPECT_EQ(g_screen->colorKey, kNoColorKey);
}

// The cell is primed before each call; otherwise a 0 left by the call before would pass for an
// answer. Index -1 is tried with LoadBitmap alone, because SaveBitmap and GetPixel take it as the
// screen.
TEST_F(BitmapBuiltins, BuiltinsWithAResultAnswerZeroForABadIndex) {
    for (int index : {-2, 256}) {
        PrimeResult();
        Int(index).Str("p.bmp").Int(0).Call("LoadBitmap");
        EXPECT_EQ(IntResult(), 0);
        PrimeResult();
        Int(index).Str("out.bmp").Call("SaveBitmap");
        EXPECT_EQ(IntResult(), 0);
        PrimeResult();
        Int(index).Int(0).Int(0).Call("GetPixel");
        EXPECT_EQ(IntResult(), 0);
    }
    PrimeResult();
    Int(-1).Str("p.bmp").Int(0).Call("LoadBitmap");
    EXPECT_EQ(IntResult(), 0);
}

// ---- Stamps ----------------------------------------------------------------------------

// The source rectangle is asymmetric in every value: dx 4, dy 6, sx 2, sy 1, w 3, h 2, so any
// two arguments passed in each other's place move or resize what is drawn.
constexpr int kDx = 4, kDy = 6, kSx = 2, kSy = 1, kW = 3, kH = 2;

// One stamp in two forms: by name through its call cell, and as a direct call on CBitmap whose
// outcome is the expected picture.
struct StampRow {
    const char* name;
    // Queued after the eight common arguments; the same values are written out again in `direct`.
    std::vector<int> extras;
    // Takes the source first and the destination second.
    std::function<void(const CBitmap&, CBitmap&)> direct;
};

TEST_F(BitmapBuiltins, EachStampPassesItsArgumentsInTheSourcesOrder) {
    const uint32_t c = 0x123456;
    // The direct calls name the destination first, then dx, dy, sx, sy, w, h. The built-in has the
    // source index between dy and sx, so the argument lists do not match one to one.
    const StampRow rows[] = {
        {"PlainStamp", {}, [](auto& s, auto& d) { s.PlainStamp(d, kDx, kDy, kSx, kSy, kW, kH); }},
        {"DarkStamp", {}, [](auto& s, auto& d) { s.DarkStamp(d, kDx, kDy, kSx, kSy, kW, kH); }},
        {"LightStamp", {}, [](auto& s, auto& d) { s.LightStamp(d, kDx, kDy, kSx, kSy, kW, kH); }},
        {"HalfStamp", {}, [](auto& s, auto& d) { s.HalfStamp(d, kDx, kDy, kSx, kSy, kW, kH); }},
        {"DarkHalfStamp",
         {},
         [](auto& s, auto& d) { s.DarkHalfStamp(d, kDx, kDy, kSx, kSy, kW, kH); }},
        {"LightHalfStamp",
         {},
         [](auto& s, auto& d) { s.LightHalfStamp(d, kDx, kDy, kSx, kSy, kW, kH); }},
        {"RedStamp", {}, [](auto& s, auto& d) { s.RedStamp(d, kDx, kDy, kSx, kSy, kW, kH); }},
        {"GreenStamp", {}, [](auto& s, auto& d) { s.GreenStamp(d, kDx, kDy, kSx, kSy, kW, kH); }},
        {"BlueStamp", {}, [](auto& s, auto& d) { s.BlueStamp(d, kDx, kDy, kSx, kSy, kW, kH); }},
        {"ColorStamp",
         {int(c)},
         [c](auto& s, auto& d) { s.ColorStamp(d, kDx, kDy, kSx, kSy, kW, kH, c); }},
        {"AlphaStamp",
         {100},
         [](auto& s, auto& d) { s.AlphaStamp(d, kDx, kDy, kSx, kSy, kW, kH, 100); }},
        {"AlphaColorStamp",
         {int(c), 200},
         [c](auto& s, auto& d) { s.AlphaColorStamp(d, kDx, kDy, kSx, kSy, kW, kH, c, 200); }},
        {"AddStamp",
         {100},
         [](auto& s, auto& d) { s.AddStamp(d, kDx, kDy, kSx, kSy, kW, kH, 100); }},
        {"AddColorStamp",
         {int(c), 200},
         [c](auto& s, auto& d) { s.AddColorStamp(d, kDx, kDy, kSx, kSy, kW, kH, c, 200); }},
        {"SubStamp",
         {100},
         [](auto& s, auto& d) { s.SubStamp(d, kDx, kDy, kSx, kSy, kW, kH, 100); }},
        {"SubColorStamp",
         {0x654321, 150},
         [](auto& s, auto& d) { s.SubColorStamp(d, kDx, kDy, kSx, kSy, kW, kH, 0x654321, 150); }},
    };
    // The source's key sits inside the rectangle, so the key test runs too.
    const uint32_t key = Pattern(3, 1, 1);
    for (const StampRow& row : rows) {
        for (bool onScreen : {false, true}) {
            // Both kinds of destination are run because -1 has to lead to the screen surface
            // instead of an entry of g_scriptBitmaps.
            CBitmap& dest = onScreen ? *g_screen : g_scriptBitmaps[1];
            // At 5x4 the rectangle from x 2 with width 3 ends exactly at the right edge, so a
            // larger x or width passed by mistake would reach past the source.
            Paint(g_scriptBitmaps[0], 5, 4, 1);
            g_scriptBitmaps[0].colorKey = key;
            Paint(dest, onScreen ? 640 : 10, onScreen ? 480 : 10, 2);
            // Separate copies with the same pixels and key, so the direct call leaves the global
            // bitmaps alone and both stamps start from equal pictures.
            CBitmap source, expected;
            Paint(source, 5, 4, 1);
            source.colorKey = key;
            Paint(expected, dest.width, dest.height, 2);
            row.direct(source, expected);

            Int(onScreen ? -1 : 1).Int(kDx).Int(kDy).Int(0).Int(kSx).Int(kSy).Int(kW).Int(kH);
            for (int v : row.extras) Int(v);
            Call(row.name);
            EXPECT_EQ(Pixels(dest), Pixels(expected)) << row.name << (onScreen ? " on -1" : "");
        }
    }
    // PlainStamp by hand: the 3x2 block from (2, 1) lands at (4, 6), the keyed pixel left alone.
    Paint(g_scriptBitmaps[0], 5, 4, 1);
    g_scriptBitmaps[0].colorKey = key;
    ASSERT_TRUE(g_scriptBitmaps[1].Create(10, 10));
    Int(1).Int(kDx).Int(kDy).Int(0).Int(kSx).Int(kSy).Int(kW).Int(kH).Call("PlainStamp");
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= kDx && x < kDx + kW && y >= kDy && y < kDy + kH;
            // Turns a destination place back into its source place. (4, 6) comes from (2, 1). (5,
            // 6) comes from (3, 1), the keyed pixel, so the line below expects the 0 of the fresh
            // bitmap there.
            uint32_t want = inside ? Pattern(x - kDx + kSx, y - kDy + kSy, 1) : 0;
            if (want == key) want = 0;
            EXPECT_EQ(g_scriptBitmaps[1].pixels[y * 10 + x], want) << x << "," << y;
        }
    }
}

TEST_F(BitmapBuiltins, StretchStampTakesItsOwnOrderAndIgnoresTheKey) {
    // (dst, dx 4, dy 6, dw 6, dh 4, src, sx 2, sy 1, sw 3, sh 2, mode)
    for (int mode : {0, 4}) {
        Paint(g_scriptBitmaps[0], 5, 4, 1);
        g_scriptBitmaps[0].colorKey = Pattern(3, 1, 1);
        ASSERT_TRUE(g_scriptBitmaps[1].Create(12, 12));
        Int(1).Int(4).Int(6).Int(6).Int(4).Int(0).Int(2).Int(1).Int(3).Int(2).Int(mode);
        Call("StretchStamp");
        CBitmap expected(12, 12);
        // The script's mode is a number and the bitmap method takes a yes or no; 4 instead of 1
        // checks that any value but 0 counts as yes.
        g_scriptBitmaps[0].StretchStamp(expected, 4, 6, 6, 4, 2, 1, 3, 2, mode != 0);
        EXPECT_EQ(Pixels(g_scriptBitmaps[1]), Pixels(expected)) << "mode " << mode;
        // The check by hand holds for mode 0 only. There, 3x2 pixels become 6x4: the destination
        // pixel at x 3, y 2 of the block comes from source (2 + 3 / 2, 1 + 2 / 2) = (3, 2).
        if (mode != 0) continue;
        // Nearest pixels, each source pixel doubled both ways, the keyed one copied too.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(g_scriptBitmaps[1].pixels[(6 + y) * 12 + 4 + x],
                          Pattern(2 + x / 2, 1 + y / 2, 1))
                    << x << "," << y;
    }
}

// ---- Pixels, shapes, effects ---------------------------------------------------------------

TEST_F(BitmapBuiltins, PixelsAreReadAndWrittenInsideTheBitmapOnly) {
    Paint(g_scriptBitmaps[4], 6, 3, 5);
    g_scriptBitmaps[4].clipRect = CClipRect{2, 1, 3, 2};  // not used by either built-in
    struct Row {
        int x, y;
        bool inside;
    };
    // Each place occurs once, because SetPixel changes the inside ones and the read expects the
    // painted value. The last two rows would overflow an int if the offset y * 6 + x were worked
    // out before the range check.
    const Row rows[] = {{0, 0, true},   {5, 2, true},        {4, 0, true},
                        {-1, 0, false}, {6, 0, false},       {0, 3, false},
                        {0, -1, false}, {INT_MIN, 0, false}, {0, INT_MAX, false}};
    for (const Row& r : rows) {
        const std::vector<uint32_t> before = Pixels(g_scriptBitmaps[4]);
        Int(4).Int(r.x).Int(r.y).Call("GetPixel");
        EXPECT_EQ(IntResult(), r.inside ? int32_t(Pattern(r.x, r.y, 5)) : 0) << r.x << "," << r.y;
        Int(4).Int(r.x).Int(r.y).Int(0x00C0FFEE).Call("SetPixel");
        // Starts from the picture before the call, so the comparison also catches a write that
        // landed on some other pixel.
        std::vector<uint32_t> want = before;
        if (r.inside) want[size_t(r.y) * 6 + r.x] = 0x00C0FFEE;
        EXPECT_EQ(Pixels(g_scriptBitmaps[4]), want) << r.x << "," << r.y;
    }
    // The last pixel of the screen, the furthest place that is still inside.
    Int(-1).Int(639).Int(479).Int(0x0000FF).Call("SetPixel");
    Int(-1).Int(639).Int(479).Call("GetPixel");
    EXPECT_EQ(IntResult(), 0x0000FF);
}

TEST_F(BitmapBuiltins, ShapesAndEffectsPassTheirValuesInOrder) {
    struct Row {
        const char* name;
        // Queued one by one after the bitmap index; `direct` repeats the same values in the
        // method's own call.
        std::vector<int> args;  // after the index
        std::function<void(CBitmap&)> direct;
    };
    const Row rows[] = {
        {"DrawRect", {1, 2, 6, 4, 0xABCDEF}, [](CBitmap& b) { b.DrawRect(1, 2, 6, 4, 0xABCDEF); }},
        {"FillRect", {1, 2, 6, 4, 0xABCDEF}, [](CBitmap& b) { b.FillRect(1, 2, 6, 4, 0xABCDEF); }},
        {"DrawLine", {1, 2, 8, 5, 0xABCDEF}, [](CBitmap& b) { b.DrawLine(1, 2, 8, 5, 0xABCDEF); }},
        {"BoldLine", {1, 2, 8, 5, 0xABCDEF}, [](CBitmap& b) { b.BoldLine(1, 2, 8, 5, 0xABCDEF); }},
        {"EffectNega", {}, [](CBitmap& b) { b.EffectNega(); }},
        {"EffectMonotone", {0xFF8040}, [](CBitmap& b) { b.EffectMonotone(0xFF8040); }},
        {"EffectDarkness", {100}, [](CBitmap& b) { b.EffectDarkness(100); }},
        {"EffectLightness", {100}, [](CBitmap& b) { b.EffectLightness(100); }},
    };
    for (const Row& row : rows) {
        Paint(g_scriptBitmaps[2], 10, 9, 3);
        CBitmap expected;
        Paint(expected, 10, 9, 3);
        const std::vector<uint32_t> before = Pixels(expected);
        row.direct(expected);
        // The values must visibly change the picture. If the direct call did nothing, a built-in
        // that did nothing would match it and the comparison below would prove nothing.
        ASSERT_NE(Pixels(expected), before) << row.name;
        Int(2);
        for (int v : row.args) Int(v);
        Call(row.name);
        EXPECT_EQ(Pixels(g_scriptBitmaps[2]), Pixels(expected)) << row.name;
    }
    // FillRect by hand: x 1..6, y 2..5.
    ASSERT_TRUE(g_scriptBitmaps[2].Create(10, 9));
    // The 6 and 4 are a width and a height: the last row filled is 2 + 4 - 1 = 5, not row 4.
    Int(2).Int(1).Int(2).Int(6).Int(4).Int(0xABCDEF).Call("FillRect");
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(g_scriptBitmaps[2].pixels[y * 10 + x],
                      (x >= 1 && x < 7 && y >= 2 && y < 6) ? 0xABCDEFu : 0u)
                << x << "," << y;
}

TEST_F(BitmapBuiltins, InitBitmapMakesABlackPictureWithinThePlatformsCaps) {
    struct Row {
        int w, h;
        bool made;
    };
    // The side limit itself is still allowed. 100000 x 100000 is 10^10, more than 32 bits hold,
    // and INT_MIN x INT_MIN is positive in 64 bits and wraps to 0 in 32, so neither the sign nor a
    // 32-bit product can stand in for checking each side.
    const Row rows[] = {
        {3, 2, true},
        {1, kMaxBitmapSide, true},
        {100000, 100000, false},
        {-5, 10, false},
        {10, 0, false},
        {kMaxBitmapSide + 1, 1, false},
        {kMaxBitmapSide, 2049, false},  // one row past 2^26 pixels
        {INT_MIN, INT_MIN, false},
    };
    for (const Row& r : rows) {
        Paint(g_scriptBitmaps[7], 4, 4, 6);
        // Any key other than kNoColorKey would do; it lets the check below see that InitBitmap
        // clears the key even when it refuses the size.
        g_scriptBitmaps[7].colorKey = 0x000001;
        const std::vector<uint32_t> old = Pixels(g_scriptBitmaps[7]);
        Int(7).Int(r.w).Int(r.h).Call("InitBitmap");
        const CBitmap& b = g_scriptBitmaps[7];
        EXPECT_EQ(b.colorKey, kNoColorKey) << r.w << "x" << r.h;
        if (r.made) {
            EXPECT_TRUE(b.HasSize(r.w, r.h));
            EXPECT_EQ(Pixels(b), std::vector<uint32_t>(size_t(r.w) * r.h, 0u));
        } else {
            // A refused size leaves the old picture in place, both its size and its pixels, so a
            // script can go on drawing into it.
            EXPECT_TRUE(b.HasSize(4, 4)) << r.w << "x" << r.h;
            EXPECT_EQ(Pixels(b), old);
        }
    }
}

TEST_F(BitmapBuiltins, SetColorKeyAndSplitColor) {
    Int(3).Int(0x102030).Call("SetColorKey");
    EXPECT_EQ(g_scriptBitmaps[3].colorKey, 0x102030u);
    // A script takes the key off with -1, which ends up as kNoColorKey.
    Int(3).Int(-1).Call("SetColorKey");
    EXPECT_EQ(g_scriptBitmaps[3].colorKey, kNoColorKey);

    // Through compiled calls: MakeColor's parts come back, null pointers are skipped.
    Build(
        "int r; int g; int b; int g2;\n"
        "void main() {\n"
        "  SplitColor(MakeColor(300, 7, 128), &r, &g, &b);\n"
        "  g2 = -1; SplitColor(0x00ABCDEF, 0, &g2, 0);\n"
        "}\n");
    // MakeColor limits its parts: 300 comes back as 255, where keeping just the low byte would
    // give 44.
    Run("main");
    EXPECT_EQ(GlobalInt("r"), 255);
    EXPECT_EQ(GlobalInt("g"), 7);
    EXPECT_EQ(GlobalInt("b"), 128);
    // The middle byte of 0x00ABCDEF. g2 was set to -1 first, so this also shows that the null
    // pointer before it did not stop the later part from being written.
    EXPECT_EQ(GlobalInt("g2"), 0xCD);
}

// ---- Fonts and text ----------------------------------------------------------------------

TEST_F(BitmapBuiltins, SetBitmapFontKeepsScriptHeightsInsideTheFontsRange) {
    struct Row {
        int height;
        // Equal bounds ask for an exact height; the wider pair only asks for a usable one.
        int lo, hi;  // the cell height made
    };
    // 100000 is cut to 1024, 0 gives the default of 16 and 24 is kept. INT_MIN gets a range only:
    // it has no positive counterpart in an int, so a plain change of sign would overflow.
    const Row rows[] = {{100000, 1024, 1024}, {0, 16, 16}, {24, 24, 24}, {INT_MIN, 1, 1100}};
    for (const Row& r : rows) {
        Str("x").Int(r.height).Int(0).Call("SetBitmapFont");
        // Stops here if no font was made, since the next lines would use a null pointer.
        ASSERT_NE(g_bitmapFont, nullptr);
        EXPECT_GE(g_bitmapFont->Height(), r.lo) << r.height;
        EXPECT_LE(g_bitmapFont->Height(), r.hi) << r.height;
    }
}

TEST_F(BitmapBuiltins, DrawTextDrawsWithTheBitmapFont) {
    if (!g_bitmapFont->HasGlyphs()) GTEST_SKIP() << "no font with Japanese coverage installed";
    Str("").Int(20).Int(1).Call("SetBitmapFont");
    // (bmp, x 3, y 2, text, colour, alpha) against the drawing call itself.
    ASSERT_TRUE(g_scriptBitmaps[5].Create(40, 30));
    // The expected picture below is drawn with the same g_bitmapFont, so the test does not depend
    // on which font is installed or on the exact shape of its glyphs.
    Int(5).Int(3).Int(2).Str("Ag").Int(0xFF8000).Int(200).Call("DrawText");
    CBitmap expected(40, 30);
    expected.DrawText(3, 2, "Ag", *g_bitmapFont, 0xFF8000, 200);
    EXPECT_EQ(Pixels(g_scriptBitmaps[5]), Pixels(expected));
    // Makes sure the text is visible; two black pictures would be equal as well.
    EXPECT_NE(Pixels(expected), std::vector<uint32_t>(40 * 30, 0u));

    // A lone lead byte at the end draws nothing more than the text before it.
    ASSERT_TRUE(g_scriptBitmaps[5].Create(40, 30));
    // In CP932, 0x82 is the first half of a two-byte character. Here the string's end follows it,
    // so taking it as a pair would read beyond the text.
    Int(5).Int(3).Int(2).Str("Ag\x82").Int(0xFF8000).Int(200).Call("DrawText");
    EXPECT_EQ(Pixels(g_scriptBitmaps[5]), Pixels(expected));

    // Alpha 0 draws nothing.
    ASSERT_TRUE(g_scriptBitmaps[5].Create(40, 30));
    Int(5).Int(3).Int(2).Str("Ag").Int(0xFF8000).Int(0).Call("DrawText");
    EXPECT_EQ(Pixels(g_scriptBitmaps[5]), std::vector<uint32_t>(40 * 30, 0u));
}

// ---- Files -------------------------------------------------------------------------------

TEST_F(BitmapBuiltins, SaveBitmapWritesPicturesInsideTheProjectOnly) {
    // The two links test that the target decides and not the mere presence of a link: "link" leads
    // out of the project and "inner" leads to a folder inside it.
    fs::create_directories(project_ / "sub");
    fs::create_directories(temp_.Path() / "outside");
    fs::create_directory_symlink(temp_.Path() / "outside", project_ / "link");
    fs::create_directory_symlink(project_ / "sub", project_ / "inner");
    // These two files are there so that a save accepted under their names would show in the
    // snapshot as changed content.
    std::ofstream(project_ / "Config.dat") << "settings";
    std::ofstream(project_ / "DATA" / "Script.dat") << "scripts";
    // Script strings hold CP932 bytes, while the file on disk is looked up under the name as
    // written in this source, so the row also covers the conversion of names.
    const std::string wide = kestu::Cp932Literal("絵.bmp");
    struct Row {
        std::string name;
        const char* lands;  // relative to the project; null: refused
    };
    // The accepted rows mix both kinds of slash and find "DATA" under "data". The refused ones
    // leave the project, do not end in ".bmp", or name a folder that does not exist; SaveBitmap
    // does not create it.
    const Row rows[] = {
        {"s.bmp", "s.bmp"},
        {"Shot.BMP", "Shot.BMP"},
        {"DATA\\pic.bmp", "DATA/pic.bmp"},
        {"data/sub.bmp", "DATA/sub.bmp"},
        {"sub\\..\\up.bmp", "up.bmp"},
        {"inner\\in.bmp", "sub/in.bmp"},  // a link that stays inside the project
        {wide, "絵.bmp"},
        {"..\\..\\x.bmp", nullptr},
        {"..\\x.bmp", nullptr},
        {(temp_.Path() / "abs.bmp").string(), nullptr},
        {"C:\\x.bmp", nullptr},
        {"Config.dat", nullptr},
        {"DATA\\Script.dat", nullptr},
        {"x.bmp.txt", nullptr},
        {"x.bm", nullptr},
        {"bmp", nullptr},
        {"", nullptr},
        {"DATA\\", nullptr},
        {"missing\\x.bmp", nullptr},
        {"link\\x.bmp", nullptr},
        {"link/../s2.bmp", "s2.bmp"},  // ".." is taken by name, back in the project folder
    };
    Paint(g_scriptBitmaps[0], 3, 2, 4);
    for (const Row& r : rows) {
        // Taken again for each row, so that a refused name can be held to no change at all, not
        // just to a missing picture.
        const auto before = apptest::Snapshot(project_);
        const auto outsideBefore = apptest::Snapshot(temp_.Path() / "outside");
        Int(0).Str(r.name).Call("SaveBitmap");
        const auto after = apptest::Snapshot(project_);
        EXPECT_EQ(apptest::Snapshot(temp_.Path() / "outside"), outsideBefore) << r.name;
        if (r.lands == nullptr) {
            EXPECT_EQ(IntResult(), 0) << r.name;
            EXPECT_EQ(after, before) << r.name;
            continue;
        }
        EXPECT_EQ(IntResult(), 1) << r.name;
        // Exactly one file more, the picture, and no temporary file beside it.
        ASSERT_EQ(after.size(), before.size() + 1) << r.name;
        const fs::path file = project_ / r.lands;
        EXPECT_EQ(apptest::ReadFile(file).size(), EncodeBitmapFile(g_scriptBitmaps[0]).size())
            << r.name;
        // Returns the project to its earlier files, which the count of one file more in the next
        // row relies on.
        fs::remove(file);
    }
    // These places lie in the temporary folder itself, which neither snapshot covers: they are
    // where the absolute name and "..\\x.bmp" would have landed.
    EXPECT_FALSE(fs::exists(temp_.Path() / "abs.bmp"));
    EXPECT_FALSE(fs::exists(temp_.Path() / "x.bmp"));

    // A picture that is a link to a file outside: the link is replaced, that file kept.
    std::ofstream(temp_.Path() / "outside" / "target.bmp") << "outside";
    fs::create_symlink(temp_.Path() / "outside" / "target.bmp", project_ / "linked.bmp");
    Int(0).Str("linked.bmp").Call("SaveBitmap");
    EXPECT_EQ(IntResult(), 1);
    // Opening the link for writing would have gone through to this file. Renaming a finished file
    // onto the name replaces the link instead.
    EXPECT_EQ(apptest::ReadFile(temp_.Path() / "outside" / "target.bmp"), "outside");
    EXPECT_FALSE(fs::is_symlink(project_ / "linked.bmp"));
}

TEST_F(BitmapBuiltins, SaveBitmapReplacesACaseVariantAndKeepsTheOldFileWhenWritingFails) {
    std::ofstream(project_ / "SHOT.BMP") << "old picture";
    Paint(g_scriptBitmaps[0], 3, 2, 4);
    // On a file system that tells cases apart, plain use of the script's name would leave two
    // pictures. The save must find the existing file and keep its spelling, "SHOT.BMP".
    Int(0).Str("shot.bmp").Call("SaveBitmap");
    EXPECT_EQ(IntResult(), 1);
    auto files = apptest::Snapshot(project_);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, "SHOT.BMP");
    const std::vector<uint8_t> image = EncodeBitmapFile(g_scriptBitmaps[0]);
    EXPECT_EQ(files[0].second, std::string(image.begin(), image.end()));

    // Fails the save at each stage in turn: making the temporary file, filling it, and moving it
    // over the old one. The old picture has to survive all three.
    for (AtomicWriter::Step step :
         {AtomicWriter::Step::Create, AtomicWriter::Step::Write, AtomicWriter::Step::Rename}) {
        // A 5x5 picture, unlike the 3x2 one on disk, so a save that got through in spite of the
        // failure would change the snapshot.
        Paint(g_scriptBitmaps[0], 5, 5, 8);
        AtomicWriter::FailNext(step);
        Int(0).Str("Shot.bmp").Call("SaveBitmap");
        EXPECT_EQ(IntResult(), 0);
        EXPECT_EQ(apptest::Snapshot(project_), files);  // old file intact, no temporary left
    }
    // The armed failure is static state; clearing it keeps one that was not used up from hitting a
    // later test's save.
    AtomicWriter::FailNext(AtomicWriter::Step::None);
}

TEST_F(BitmapBuiltins, SaveBitmapIntoAReadOnlyFolderAnswersZeroAndKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::create_directories(project_ / "ro");
    std::ofstream(project_ / "ro" / "old.bmp") << "old picture";
    // Without write permission the folder can still be listed and read, which the snapshots need,
    // but no file can be made or renamed in it.
    fs::permissions(project_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const auto before = apptest::Snapshot(project_);
    // old.bmp itself stays writable; only its folder is not. The save still answers 0 because it
    // works through a new file beside the old one, which needs the folder's permission.
    Int(0).Str("ro\\old.bmp").Call("SaveBitmap");
    EXPECT_EQ(IntResult(), 0);
    Int(0).Str("ro\\new.bmp").Call("SaveBitmap");
    EXPECT_EQ(IntResult(), 0);
    EXPECT_EQ(apptest::Snapshot(project_), before);
    // Given back so that the temporary folder can be removed. The checks above are EXPECTs and not
    // ASSERTs, so a failure among them does not skip this line.
    fs::permissions(project_ / "ro", fs::perms::owner_all);
}

TEST_F(BitmapBuiltins, SaveBitmapOfTheScreenLandsInTheProjectFolderAndLoadsBack) {
    Paint(*g_screen, 640, 480, 11);
    // A load first leaves the current folder in "DATA"; the save must not land there.
    Int(0).Str("none.bmp").Int(0).Call("LoadBitmap");
    Int(-1).Str("s.bmp").Call("SaveBitmap");
    EXPECT_EQ(IntResult(), 1);
    EXPECT_TRUE(fs::exists(project_ / "s.bmp"));
    EXPECT_FALSE(fs::exists(project_ / "DATA" / "s.bmp"));

    // Save, then load: the same pixels ("..\\" leads from "DATA" back to the project folder).
    Int(1).Str("..\\s.bmp").Int(0).Call("LoadBitmap");
    EXPECT_EQ(IntResult(), 1);
    EXPECT_TRUE(g_scriptBitmaps[1].HasSize(640, 480));
    EXPECT_EQ(Pixels(g_scriptBitmaps[1]), Pixels(*g_screen));

    Paint(g_scriptBitmaps[2], 7, 3, 12);
    // Saving counts from the project folder and loading from "DATA", so the same file is
    // "DATA\\rt.bmp" here and "RT.bmp" below. The changed case also shows that loading finds names
    // regardless of case.
    Int(2).Str("DATA\\rt.bmp").Call("SaveBitmap");
    Int(3).Str("RT.bmp").Int(0).Call("LoadBitmap");
    EXPECT_EQ(IntResult(), 1);
    EXPECT_EQ(Pixels(g_scriptBitmaps[3]), Pixels(g_scriptBitmaps[2]));
}

TEST_F(BitmapBuiltins, LoadBitmapReadsFromDataOnlyAndSurvivesDamagedFiles) {
    CBitmap picture;
    Paint(picture, 6, 4, 13);
    WriteBmp(project_ / "DATA" / "p.bmp", picture);
    // A good picture in a forbidden place: when its rows answer 0, the path is the reason and not
    // the content.
    WriteBmp(temp_.Path() / "outside.bmp", picture);
    WriteBmp(project_ / "root.bmp", picture);
    std::vector<uint8_t> image = EncodeBitmapFile(picture);
    // Writes the first n bytes of `image` as it is at the time of the call. The capture is by
    // reference, so the change to byte 28 reaches only the files written after it.
    const auto writeBytes = [&](const char* name, size_t n) {
        std::ofstream(project_ / "DATA" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(n));
    };
    writeBytes("short.bmp", image.size() - 5);
    // 20 bytes hold the 14-byte file header of a BMP and only the start of the information header
    // after it.
    writeBytes("head.bmp", 20);
    // Offset 28 is the low byte of the bit count, 14 bytes into the information header that starts
    // at 14. It is changed last, so the two cut files differ from a good picture in length alone.
    image[28] = 16;  // a bit depth the reader does not take
    writeBytes("depth.bmp", image.size());

    struct Row {
        std::string name;
        bool loads;
    };
    // "..\\root.bmp" loads because the project folder is still allowed, while plain "root.bmp" is
    // looked for in "DATA" alone and not found.
    const Row rows[] = {
        {"p.bmp", true},
        {"P.BMP", true},
        {"..\\root.bmp", true},
        {"missing.bmp", false},
        {"..\\..\\outside.bmp", false},
        {(temp_.Path() / "outside.bmp").string(), false},
        {"root.bmp", false},
        {"short.bmp", false},
        {"head.bmp", false},
        {"depth.bmp", false},
        {"", false},
    };
    for (const Row& r : rows) {
        Paint(g_scriptBitmaps[9], 2, 2, 14);
        // Set so that the check below sees the key go: LoadBitmap clears it even when the load
        // fails, though the old pixels stay.
        g_scriptBitmaps[9].colorKey = 0x000001;
        const std::vector<uint32_t> old = Pixels(g_scriptBitmaps[9]);
        Int(9).Str(r.name).Int(0).Call("LoadBitmap");
        EXPECT_EQ(IntResult(), r.loads ? 1 : 0) << r.name;
        EXPECT_EQ(g_scriptBitmaps[9].colorKey, kNoColorKey) << r.name;
        EXPECT_EQ(Pixels(g_scriptBitmaps[9]), r.loads ? Pixels(picture) : old) << r.name;
    }

    // Without a "DATA" folder nothing is taken from the project folder instead.
    fs::rename(project_ / "DATA", project_ / "OLD");
    Int(9).Str("root.bmp").Int(0).Call("LoadBitmap");
    EXPECT_EQ(IntResult(), 0);
}

TEST_F(BitmapBuiltins, LoadBitmapUnscramblesWithTheScenarioKey) {
    CScenarioData scenario;
    scenario.scenarioKey = CString("TESTGAME01");
    // The scenario is a local, so this pointer is good only until the test returns; TearDown
    // clears it.
    g_scenarioData = &scenario;
    CBitmap picture, scrambled;
    Paint(picture, 9, 7, 15);
    Paint(scrambled, 9, 7, 15);
    kestu::pack::ScramblePicture(scrambled, "TESTGAME01");
    // If scrambling left the pixels alone, the loads with and without unscrambling could not be
    // told apart.
    ASSERT_NE(Pixels(scrambled), Pixels(picture));
    WriteBmp(project_ / "DATA" / "s.bmp", scrambled);

    Int(0).Str("s.bmp").Int(1).Call("LoadBitmap");
    EXPECT_EQ(IntResult(), 1);
    EXPECT_EQ(Pixels(g_scriptBitmaps[0]), Pixels(picture));
    // With 0 as the last argument the file's pixels are taken as they are, so the same file comes
    // back still scrambled.
    Int(0).Str("s.bmp").Int(0).Call("LoadBitmap");
    EXPECT_EQ(Pixels(g_scriptBitmaps[0]), Pixels(scrambled));
}

// ---- The kept screen ---------------------------------------------------------------------

TEST_F(BitmapBuiltins, BackupAndRestoreKeepTheScreenInBufferTwo) {
    Paint(*g_screen, 640, 480, 16);
    const std::vector<uint32_t> kept = Pixels(*g_screen);
    Call("BackupScreen");
    EXPECT_EQ(Pixels(g_screenBuffers[2]), kept);
    // Covers the whole screen, so the picture that returns can only come from the kept copy.
    g_screen->FillRect(0, 0, 640, 480, 0x00FF00);
    Call("RestoreScreen");
    EXPECT_EQ(Pixels(*g_screen), kept);
}

TEST_F(BitmapBuiltins, TransitAnimPlaysFromTheKeptPictureToTheScreen) {
    // Must be at least the 4 presents of the longest cross-fade tested, since its first frame is
    // looked up after the last one was shown.
    host_.SetKeptFrames(8);
    struct Row {
        int kind, frames;
        // The exact count expected, or -1 where only the lower bound of 2 is checked because the
        // kind picks its own way of playing.
        int presents;
    };
    // A cross-fade of 4 frames; fewer than 2 frames play 2; kinds outside 0-12 take one of
    // the thirteen (at least 2 presents, ending on the new picture).
    const Row rows[] = {{2, 4, 4}, {2, 0, 2}, {2, -9, 2}, {99, 2, -1}, {-1, 3, -1}};
    for (const Row& r : rows) {
        // The order matters: the old picture is drawn and kept first, and only then does the new
        // one go on the screen, which is where TransitAnim takes its end picture from.
        g_screen->FillRect(0, 0, 640, 480, 0xFF0000);
        Call("BackupScreen");
        Paint(*g_screen, 640, 480, 17);
        const std::vector<uint32_t> fresh = Pixels(*g_screen);
        // The host's count runs on from row to row, so each row measures the difference.
        const int first = host_.PresentCount();
        Int(r.kind).Int(r.frames).Call("TransitAnim");
        const int presents = host_.PresentCount() - first;
        if (r.presents > 0) {
            EXPECT_EQ(presents, r.presents) << r.kind << " " << r.frames;
        } else {
            EXPECT_GE(presents, 2) << r.kind;
        }
        EXPECT_EQ(Pixels(*g_screen), fresh) << r.kind;
        // Kept frames are numbered by present, from 1.
        const std::vector<uint32_t>* last = host_.KeptFrame(host_.PresentCount());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(*last, fresh) << r.kind;
        if (r.kind == 2 && r.presents == 4) {
            // The first frame of the cross-fade still shows mostly the old red.
            const std::vector<uint32_t>* firstFrame = host_.KeptFrame(first + 1);
            ASSERT_NE(firstFrame, nullptr);
            EXPECT_NE(*firstFrame, fresh);
            // The shift alone gives the red part because the top byte is zero. The old red is 0xFF
            // and the new picture's first pixel, Pattern(0, 0, 17) = 0x4989C8, has 0x49, so a
            // value above 0x80 cannot come from a frame that already shows the new picture.
            EXPECT_GT((*firstFrame)[0] >> 16, 0x80u);
        }
    }
}

}  // namespace
