// The trails by what they draw: the wait of the delay, how long a fading trail lasts, the ribbon
// behind a moving head, the homing (and a homing with no direction to turn to), and the three
// stamps with a blend mode out of range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "platform/host/Host.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tests/world/WorldHarness.h"
#include "world/view/MapRender.h"
#include "world/view/Particles.h"
#include "world/view/Trails.h"
#include "world/view/View.h"

namespace {

using namespace worldtest;

// With the render origin at (300, 200) in view direction 0, world (x, y, z) projects to
// ((x - y) x 20 + 300, (x + y + 1 - z) x 10 + 200); (1.5, 0.5, 0) is (320, 230).
constexpr int kOriginX = 300, kOriginY = 200;
constexpr float kX = 1.5f, kY = 0.5f;
constexpr int kSpotX = 320, kSpotY = 230;
constexpr uint32_t kColour = 0x80C0FF;

int SpotX(float x, float y) {
    return int(std::lround((x - y) * 20 + kOriginX));
}
int SpotY(float x, float y, float z) {
    return int(std::lround((x + y + 1 - z) * 10 + kOriginY));
}

class Trails : public ::testing::Test {
protected:
    void SetUp() override {
        MakeShadeSprites();
        g_renderOriginX = kOriginX;
        g_renderOriginY = kOriginY;
        g_renderDir = 0;
        g_trailBlendMode = 0;
        Fill(0);
    }
    void TearDown() override {
        delete g_trails;  // the record deletes the list behind it
        g_trails = nullptr;
        g_trailBlendMode = 0;
    }

    static void Fill(uint32_t colour) { g_screen->FillRect(0, 0, 640, 480, colour); }
    static uint32_t Pixel(int x, int y) { return g_screen->pixels[size_t(y) * 640 + x]; }
    static bool AllBlack() {
        return std::all_of(g_screen->pixels, g_screen->pixels + 640 * 480,
                           [](uint32_t p) { return p == 0; });
    }
    static int Brightness(uint32_t p) {
        return int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255);
    }
    // A still trail of one point (its head) at the spot: wide enough to cover the probes.
    static CTrailEffect* Still(int32_t delay, float fade, float fadeDecay) {
        auto* t = new CTrailEffect(kColour, 1, delay);
        t->Start(kX, kY, 0);
        t->drag = 1.0f;
        t->width = 10;
        t->fade = fade;
        t->fadeDecay = fadeDecay;
        return t;
    }
    // One frame of a casting's trail loop: the saved picture back, then the trails.
    static bool Frame(uint32_t background = 0) {
        Fill(background);
        return UpdateTrails();
    }

    kestu::HeadlessHost host_;
    kestu::ScopedHost scoped_{host_};
    WorldHarness world_;
};

TEST_F(Trails, ADelayedTrailDrawsNothingUntilItsDelayIsOverThenStartsAtItsStartPoint) {
    CTrailEffect* t = Still(5, 1.0f, 0.1f);
    t->vx = 0.5f;
    for (int frame = 1; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(Frame());
        EXPECT_TRUE(AllBlack());
        EXPECT_EQ(t->x[0], kX);  // nor does it move
    }
    EXPECT_EQ(t->delay, 0);
    EXPECT_TRUE(Frame());
    EXPECT_NE(Pixel(kSpotX, kSpotY), 0u);  // drawn at its start point, then moved on
    EXPECT_EQ(t->x[0], kX + 0.5f);
}

TEST_F(Trails, AFadingTrailIsDrawnOnceAnUpdateUntilItsFadeIsSpent) {
    struct Case {
        float fade, fadeDecay, width, widthDecay;
        int updates;  // drawn in each, deleted in the last
    };
    const Case cases[] = {
        {1.0f, 0.25f, 10, 0, 4},    // fade 1.0, 0.75, 0.5, 0.25, then 0
        {1.0f, 0.1f, 10, 2.5f, 4},  // the width runs out first
        {1.0f, 0.5f, 30, 0.05f, 2},
        {1.0f, 0, 10, -1, 0},  // a growing width and no fade decay: never spent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updates);
        CTrailEffect* t = Still(0, c.fade, c.fadeDecay);
        t->width = c.width;
        t->widthDecay = c.widthDecay;
        int last = 1 << 30;
        int gone = 0;
        for (int frame = 1; frame <= 20 && gone == 0; ++frame) {
            const bool left = Frame();
            const int now = Brightness(Pixel(kSpotX, kSpotY));
            EXPECT_GT(now, 0) << frame;
            if (c.fadeDecay > 0) {
                EXPECT_LT(now, last) << frame;  // fainter each update
            }
            last = now;
            if (!left) gone = frame;
        }
        EXPECT_EQ(gone, c.updates);
        if (gone != 0) {
            EXPECT_EQ(g_trails, nullptr);
            EXPECT_FALSE(Frame());
            EXPECT_TRUE(AllBlack());
        }
        delete g_trails;
        g_trails = nullptr;
    }
}

