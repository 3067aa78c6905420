// The main menu's map page on the play harness: the map's picture from the project's data
// folder with the ring around its marker, pixel for pixel; then the map's name. A project
// without a data folder, a missing name and a name outside the project: no picture, the name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/PathResolver.h"
#include "platform/Trace.h"
#include "tests/world/MenuFixture.h"
#include "tools/pack/PictureScrambler.h"
#include "tools/pack/TempFolder.h"
#include "world/menus/MapPage.h"
#include "world/model/Map.h"

namespace {

using namespace worldtest;

constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kMarker = 0x20A0F0;
constexpr uint32_t kBack = 0x123456;   // the screen under the windows
constexpr int kW = 40, kH = 30;        // the picture
constexpr int32_t kMx = 20, kMy = 15;  // its marker
const char* const kScrambleKey = "map key";

uint32_t PicturePixel(int x, int y) {
    if ((x + y) % 11 == 0) return kKey;
    return uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | 0x40;
}

// The ring's colour of one pixel, worked out from the ring's rule.
uint32_t Ringed(uint32_t pixel, int x, int y) {
    const double dx = std::abs(x - kMx), dy = std::abs(y - kMy);
    const double r = std::sqrt(dx * dx + dy * dy) - 10;
    const double k = 8 / (3 * std::abs(dx - dy) + 1) + 0.5;
    if (k * k - r * r <= 0) return pixel;
    const double a = std::sqrt(k * k - r * r) / k;
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double c = (pixel >> shift) & 0xFF, m = (kMarker >> shift) & 0xFF;
        out |= uint32_t(c * (1 - a) + m * a) << shift;
    }
    return out;
}

class MapPageTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        CScenarioData& root = h.Scenario();
        root.scenarioKey.Assign(kScrambleKey);
        root.systemColors[0] = kKey;
        root.systemColors[14] = kMarker;
        CMap& map = *g_currentMap;
        map.name.Assign("Town");
        map.markerX.value = kMx;
        map.markerY.value = kMy;
        project_ = temp_.Path() / "game";
        std::filesystem::create_directories(project_ / "DATA");
        // The picture, scrambled as the project writer stores pictures; and one outside.
        CBitmap picture(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) picture.pixels[y * kW + x] = PicturePixel(x, y);
        kestu::pack::ScramblePicture(picture, kScrambleKey);
        GetPathResolver().SetProjectFolder(temp_.Path().string() + "/");
        EXPECT_TRUE(picture.SaveFile("outside.bmp"));
        GetPathResolver().SetProjectFolder(project_.string() + "/");
        ASSERT_TRUE(GetPathResolver().ChangeDirectory("DATA"));
        ASSERT_TRUE(picture.SaveFile("Map.bmp"));
        GetPathResolver().EnterProjectFolder();
        std::fill(g_screen->pixels, g_screen->pixels + 640 * 480, kBack);
        // The screen as the name's window waits: the picture's window stands on it then.
        SetTraceSink([this](const std::string& line) {
            trace_.push_back(line);
            if (line.rfind("window message", 0) == 0) shown_ = ScreenPixels();
            h.host.NoteTraceLine(line);
        });
    }
    void TearDown() override {
        GetPathResolver().SetProjectFolder("./");
        MenuTest::TearDown();
    }
    // The shown pixel of the picture's (x, y): the window's content begins two cells in from
    // the page's corner (the main menu's at 0, 0).
    uint32_t Shown(int x, int y) const { return shown_[size_t(32 + y) * 640 + 32 + x]; }

    kestu::pack::TempFolder temp_;
    std::filesystem::path project_;
    std::vector<uint32_t> shown_;
};

TEST_F(MapPageTest, TheRingAroundTheMarkerPixelForPixelThenTheName) {
    g_currentMap->picture.Assign("map.BMP");  // names match without case
    Schedule(Dismiss());
    ShowMapPage(0, 0);
    ASSERT_EQ(shown_.size(), size_t(640 * 480));
    int ringed = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const uint32_t pixel = PicturePixel(x, y);
            const uint32_t want = pixel == kKey ? kBack : Ringed(pixel, x, y);
            ASSERT_EQ(Shown(x, y), want) << x << "," << y;
            ringed += pixel != kKey && want != pixel;
        }
    }
    EXPECT_GT(ringed, 100);
    // On the ring's line straight out from the marker the colour is the marker's; the marker's
    // own pixel and the picture's far corner stay; right of the picture the window is empty.
    EXPECT_EQ(Shown(kMx + 10, kMy), kMarker);
    EXPECT_EQ(Shown(kMx, kMy + 10), kMarker);
    EXPECT_EQ(Shown(kMx, kMy), PicturePixel(kMx, kMy));
    EXPECT_EQ(Shown(kW - 1, kH - 1), PicturePixel(kW - 1, kH - 1));
    EXPECT_EQ(Shown(kW, 0), kBack);
    EXPECT_TRUE(HasLine("push #FFFFFF \"Town\""));
    EXPECT_EQ(CountPrefix("window message \"Town\""), 1);
    // Both windows are gone.
    EXPECT_EQ(ScreenPixels(), std::vector<uint32_t>(640 * 480, kBack));
}

TEST_F(MapPageTest, NoPictureWithoutTheDataFolderOrForAMissingOrRefusedName) {
    struct Case {
        const char* name;
        bool removeData;
    };
    const std::string absolute = (project_ / "DATA" / "Map.bmp").string();
    for (const Case& c :
         {Case{"Map.bmp", true}, Case{"none.bmp", false}, Case{"../../outside.bmp", false},
          Case{absolute.c_str(), false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        if (c.removeData) std::filesystem::rename(project_ / "DATA", project_ / "Elsewhere");
        g_currentMap->picture.Assign(c.name);
        trace_.clear();
        shown_.clear();
        Schedule(Dismiss());
        ShowMapPage(0, 0);
        ASSERT_EQ(shown_.size(), size_t(640 * 480));
        for (int y = 0; y < 256; y += 5)
            for (int x = 0; x < 256; x += 5) ASSERT_EQ(Shown(x, y), kBack) << x << "," << y;
        EXPECT_EQ(CountPrefix("window message \"Town\""), 1);
        if (c.removeData) std::filesystem::rename(project_ / "Elsewhere", project_ / "DATA");
    }
}

TEST_F(MapPageTest, TheMainMenusMapRowOpensThePage) {
    g_currentMap->picture.Assign("Map.bmp");
    Schedule(Pick("hero", 7) + Dismiss() + Pick("hero", 0, true));
    OpenMainMenu(0, 0);
    EXPECT_EQ(CountPrefix("window message \"Town\""), 1);
    EXPECT_EQ(g_mainMenuCursor, 7);
    ASSERT_EQ(shown_.size(), size_t(640 * 480));
    EXPECT_EQ(Shown(kMx + 10, kMy), kMarker);
}

}  // namespace
