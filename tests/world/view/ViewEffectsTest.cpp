// The view and screen effects on the headless host: the frames each one shows and what they
// show, the ramp of a magic view effect and the picture it keeps, the fade-out, and the compass
// and face windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "platform/host/Font.h"
#include "platform/host/Host.h"
#include "tests/platform/window/WindowFixture.h"
#include "tests/world/WorldHarness.h"
#include "world/view/MapRender.h"
#include "world/view/Particles.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"
#include "world/window/SystemResources.h"

namespace {

using namespace worldtest;
using kestu::HeadlessHost;

using Picture = std::vector<uint32_t>;

// The effect tests note the host's present count, run an effect, and look up the frames presented
// since then by number. Expected pictures come from rendering the same map straight to the screen
// at a known origin, with an optional darkening or lightening on top, and the two sides are
// compared by hash. Flat-coloured areas are checked pixel by pixel instead. The effects work
// through globals such as the screen, the buffers, the origin and the particle lists, so the
// fixture prepares them before a test and clears the particles, font and bitmaps after it, while
// loops inside a test put back what a case changed.
constexpr uint32_t kGrey = 0x808080;
// The compass pictures by direction, the faces by number.
constexpr uint32_t kCompassColours[4] = {0xC00000, 0x00C000, 0x0000C0, 0xC0C000};
// Face 1 is 0x101010 and face 10 is 0xA0A0A0. Face 8 comes out as 0x808080, the same as kGrey, so
// it cannot serve where a face must stand out from a screen painted grey.
uint32_t FaceColour(int face) {
    return 0x101010u * uint32_t(face);
}

class Effects : public kestu::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The longest run whose pictures are read back is the 15-frame fade, and its first frame
        // is read after the last was presented. Keeping fewer than 15 would lose that frame.
        host_.SetKeptFrames(16);
        host_.SetLimits(400, 4000, 600000);  // a loop that never ends fails the test
        world_ = std::make_unique<WorldHarness>();
        g_screen = &g_mainWindow->backBuffer;  // what the presents show
        kestu::FontRequest request;
        request.height = 16;
        g_systemFont = kestu::GetHost().CreateFont(request);
        MakeShadeSprites();
        // A field of ground with a terrace and a pool: every origin gives its own picture.
        CMap& map = world_->UseMap(new CMap(6, 6));
        // The value 1 + (x + y) % 3 changes along the diagonals: cell (0,0) gets 1, (1,0) gets 2,
        // (1,1) gets 3 and (2,1) gets 1 again.
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x)
                PutStack(map, x, y, NewSurface(*world_, x, y, 0, 1 + (x + y) % 3, kGround));
        pool_ = NewSurface(*world_, 2, 3, 0, 1, kWaterA);
        PutStack(map, 2, 3, pool_);
        g_renderDir = 0;
        g_backColor = 0x203040;
    }
    // The particle lists, the font and the two bitmaps are globals that outlive the fixture, so
    // they are emptied here before the world and then the base fixture go.
    void TearDown() override {
        ClearLineParticles();
        ClearSpriteParticles();
        ClearTextParticles();
        g_systemFont.reset();
        g_compassBitmap.Create(1, 1);
        g_faceBitmap.Create(1, 1);
        world_.reset();
        WindowFixture::TearDown();
    }

    // The map at an origin, with no motion, and a ramp after it.
    static Picture MapAt(int32_t x, int32_t y, void (*ramp)(CBitmap&) = nullptr) {
        g_currentMap->Render(x, y, g_renderDir, 0);
        if (ramp != nullptr) ramp(*g_screen);
        return Picture(g_screen->pixels, g_screen->pixels + 640 * 480);
    }
    static Picture Of(const CBitmap& b) { return Picture(b.pixels, b.pixels + 640 * 480); }
    // The hash of present i (0-based) of those since `before`.
    uint64_t Shown(int before, int i) const {
        // The host numbers presents from 1 and `before` is the count so far, so with before = 4
        // the first new frame (i = 0) is number 5. A missing frame fails the test but lets it run
        // on with hash 0.
        const HeadlessHost::Frame* frame = host_.FrameAt(before + i + 1);
        EXPECT_NE(frame, nullptr) << before + i + 1;
        return frame != nullptr ? frame->hash : 0;
    }
    const Picture& Kept(int before, int i) const {
        const Picture* frame = host_.KeptFrame(before + i + 1);
        EXPECT_NE(frame, nullptr);
        // Static, so that the reference returned for a missing frame still refers to a living
        // object after the call.
        static const Picture none;
        return frame != nullptr ? *frame : none;
    }
    // Uses the host's own pixel hash, which makes a picture built here comparable with a presented
    // frame. No size is passed, so the picture has to be a whole screen.
    static uint64_t Hash(const Picture& p) { return HeadlessHost::HashPixels(p.data()); }
    // The pixels of a rectangle of the screen, all of one colour?
    static bool AllOf(const Picture& p, int x, int y, int w, int h, uint32_t colour) {
        // The mask drops the top byte, so only the colour counts. The rectangle is not clipped and
        // must lie within 640 x 480.
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if ((p[size_t(j) * 640 + i] & 0xFFFFFF) != colour) return false;
        return true;
    }

    // Held by pointer because it has to be built after the base fixture's SetUp and destroyed
    // before its TearDown.
    std::unique_ptr<WorldHarness> world_;
    // Kept so that tests can watch the animation state of this one surface, its kind and
    // countdown.
    CMapSurface* pool_ = nullptr;
};