TEST_F(Trails, TheRibbonFollowsTheHeadAndIsThickestNearIt) {
    // A head moving 0.25 along x with 5 points leaves its last 4 positions as a ribbon.
    auto* t = new CTrailEffect(kColour, 5, 0);
    t->Start(kX, kY, 0);
    t->vx = 0.25f;
    t->drag = 1.0f;
    t->width = 12;
    t->fade = 1.0f;
    for (int frame = 0; frame < 8; ++frame) Frame();
    // The head was drawn at x = 1.5 + 7 x 0.25; the ribbon reaches back to 1.5 + 3 x 0.25.
    const float head = kX + 7 * 0.25f;
    const float tail = kX + 3 * 0.25f;
    for (float x = tail; x <= head; x += 0.125f) {
        SCOPED_TRACE(x);
        EXPECT_NE(Pixel(SpotX(x, kY), SpotY(x, kY, 0)), 0u);
    }
    EXPECT_EQ(Pixel(SpotX(tail - 1.0f, kY), SpotY(tail - 1.0f, kY, 0)), 0u);
    // Thicker towards the head: the ribbon reaches further off its line there.
    auto reach = [&](float x) {
        int n = 0;
        while (n < 40 && Pixel(SpotX(x, kY), SpotY(x, kY, 0) - n) != 0) ++n;
        return n;
    };
    EXPECT_GT(reach(head - 0.25f), reach(tail + 0.125f));

    // A single point draws its head only.
    delete g_trails;
    g_trails = nullptr;
    CTrailEffect* dot = Still(0, 1.0f, 0);
    dot->vx = 0.25f;
    for (int frame = 0; frame < 8; ++frame) Frame();
    EXPECT_NE(Pixel(SpotX(head, kY), SpotY(head, kY, 0)), 0u);
    EXPECT_EQ(Pixel(SpotX(head - 1.0f, kY), SpotY(head - 1.0f, kY, 0)), 0u);
}

TEST_F(Trails, HomingFullyTurnsStraightAtTheTargetWithoutHomingItFliesStraightOn) {
    // The head starts at (0, 0, 0) flying along x at 0.5; the target is (0, 6, 0).
    auto shoot = [](float homing) {
        auto* t = new CTrailEffect(kColour, 1, 0);
        t->Start(0, 0, 0);
        t->vx = 0.5f;
        t->drag = 1.0f;
        t->width = 6;
        t->fade = 1.0f;
        t->homing = homing;
        t->tx = 0;
        t->ty = 6;
        t->tz = 0;
        return t;
    };
    CTrailEffect* t = shoot(1.0f);
    Frame();
    // After its first step (0.5, 0, 0) it heads straight at the target, at the same speed.
    const float dx = 0 - 0.5f, dy = 6;
    const float d = std::sqrt(dx * dx + dy * dy);
    EXPECT_NEAR(t->vx, 0.5f * dx / d, 1e-6);
    EXPECT_NEAR(t->vy, 0.5f * dy / d, 1e-6);
    EXPECT_NEAR(std::hypot(t->vx, t->vy), 0.5f, 1e-6);
    for (int k = 1; k <= 6; ++k) {
        Frame();
        const float x = 0.5f + k * 0.5f * dx / d, y = k * 0.5f * dy / d;
        EXPECT_NEAR(t->x[0], x, 1e-5) << k;
        EXPECT_NEAR(t->y[0], y, 1e-5) << k;
        EXPECT_NEAR(t->z[0], 0, 1e-6) << k;
        // The stamp of this frame is where the head was before its step.
        const float px = 0.5f + (k - 1) * 0.5f * dx / d, py = (k - 1) * 0.5f * dy / d;
        EXPECT_NE(Pixel(SpotX(px, py), SpotY(px, py, 0)), 0u) << k;
    }
    delete g_trails;
    g_trails = nullptr;

    t = shoot(0);
    for (int k = 1; k <= 7; ++k) {
        Frame();
        EXPECT_EQ(t->x[0], k * 0.5f);
        EXPECT_EQ(t->y[0], 0.0f);
        EXPECT_EQ(t->vx, 0.5f);
        EXPECT_EQ(t->vy, 0.0f);
        const float px = (k - 1) * 0.5f;
        EXPECT_NE(Pixel(SpotX(px, 0), SpotY(px, 0, 0)), 0u) << k;
    }
}

