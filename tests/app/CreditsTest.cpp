// The opening credits: tile cutting, the stamp schedule and the picture they leave.
#include <gtest/gtest.h>

#include "app/OpeningCredits.h"
#include "platform/Bitmap.h"
#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "platform/ScreenBuffers.h"
#include "platform/host/headless/HeadlessHost.h"

namespace {

// A strip whose every pixel names its own place: 0x00XXXYYY + 1 never repeats and is never black.
void NumberedStrip(CBitmap& strip, int width, int height) {
    strip.Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) strip.pixels[y * width + x] = (x << 12 | y) + 1;
}
uint32_t At(int x, int y) {
    return (x << 12 | y) + 1;
}

TEST(CreditTiles, FloorTilesLieOnTheGrid) {
    CBitmap strip;
    NumberedStrip(strip, 400, 40);
    CBitmap tile;
    MakeFloorTile(strip, 3, tile);
    ASSERT_EQ(tile.width, 60);
    ASSERT_EQ(tile.height, 30);
    EXPECT_EQ(tile.colorKey, 0u);
    struct Case {
        int x, y;
        uint32_t want;  // 0: no strip pixel maps there
    };
    const Case cases[] = {
        {40, 0, At(60, 0)},  // the strip's corner at the tile's top
        {39, 0, At(60, 0)},  // u = -1/2 and v = 1/2 both truncate to 0
        {41, 0, At(60, 0)},  // v = -1/2 truncates to 0, not -1
        {20, 10, At(60, 20)}, {1, 20, At(60, 39)}, {0, 20, 0},  // v = 40: below the strip
        {59, 29, 0},                                            // u = 38: the next tile's columns
        {58, 10, At(79, 1)},  // u = 19, the tile's last strip column
        {37, 0, 0},           // u = -3/2 = -1: no strip column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(tile.pixels[c.y * 60 + c.x], c.want);
    }
}

TEST(CreditTiles, WallTilesStandUpright) {
    CBitmap strip;
    NumberedStrip(strip, 320, 80);
    CBitmap tile;
    MakeWallTile(strip, 2, 100, tile);
    ASSERT_EQ(tile.width, 40);
    ASSERT_EQ(tile.height, 100);
    struct Case {
        int x, y;
        uint32_t want;
    };
    const Case cases[] = {
        {0, 0, At(80, 0)},    {39, 0, 0},  // the baseline rises: column 39 starts 19 rows down
        {39, 19, At(119, 0)}, {10, 84, At(90, 79)},
        {10, 85, 0},          {3, 1, At(83, 0)},  // x/2 truncates: 3/2 = 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(tile.pixels[c.y * 40 + c.x], c.want);
    }
}

TEST(CreditSchedule, StampsPerFrame) {
    int total = 0;
    for (int t = 0; t < kCreditFrames; ++t) total += static_cast<int>(CreditStampsAt(t).size());
    EXPECT_EQ(total, 20 * 5 + 8 * 10 + 12 * 5 + 10 * 5);  // every tile brightens to the end
    EXPECT_TRUE(CreditStampsAt(72).empty());

    ASSERT_EQ(CreditStampsAt(0).size(), 1u);
    const CreditStamp s0 = CreditStampsAt(0)[0];
    EXPECT_EQ(s0.x, 120);
    EXPECT_EQ(s0.y, 64);
    EXPECT_EQ(s0.weight, 51);
    const auto t4 = CreditStampsAt(4);
    ASSERT_EQ(t4.size(), 5u);
    EXPECT_EQ(t4[0].y, 60);
    EXPECT_EQ(t4[0].weight, 256);
    EXPECT_EQ(t4[4].weight, 51);
    // Frame 20: strip 1 tiles 16-19, then strip 2 tile 0 at its first step.
    const auto t20 = CreditStampsAt(20);
    ASSERT_EQ(t20.size(), 5u);
    EXPECT_EQ(t20[4].strip, 1);
    EXPECT_EQ(t20[4].x, 164);
    EXPECT_EQ(t20[4].y, 96);  // 100 - (9 - 0) / 2
    EXPECT_EQ(t20[4].weight, 25);
    // Frame 52: strip 4 tile 2 at k = 0; its y drops half a step per frame, truncated.
    bool seen = false;
    for (const CreditStamp& s : CreditStampsAt(52)) {
        if (s.strip == 3 && s.tile == 2) {
            seen = true;
            EXPECT_EQ(s.x, 164);
            EXPECT_EQ(s.y, 218);
            EXPECT_EQ(s.weight, 51);
        }
    }
    EXPECT_TRUE(seen);
}

TEST(CreditPicture, GridSurvivesBetweenTheLetters) {
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped(host);
    CBitmap screen(640, 480);
    screen.FillRect(0, 0, 640, 480, 0);
    g_screen = &screen;
    CreateScreenBuffers();
    SetFrameRate(30);
    ShowOpeningCredits();
    g_screen = nullptr;
    // The grid's corner line at the top left lies outside every tile.
    EXPECT_EQ(screen.pixels[20 * 640 + 0], kCreditGridColor);
    int grid = 0, saturated = 0;
    for (int i = 0; i < 640 * 480; ++i) {
        grid += screen.pixels[i] == kCreditGridColor;
        saturated += (screen.pixels[i] >> 16) == 0xff;
    }
    EXPECT_GT(grid, 10000);
    EXPECT_GT(saturated, 200);  // stamps add up beyond their strip's colours
}

}  // namespace
