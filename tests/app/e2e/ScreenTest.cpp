// What the screen shows, through the headless player: the frame rate in the corner of the map
// frames while the setting is on, and windows drawn again that leave no ghost of what they
// showed before.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/host/Font.h"
#include "platform/host/TextCodec.h"
#include "tests/app/e2e/WorldRun.h"
#include "tests/platform/host/FontSupport.h"

namespace {

using e2e::WorldRun;

// The run's shadow and FPS colours, and the corner the rate's text stands in.
constexpr uint32_t kShadow = 0x203040;
constexpr uint32_t kFps = 0xF0D0B0;
constexpr int kCornerWidth = 120;
constexpr int kCornerHeight = 24;

std::vector<uint32_t> Corner(const apptest::PngPicture& picture) {
    std::vector<uint32_t> corner;
    for (int y = 0; y < kCornerHeight; ++y)
        for (int x = 0; x < kCornerWidth; ++x) corner.push_back(picture.At(x, y));
    return corner;
}

// The frame rate is drawn in every map frame while the setting is on, with the project's system
// font and the scenario's colours: "FPS: 30.0" in the shadow colour at (1, 1), then in the FPS
// colour at (0, 0). Switched off in the option menu, the corner shows the map alone; the
// ShowFPS built-in draws the text whatever the setting.
TEST_F(WorldRun, TheFrameRateShowsInTheMapFramesWhileTheSettingIsOn) {
    kestu::FontRequest request;
    request.face = kestu::Cp932Literal("ＭＳ ゴシック");
    request.height = 16;
    request.weight = 400;
    const auto font = kestu::CreateFreeTypeFont(request);
    KESTU_REQUIRE(font->HasGlyphs(), "fonts-ipafont-gothic");
    Load("fps");
    Write();
    const apptest::fs::path shots = temp_.Path() / "shots";
    apptest::fs::create_directories(shots);
    const e2e::RunResult r = Play("schedule.txt", true, {"--shots", shots.string()});
    ASSERT_EQ(r.status, 0) << Story(r);
    const apptest::PngPicture on = apptest::ReadPng(shots / "on.png");
    const apptest::PngPicture off = apptest::ReadPng(shots / "off.png");
    const apptest::PngPicture builtin = apptest::ReadPng(shots / "builtin.png");
    ASSERT_EQ(on.width, 640);
    ASSERT_EQ(off.width, 640);
    ASSERT_EQ(builtin.width, 640);
    // Off: the corner holds the map's back and nothing else.
    const std::vector<uint32_t> bare = Corner(off);
    EXPECT_EQ(bare, std::vector<uint32_t>(bare.size(), bare.front()));
    // On, and by the built-in: the text over it.
    CBitmap expected(kCornerWidth, kCornerHeight);
    std::copy(bare.begin(), bare.end(), expected.pixels);
    expected.DrawText(1, 1, "FPS: 30.0", *font, kShadow, 256);
    expected.DrawText(0, 0, "FPS: 30.0", *font, kFps, 256);
    const std::vector<uint32_t> text(expected.pixels,
                                     expected.pixels + kCornerWidth * kCornerHeight);
    ASSERT_NE(text, bare);
    EXPECT_EQ(Corner(on), text);
    EXPECT_EQ(Corner(builtin), text);
}

// Windows drawn again after a change leave no trace of what they showed before: each window
// below, looked at right after the change, is the picture the same window makes when it is
// opened afresh on the same state. The chest after its money was taken (no "50" left under the
// "0"), the shop's sell list and money after a sale, and the main menu after each of its pages
// and back (nothing of the page, the menu's rows not doubled and its back not darkened).
TEST_F(WorldRun, WindowsDrawnAgainShowWhatAFreshOneShows) {
    Load("menus");
    Write();
    const apptest::fs::path shots = temp_.Path() / "shots";
    apptest::fs::create_directories(shots);
    const e2e::RunResult r = Play("schedule.txt", true, {"--shots", shots.string()});
    ASSERT_EQ(r.status, 0) << Story(r);
    EXPECT_GE(apptest::Find(r.TraceLines(), "flow CShutDownHandler"), 0);  // the system page's quit
    for (const char* window : {"chest", "sell", "item", "magic", "equipment", "skill", "status",
                               "hotkey", "party", "map", "system"}) {
        SCOPED_TRACE(window);
        const apptest::PngPicture after =
            apptest::ReadPng(shots / (std::string(window) + "-after.png"));
        const apptest::PngPicture fresh =
            apptest::ReadPng(shots / (std::string(window) + "-fresh.png"));
        ASSERT_EQ(after.width, 640);
        EXPECT_EQ(after.pixels, fresh.pixels);
    }
}

}  // namespace