// ---- ScrollRenderCenter ---------------------------------------------------------------------

TEST_F(Effects, TheViewGlidesFrameByFrameToTheTarget) {
    struct Origin {
        int32_t x, y;
    };
    struct Case {
        const char* label;
        Origin from, to;
        int32_t frames;
        std::vector<Origin> shown;
    };
    // Equal origins give one frame whatever the count, while different origins with a count of 0
    // or less give none. The truncating row is -10/3 = -3 and 7/3 = 2, then -20/3 = -6 and 14/3 =
    // 4, and the last frame hits the target exactly. In the far row the distance does not fit in
    // 32 bits. Its middle is (INT_MIN + INT_MAX) / 2 = -1 / 2 = 0 on both axes, whereas adding
    // half the truncated distance to INT_MIN would give -1.
    const Case cases[] = {
        {"equal origins", {100, 50}, {100, 50}, 3, {{100, 50}}},
        {"equal origins, 0 frames", {100, 50}, {100, 50}, 0, {{100, 50}}},
        {"equal origins, -5 frames", {100, 50}, {100, 50}, -5, {{100, 50}}},
        {"three frames", {100, 50}, {160, 80}, 3, {{120, 60}, {140, 70}, {160, 80}}},
        // Integer steps, truncated toward zero.
        {"truncating", {0, 0}, {-10, 7}, 3, {{-3, 2}, {-6, 4}, {-10, 7}}},
        {"different origins, 0 frames", {100, 50}, {160, 80}, 0, {}},
        {"different origins, -5 frames", {100, 50}, {160, 80}, -5, {}},
        {"far apart", {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, 2, {{0, 0}, {INT_MAX, INT_MIN}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An origin that no case uses, so a glide that shows nothing can be seen to leave it
        // alone.
        g_renderOriginX = 7;
        g_renderOriginY = 9;
        const int before = host_.PresentCount();
        ScrollRenderCenter(c.from.x, c.from.y, c.to.x, c.to.y, c.frames, 0);
        // Stops here on a wrong count, since the lines below look up one frame for each expected
        // origin.
        ASSERT_EQ(host_.PresentCount() - before, int(c.shown.size()));
        std::vector<uint64_t> shown;
        for (size_t i = 0; i < c.shown.size(); ++i) shown.push_back(Shown(before, int(i)));
        for (size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(shown[i], Hash(MapAt(c.shown[i].x, c.shown[i].y))) << "frame " << i;
        const Origin end = c.shown.empty() ? Origin{7, 9} : c.shown.back();
        EXPECT_EQ(g_renderOriginX, end.x);
        EXPECT_EQ(g_renderOriginY, end.y);
    }
}

// Bit 0 of the flags lets particles and surfaces move, bit 1 draws the compass. The value 7 sets a
// further bit and is expected to act like the two together.
TEST_F(Effects, TheGlideAnimatesAndShowsTheCompassByItsFlags) {
    g_compassWindow.Init(0, 26, 4, 2, 1);
    g_compassBitmap.Create(64, 128);
    // The four 64 x 32 pictures stand one below the other, direction 0 at the top.
    for (int d = 0; d < 4; ++d) g_compassBitmap.FillRect(0, 32 * d, 64, 32, kCompassColours[d]);
    struct Case {
        int32_t flags;
        bool moves;
        bool compass;
    };
    for (const Case& c :
         {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{7, true, true}}) {
        SCOPED_TRACE(c.flags);
        // The cases share one map, so the pool's state is saved here and put back at the end of
        // the loop.
        CSurfaceData* const poolKind = pool_->kind;
        CSpriteParticle* sprite = new CSpriteParticle(0xFFFFFF);
        sprite->radius = 4;
        sprite->vx = 0.5f;
        // The constructor links the particle into the global list, so no pointer to it is needed.
        new CLineParticle(0);
        const int before = host_.PresentCount();
        ScrollRenderCenter(100, 50, 160, 80, 3, c.flags);
        ASSERT_EQ(host_.PresentCount() - before, 3);
        EXPECT_EQ(g_lineParticles, nullptr);  // drawn and gone either way
        // One step of 0.5 for each of the three frames makes 1.5, which a float holds exactly.
        EXPECT_EQ(sprite->x, c.moves ? 1.5f : 0.0f);
        // The pool turns after two animated passes.
        EXPECT_EQ(pool_->kind != poolKind, c.moves);
        // A window at cell (0, 26) has its content one cell further in, at 16 * 1 = 16 and 16 * 27
        // = 432. The view direction is 0, so the first picture shows.
        EXPECT_EQ(AllOf(Kept(before, 2), 16, 432, 64, 32, kCompassColours[0]), c.compass);
        ClearSpriteParticles();
        pool_->kind = poolKind;
        pool_->countdown = 0;
    }
}

// ---- FadeOutScreen --------------------------------------------------------------------------

TEST_F(Effects, TheFadeOutEndsBlackAtThirtyFramesASecond) {
    for (int frames : {15, 0, -3}) {
        SCOPED_TRACE(frames);
        // Starts from another rate, so that the 30 checked below must come from the fade.
        SetFrameRate(60);
        Paint(0xFFFFFF);
        const int before = host_.PresentCount();
        FadeOutScreen(frames);
        EXPECT_EQ(g_frameRate, 30);
        const int shown = host_.PresentCount() - before;
        // At least two frames are shown: 15 stays 15, while 0 and -3 both become 2. That leaves
        // one frame before the black one.
        EXPECT_EQ(shown, std::max(frames, 2));
        EXPECT_TRUE(AllOf(Kept(before, shown - 1), 0, 0, 640, 480, 0));
        EXPECT_FALSE(AllOf(Kept(before, 0), 0, 0, 640, 480, 0));  // a cross-fade, not a cut
        EXPECT_TRUE(AllOf(Of(g_screenBuffers[2]), 0, 0, 640, 480, 0xFFFFFF));  // the old picture
    }
}

// ---- PlayMagicViewEffect --------------------------------------------------------------------

TEST_F(Effects, TheMagicViewRampsAndKeepsItsLastPictureInBufferOne) {
    struct Case {
        int32_t kind;
        void (*ramp)(CBitmap&);  // the end of the ramp
    };
    // A negative kind runs the ramp of its positive twin backwards, so the end differs: darkness
    // 128 for 1 and 255 for -1. Kinds 0 and 5 have no ramp and end on the plain map.
    const Case cases[] = {
        {1, [](CBitmap& b) { b.EffectDarkness(128); }},
        {-1, [](CBitmap& b) { b.EffectDarkness(255); }},
        {2, [](CBitmap& b) { b.EffectLightness(128); }},
        {-2, nullptr},  // lightness 0: unchanged
        {0, nullptr},
        {5, nullptr},
    };
    for (const Case& c : cases) {
        for (int32_t frames : {6, 0}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << frames << " frames");
            // A colour the map picture does not consist of, so a buffer the effect never wrote
            // cannot match below.
            g_screenBuffers[1].FillRect(0, 0, 640, 480, 0x123456);
            const int before = host_.PresentCount();
            PlayMagicViewEffect(40, 60, 100, 30, frames, c.kind);
            const int shown = host_.PresentCount() - before;
            // Both ends of the ramp are shown, so 6 frames make 7 presents. With 0 frames the
            // single present is already the end.
            EXPECT_EQ(shown, frames + 1);
            EXPECT_EQ(g_renderOriginX, 100);
            EXPECT_EQ(g_renderOriginY, 30);
            const Picture want = MapAt(100, 30, c.ramp);
            EXPECT_EQ(Hash(Of(g_screenBuffers[1])), Hash(want));
            EXPECT_EQ(Shown(before, shown - 1), Hash(want));
        }
    }
}

TEST_F(Effects, DarkeningGoesToHalfAndComesBackToFull) {
    const Picture plain = MapAt(100, 30);
    int before = host_.PresentCount();
    PlayMagicViewEffect(40, 60, 100, 30, 6, 1);
    ASSERT_EQ(host_.PresentCount() - before, 7);
    // From 255 down in steps of 127 / 6: frame 0 at the first origin, frame 3 halfway.
    EXPECT_EQ(Shown(before, 0), Hash(MapAt(40, 60, [](CBitmap& b) { b.EffectDarkness(255); })));
    // Halfway the darkness is 255 - 127 * 3 / 6 = 191.5, cut to 191. A step rounded to 21 first
    // would give 192. The origin is midway too: (40 + 100) / 2 = 70 and (60 + 30) / 2 = 45.
    EXPECT_EQ(Shown(before, 3), Hash(MapAt(70, 45, [](CBitmap& b) { b.EffectDarkness(191); })));

    before = host_.PresentCount();
    // Both origins are equal, yet all seven frames appear, unlike in the glide, because the ramp
    // still has to run.
    PlayMagicViewEffect(100, 30, 100, 30, 6, -1);
    ASSERT_EQ(host_.PresentCount() - before, 7);
    EXPECT_EQ(Shown(before, 0), Hash(MapAt(100, 30, [](CBitmap& b) { b.EffectDarkness(128); })));
    // 255 is c x 255 / 256: a shade below the plain map.
    const Picture end = MapAt(100, 30, [](CBitmap& b) { b.EffectDarkness(255); });
    EXPECT_EQ(Shown(before, 6), Hash(end));
    // For example, a channel of 128 becomes 128 * 255 / 256 = 127.
    EXPECT_NE(Hash(end), Hash(plain));
}

TEST_F(Effects, ParticlesMoveDuringTheMagicViewWhileTheMapStandsStill) {
    CSpriteParticle* sprite = new CSpriteParticle(0xFFFFFF);
    sprite->x = 2;
    sprite->y = 2;
    sprite->radius = 6;
    sprite->vx = 0.25f;
    CTextParticle* text = new CTextParticle("42", 0xFFFF00);
    text->x = 3;
    text->y = 3;
    text->life = 10;
    text->decay = 0.5f;
    text->vz = 0.25f;
    CLineParticle* line = new CLineParticle(0);
    CSurfaceData* const poolKind = pool_->kind;
    const int before = host_.PresentCount();
    PlayMagicViewEffect(100, 30, 100, 30, 6, 1);
    ASSERT_EQ(host_.PresentCount() - before, 7);
    // Seven presents move the particles seven times: x reaches 3.75, z reaches 1.75 and life falls
    // to 10 - 7 * 0.5 = 6.5. Halves and quarters are exact in a float, so plain equality holds.
    EXPECT_EQ(sprite->x, 2 + 7 * 0.25f);
    EXPECT_EQ(text->z, 7 * 0.25f);
    EXPECT_EQ(text->life, 6.5f);
    EXPECT_EQ(g_lineParticles, line);  // not updated here
    EXPECT_EQ(pool_->kind, poolKind);
    EXPECT_EQ(pool_->countdown, 0);
    // Buffer 1 keeps the ramped map without the particles that the frame shows over it.
    EXPECT_NE(Shown(before, 6), Hash(Of(g_screenBuffers[1])));
    EXPECT_EQ(Hash(Of(g_screenBuffers[1])),
              Hash(MapAt(100, 30, [](CBitmap& b) { b.EffectDarkness(128); })));
}

TEST_F(Effects, AMagicViewOfNegativeLengthShowsNothing) {
    new CSpriteParticle(0xFFFFFF);
    g_spriteParticles->radius = 3;
    // Neither end of the requested view, so a change of origin would show.
    g_renderOriginX = 5;
    g_renderOriginY = 6;
    g_screenBuffers[1].FillRect(0, 0, 640, 480, 0x123456);
    for (int32_t frames : {-1, INT_MIN}) {
        const int before = host_.PresentCount();
        PlayMagicViewEffect(40, 60, 100, 30, frames, 1);
        EXPECT_EQ(host_.PresentCount(), before);
    }
    EXPECT_EQ(g_renderOriginX, 5);
    EXPECT_EQ(g_renderOriginY, 6);
    EXPECT_EQ(g_spriteParticles->x, 0.0f);
    EXPECT_TRUE(AllOf(Of(g_screenBuffers[1]), 0, 0, 640, 480, 0x123456));
}

// ---- The compass and the faces --------------------------------------------------------------

TEST_F(Effects, TheCompassShowsThePictureOfTheViewDirection) {
    g_compassWindow.Init(0, 26, 4, 2, 1);
    g_compassBitmap.Create(64, 128);
    for (int d = 0; d < 4; ++d) g_compassBitmap.FillRect(0, 32 * d, 64, 32, kCompassColours[d]);
    // A stored direction is any int; it picks its picture by its low two bits.
    for (int32_t dir : {0, 1, 2, 3, 6, -1}) {
        SCOPED_TRACE(dir);
        g_renderDir = dir;
        Paint(kGrey);
        ShowCompass();
        const Picture screen = Of(*g_screen);
        EXPECT_TRUE(AllOf(screen, 16, 432, 64, 32, kCompassColours[dir & 3]));
        // With its frame the window covers 6 x 4 cells, 96 x 64 pixels from (0, 416), so this
        // probe and the next one touch its edges from outside.
        EXPECT_TRUE(AllOf(screen, 96, 416, 32, 64, kGrey));  // right of the window
        EXPECT_TRUE(AllOf(screen, 0, 400, 96, 16, kGrey));   // above it
    }
    // The loop leaves -1 behind, and TearDown does not reset the direction.
    g_renderDir = 0;
}

TEST_F(Effects, AFaceWindowShowsItsFaceFromTheRowsOfFive) {
    g_faceBitmap.Create(640, 256);
    // Faces count from 1, five to a row: face 6 lies at (0, 128) and face 10 at (512, 128).
    for (int face = 1; face <= 10; ++face)
        g_faceBitmap.FillRect(128 * ((face - 1) % 5), 128 * ((face - 1) / 5), 128, 128,
                              FaceColour(face));
    struct Case {
        int32_t face;
        bool answer;
        bool drawn;
    };
    // Any positive number is accepted and sets up the window, but face 11 would start at row 256,
    // just below the bitmap, so nothing is drawn. Zero and negative numbers are refused.
    const Case cases[] = {
        {1, true, true},   {5, true, true},    {6, true, true},
        {10, true, true},  {11, true, false},  {INT_MAX, true, false},
        {0, false, false}, {-1, false, false}, {INT_MIN, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        Paint(kGrey);
        CMessageWindow window;
        const int before = host_.PresentCount();
        EXPECT_EQ(ShowFaceWindow(window, 2, 3, c.face), c.answer);
        EXPECT_EQ(host_.PresentCount(), before);  // drawn, not shown frame by frame
        const Picture screen = Of(*g_screen);
        if (c.drawn) {
            // The content begins one cell inside the window, at 16 * (2 + 1) = 48 and 16 * (3 + 1)
            // = 64, and eight cells make the 128 pixels of a face.
            EXPECT_TRUE(AllOf(screen, 48, 64, 128, 128, FaceColour(c.face)));
        } else {
            EXPECT_TRUE(AllOf(screen, 0, 0, 640, 480, kGrey));
        }
        if (c.answer) {
            EXPECT_EQ(window.x, 2);
            EXPECT_EQ(window.y, 3);
            EXPECT_EQ(window.w, 8);
            EXPECT_EQ(window.h, 8);
            EXPECT_EQ(window.translucent, 1);
        }
    }
}

}  // namespace