TEST_F(Trails, HomingWithNoDirectionToTurnToKeepsItsVelocity) {
    struct Case {
        const char* label;
        float sx, vx, vy;  // start x, velocity
        float tx;          // target x (y and z 0)
        float homing;
    };
    const Case cases[] = {
        {"speed 0", 0, 0, 0, 5, 1.0f},
        {"the head steps onto the target", 0, 0.5f, 0, 0.5f, 1.0f},
        {"half homing straight back cancels out", 0, 0.5f, 0, -5, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* t = new CTrailEffect(kColour, 3, 0);
        t->Start(c.sx, 0, 0);
        t->vx = c.vx;
        t->vy = c.vy;
        t->drag = 1.0f;
        t->width = 6;
        t->fade = 1.0f;
        t->homing = c.homing;
        t->tx = c.tx;
        Frame();
        EXPECT_EQ(t->vx, c.vx);
        EXPECT_EQ(t->vy, c.vy);
        EXPECT_EQ(t->vz, 0.0f);
        EXPECT_EQ(t->x[2], c.sx + c.vx);
        for (int frame = 0; frame < 3; ++frame) Frame();
        for (float v : {t->x[2], t->y[2], t->z[2], t->vx, t->vy, t->vz})
            EXPECT_TRUE(std::isfinite(v));
        delete g_trails;
        g_trails = nullptr;
    }
}

TEST_F(Trails, AdditiveTrailsBrightenWhereTheyOverlapSubtractiveOnesDarken) {
    constexpr uint32_t kGrey = 0x606060;
    auto stamp = [&](int32_t mode, int count) {
        g_trailBlendMode = mode;
        for (int i = 0; i < count; ++i) {
            CTrailEffect* t = Still(0, 0.5f, 0.1f);
            t->colour = 0x404040;
        }
        Frame(kGrey);
        const int b = Brightness(Pixel(kSpotX, kSpotY));
        delete g_trails;
        g_trails = nullptr;
        return b;
    };
    const int grey = Brightness(kGrey);
    EXPECT_GT(stamp(1, 1), grey);
    EXPECT_GT(stamp(1, 2), stamp(1, 1));
    EXPECT_LT(stamp(2, 1), grey);
    EXPECT_LT(stamp(2, 2), stamp(2, 1));
    // Alpha stamping blends towards the colour: darker than this grey, and nearer the colour.
    EXPECT_LT(stamp(0, 1), grey);
    EXPECT_LT(stamp(0, 2), stamp(0, 1));
    EXPECT_GE(stamp(0, 2), Brightness(0x404040));

    // A mode outside 0-2 stamps as 0, picture for picture.
    auto picture = [&](int32_t mode) {
        g_trailBlendMode = mode;
        auto* t = new CTrailEffect(kColour, 4, 0);
        t->Start(kX, kY, 0);
        t->vx = 0.3f;
        t->vz = 0.4f;
        t->gravity = 0.1f;
        t->drag = 1.0f;
        t->width = 14;
        t->fade = 0.8f;
        t->fadeDecay = 0.05f;
        std::vector<uint32_t> frames;
        for (int frame = 0; frame < 6; ++frame) {
            Frame(kGrey);
            frames.insert(frames.end(), g_screen->pixels, g_screen->pixels + 640 * 480);
        }
        delete g_trails;
        g_trails = nullptr;
        return frames;
    };
    const std::vector<uint32_t> alpha = picture(0);
    for (int32_t mode : {-1, 3, 99, -2147483647 - 1}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(picture(mode) == alpha);
    }
    EXPECT_FALSE(picture(1) == alpha);
}

TEST_F(Trails, EveryTrailIsUpdatedOnceAFrameWhateverGoesAroundIt) {
    // Newest first; the ones that die in a frame leave the others in order.
    std::vector<CTrailEffect*> made;
    for (int i = 0; i < 6; ++i) made.push_back(Still(0, 1.0f, i % 2 == 0 ? 1.0f : 0.25f));
    EXPECT_TRUE(Frame());
    std::vector<CTrailEffect*> left;
    for (CTrailEffect* t = g_trails; t != nullptr; t = t->Next()) left.push_back(t);
    EXPECT_EQ(left, (std::vector<CTrailEffect*>{made[5], made[3], made[1]}));
    for (CTrailEffect* t : left) EXPECT_EQ(t->fade, 0.75f);
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame());
    EXPECT_FALSE(UpdateTrails());
}

}  // namespace
