// Golden pictures of the renderer: each fixture in the four view directions (columns) and its
// passes (rows), cut from the middle of the screen into one 24-bit BMP under tests/golden/world.
// A mismatch writes the picture made and a diff beside the build; KESTU_UPDATE_GOLDENS=1
// rewrites the goldens instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/BitmapFile.h"
#include "tests/world/Fixtures.h"
#include "tests/world/WorldHarness.h"
#include "world/map/MapRender.h"

namespace {

namespace fs = std::filesystem;
using namespace worldtest;

// The part of the screen a fixture's tile shows.
struct Tile {
    int x, y, w, h;
};

bool Updating() {
    const char* update = std::getenv("KESTU_UPDATE_GOLDENS");
    return update != nullptr && std::string(update) == "1";
}

void WriteBmp(const fs::path& file, const CBitmap& picture) {
    const std::vector<uint8_t> bytes = EncodeBitmapFile(picture);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Compares `made` with the golden of that name, pixel for pixel in 24 bits.
void ExpectGolden(const std::string& name, const CBitmap& made) {
    const fs::path golden = fs::path(KESTU_GOLDEN_DIR) / (name + ".bmp");
    if (Updating()) {
        WriteBmp(golden, made);
        return;
    }
    std::ifstream in(golden, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    CBitmap expected;
    ASSERT_TRUE(!bytes.empty() && expected.LoadFromMemory(bytes.data(), bytes.size()))
        << golden << " is missing or unreadable (KESTU_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(expected.width, made.width) << name;
    ASSERT_EQ(expected.height, made.height) << name;
    CBitmap diff(made.width, made.height);
    int wrong = 0;
    for (int i = 0; i < made.width * made.height; ++i) {
        const uint32_t want = expected.pixels[i] & 0x00FFFFFF;
        const uint32_t got = made.pixels[i] & 0x00FFFFFF;
        // The diff: red where the pictures differ, the golden dimmed elsewhere.
        diff.pixels[i] = want == got ? (want >> 2) & 0x003F3F3F : 0xFF0000;
        wrong += want != got;
    }
    if (wrong == 0) return;
    const fs::path out(KESTU_GOLDEN_OUT);
    WriteBmp(out / (name + ".actual.bmp"), made);
    WriteBmp(out / (name + ".diff.bmp"), diff);
    ADD_FAILURE() << name << ": " << wrong << " pixels differ from " << golden << "; see "
                  << out / (name + ".actual.bmp") << " and " << out / (name + ".diff.bmp");
}

class Golden : public ::testing::Test {
protected:
    WorldHarness h;

    // The fixture in directions 0-3 (columns) for each pass (rows), cut to the tile.
    void Check(const std::string& name, const Fixture& f, const std::vector<Pass>& passes,
               const Tile& tile) {
        CBitmap sheet(tile.w * 4, tile.h * int(passes.size()));
        for (size_t row = 0; row < passes.size(); ++row) {
            for (int d = 0; d < 4; ++d) {
                RenderFixture(f, d, passes[row]);
                for (int y = 0; y < tile.h; ++y)
                    for (int x = 0; x < tile.w; ++x)
                        sheet.pixels[(int(row) * tile.h + y) * sheet.width + d * tile.w + x] =
                            h.screen.pixels[(tile.y + y) * h.screen.width + tile.x + x];
            }
        }
        ExpectGolden(name, sheet);
    }
};

TEST_F(Golden, Terraces) {
    Check("terraces", TerracesFixture(h), {Pass{}}, {256, 186, 128, 110});
}

TEST_F(Golden, Room) {
    Check("room", RoomFixture(h), {Pass{}}, {216, 156, 208, 150});
}

TEST_F(Golden, EffectsInEachLightMode) {
    Pass plain{0, 0x303030};
    Pass dark{1, 0x303030};
    Pass light{2, 0x303030};
    Check("effects", EffectsFixture(h), {plain, dark, light}, {256, 186, 128, 100});
}

TEST_F(Golden, RangeHighlights) {
    // The back colour is all ones, which the area pass fills all the same.
    const Pass cone{0, kNoBackColor, 90, 3, 1};
    const Pass ring{0, kNoBackColor, 360, 2, 2};
    const Pass line{0, kNoBackColor, 0, 4, 1};
    Check("range", RangeFixture(h), {cone, ring, line}, {216, 176, 208, 120});
}

}  // namespace
