// The particles: how long each kind lives, what it draws and where, the order of the floating
// texts, the owner link, the shade sprites, and lists far longer than any game makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "platform/Random.h"
#include "platform/host/Font.h"
#include "platform/host/Host.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tests/world/WorldHarness.h"
#include "world/view/MapRender.h"
#include "world/view/Particles.h"
#include "world/view/View.h"
#include "world/window/SystemResources.h"

namespace {

using namespace worldtest;

// Particles are created straight onto global lists and run through the per-kind update functions,
// which draw, age and delete them in one call. The fixture blacks the shared screen first. A
// drawing test then builds its expected picture on a scratch bitmap, using the same projection and
// drawing calls, and compares all 640 x 480 pixels. Other tests watch the list heads and the
// fields of the records instead. Screen, lists, font, render origin and random state are globals,
// so each test depends on the setup and teardown to start clean.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// SetUp puts this into system colour 6, the colour a text's shadow is expected in. Its blue byte
// is 0x30, or 48, which the rising text test uses to tell white ink from shadow.
constexpr uint32_t kShadow = 0x102030;

// Every particle is put at world (1.5, 0.5, 0) with the render origin at (300, 200) in view
// direction 0, which projects to (320, 230).
constexpr float kX = 1.5f, kY = 0.5f;
constexpr int kOriginX = 300, kOriginY = 200;
// One world unit along x minus y is 20 pixels across and one along x plus y is 10 down: (1.5 -
// 0.5) x 20 + 300 = 320 and (1.5 + 0.5 + 1) x 10 + 200 = 230.
constexpr int kSpotX = 320, kSpotY = 230;

class Particles : public ::testing::Test {
protected:
    // The font comes from the host that scoped_ stands for, so the members must exist before this
    // runs. The render origin and direction set here are the ones the expected projections assume;
    // changing them means changing kSpotX and kSpotY as well.
    void SetUp() override {
        kestu::FontRequest request;
        request.height = 16;
        g_systemFont = kestu::GetHost().CreateFont(request);
        // Text tests look for inked pixels, so a font without glyphs stops the test here.
        ASSERT_TRUE(g_systemFont->HasGlyphs());
        world_.Scenario().systemColors[6] = kShadow;
        MakeShadeSprites();
        g_renderOriginX = kOriginX;
        g_renderOriginY = kOriginY;
        g_renderDir = 0;
        Black(*g_screen);
    }
    // The lists and the font are globals that outlive the fixture. Particles left over would be
    // drawn in the next test, and the font has to go before the host that created it, which is
    // destroyed with the members afterwards.
    void TearDown() override {
        ClearLineParticles();
        ClearSpriteParticles();
        ClearTextParticles();
        g_systemFont.reset();
    }

    static void Black(CBitmap& b) { b.FillRect(0, 0, b.width, b.height, 0); }
    // A scratch picture of the screen's size, black.
    static std::unique_ptr<CBitmap> Scratch() {
        auto b = std::make_unique<CBitmap>(640, 480);
        Black(*b);
        return b;
    }
    // Reads exactly 640 x 480 pixels from both pictures, so b must be at least that large; Scratch
    // makes such a bitmap.
    static bool SameAsScreen(const CBitmap& b) {
        return std::equal(b.pixels, b.pixels + 640 * 480, g_screen->pixels);
    }
    // A text as a text particle draws it with its top left at (x, y): shadow, then the text.
    static void DrawLikeAText(CBitmap& b, int x, int y, const char* text, uint32_t colour,
                              int alpha) {
        // The shadow lies one pixel right and down and is drawn first, so that the text covers it
        // where they overlap.
        b.DrawText(x + 1, y + 1, text, *g_systemFont, kShadow, alpha);
        b.DrawText(x, y, text, *g_systemFont, colour, alpha);
    }
    // The new particle is on the global sprite list as soon as it is constructed, so callers may
    // ignore the result. The list's update or clearing deletes it, and a kept pointer is good only
    // until then.
    static CSpriteParticle* Sprite(float radius, float shrink) {
        auto* p = new CSpriteParticle(0x40C0FF);
        p->x = kX;
        p->y = kY;
        p->radius = radius;
        p->shrink = shrink;
        return p;
    }
    // Works like Sprite, on the text list. Life doubles as opacity: life x 256 is the alpha, so
    // 1.0 or more draws at full strength and 0.5 draws at 128.
    static CTextParticle* Text(const char* text, float life, float decay, uint32_t colour) {
        auto* p = new CTextParticle(text, colour);
        p->x = kX;
        p->y = kY;
        p->life = life;
        p->decay = decay;
        return p;
    }

    // The order of these three matters: scoped_ refers to host_, and the world is built last.
    // Destruction runs in reverse, so the world goes first and the host last.
    kestu::HeadlessHost host_;
    kestu::ScopedHost scoped_{host_};
    WorldHarness world_;
};

// ---- Lifetimes ------------------------------------------------------------------------------

TEST_F(Particles, EachKindLivesAsItsRadiusOrLifeAllows) {
    enum Kind { kSprite, kText, kLine };
    struct Case {
        const char* label;
        Kind kind;
        float size;  // radius or life
        float step;  // shrink or decay
        int32_t animate;
        int updates;  // until it has gone; 0: still there after 100
    };
    // A particle stays only while its radius or life is above zero. Radius 2 shrinking by 0.5 goes
    // 1.5, 1, 0.5, 0 and is gone at the fourth update; 0.4 falls to -0.1 at the first. NaN fails
    // the comparison and goes at once. The still cases show that this check also runs without
    // animation, while the shrinking and decay do not.
    const Case cases[] = {
        // A hit spray's blobs shrink by 0.5.
        {"sprite radius 0.4, animated", kSprite, 0.4f, 0.5f, 1, 1},
        {"sprite radius 0.4, still", kSprite, 0.4f, 0.5f, 0, 0},
        {"sprite radius 2, shrink 0.5", kSprite, 2.0f, 0.5f, 1, 4},
        {"sprite radius 1000, shrink 100", kSprite, 1000.0f, 100.0f, 1, 10},
        {"sprite radius -1, still", kSprite, -1.0f, 0.1f, 0, 1},
        {"sprite radius NaN", kSprite, kNaN, 0.1f, 1, 1},
        {"sprite radius NaN, still", kSprite, kNaN, 0.0f, 0, 1},
        {"text life 2.0, decay 0.1", kText, 2.0f, 0.1f, 1, 20},
        {"text life 2.0, still", kText, 2.0f, 0.1f, 0, 0},
        {"text life NaN", kText, kNaN, 0.1f, 1, 1},
        {"text life NaN, still", kText, kNaN, 0.0f, 0, 1},
        {"text life 0, still", kText, 0.0f, 0.1f, 0, 1},
        {"line, animated", kLine, 0, 0, 1, 1},
        {"line, still", kLine, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The lambdas capture nothing, so they convert to plain function pointers and one loop can
        // serve all three kinds.
        bool (*present)() = nullptr;
        void (*update)(int32_t) = nullptr;
        switch (c.kind) {
            case kSprite:
                Sprite(c.size, c.step);
                present = [] { return g_spriteParticles != nullptr; };
                update = UpdateSpriteParticles;
                break;
            case kText:
                Text("12", c.size, c.step, 0xFFFFFF);
                present = [] { return g_textParticles != nullptr; };
                update = UpdateTextParticles;
                break;
            case kLine: {
                auto* line = new CLineParticle(0xFFFFFF);
                line->toX = 3;
                present = [] { return g_lineParticles != nullptr; };
                update = UpdateLineParticles;
                break;
            }
        }
        // Holds the number of the update that emptied the list and also ends the loop; 0 after the
        // loop means the particle outlasted all 100 updates.
        int gone = 0;
        for (int i = 1; i <= 100 && gone == 0; ++i) {
            update(c.animate);
            // Each update function must leave its argument in the global flag, even when the list
            // empties in that call.
            EXPECT_EQ(g_animateFlag, c.animate);
            if (!present()) gone = i;
        }
        EXPECT_EQ(gone, c.updates);
        // The still cases leave a survivor, which would make the next case of its kind look
        // present for too long. Lines need no clearing here, as one update removes them.
        ClearSpriteParticles();
        ClearTextParticles();
    }
}

// Five still updates must leave position, speed, size and life untouched, then one animated update
// must change them all. The starting values are exact binary fractions, so most results can be
// compared without a tolerance.
TEST_F(Particles, WithoutAnimationNothingMovesOrAgesButALineStillGoes) {
    CSpriteParticle* sprite = Sprite(3.0f, 0.5f);
    sprite->vx = 0.25f;
    sprite->vy = -0.5f;
    sprite->vz = 0.75f;
    CTextParticle* text = Text("99", 1.5f, 0.25f, 0xFFFFFF);
    text->vz = 0.5f;
    text->vx = 0.125f;
    new CLineParticle(0xFFFFFF);
    for (int i = 0; i < 5; ++i) {
        UpdateSpriteParticles(0);
        UpdateTextParticles(0);
        UpdateLineParticles(0);
        // The line goes in the first pass; the later passes run the line update on an empty list.
        EXPECT_EQ(g_lineParticles, nullptr);
    }
    // These assertions stop the test if either particle has been deleted, since the lines below
    // read through the pointers.
    ASSERT_EQ(g_spriteParticles, sprite);
    ASSERT_EQ(g_textParticles, text);
    EXPECT_EQ(sprite->x, kX);
    EXPECT_EQ(sprite->y, kY);
    EXPECT_EQ(sprite->z, 0.0f);
    EXPECT_EQ(sprite->vz, 0.75f);
    EXPECT_EQ(sprite->radius, 3.0f);
    EXPECT_EQ(text->x, kX);
    EXPECT_EQ(text->z, 0.0f);
    EXPECT_EQ(text->life, 1.5f);

    // One animated update: the sprite flies and falls, the text rises and fades.
    UpdateSpriteParticles(1);
    UpdateTextParticles(1);
    EXPECT_EQ(sprite->x, 1.75f);
    EXPECT_EQ(sprite->y, 0.0f);
    // The fall of 0.02 is taken from the vertical speed before the sprite moves, so z is 0.73
    // after one update and not 0.75. The expected value repeats the float subtraction so that it
    // rounds the same way.
    EXPECT_EQ(sprite->vz, 0.75f - 0.02f);
    EXPECT_EQ(sprite->z, 0.75f - 0.02f);
    EXPECT_EQ(sprite->radius, 2.5f);
    EXPECT_EQ(text->x, 1.625f);
    // No fall applies to a text: it rises by its whole speed of 0.5.
    EXPECT_EQ(text->z, 0.5f);
    EXPECT_EQ(text->life, 1.25f);
}

// ---- What they draw -------------------------------------------------------------------------

TEST_F(Particles, SpritesStampTheirShadeSpriteCentredOnTheirPoint) {
    // The radius picks the sprite, and the index stays between 0 and 31: radius 1000 takes the
    // largest sprite, while -1 and NaN take sprite 0.
    struct Case {
        float radius;
        int sprite;
    };
    // 0.4 takes sprite 0, a single pixel of weight 0: nothing shows. Sprite 1 is all colour key.
    const Case cases[] = {{0.4f, 0},     {2.0f, 1},  {3.5f, 3}, {9.0f, 8},
                          {1000.0f, 31}, {-1.0f, 0}, {kNaN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        Black(*g_screen);
        // With a shrink of 0 the radius is the same before and after the animated step, so the
        // expected sprite does not depend on when the shrinking happens.
        Sprite(c.radius, 0.0f);
        UpdateSpriteParticles(1);
        // Sprite k is k + 1 pixels wide. Sprite 8 has 9 pixels and starts 4 before the spot,
        // covering 316 to 324 evenly; sprite 3 has 4 and covers 319 to 322, one more to the right.
        const int half = c.sprite / 2;
        auto want = Scratch();
        g_shadeSprites[c.sprite].AlphaColorStamp(*want, kSpotX - half, kSpotY - half, 0, 0,
                                                 c.sprite + 1, c.sprite + 1, 0x40C0FF, 256);
        EXPECT_TRUE(SameAsScreen(*want));
        // A comparison of two blank pictures would prove nothing, so the sprites expected to show
        // must also differ from black.
        if (c.sprite <= 1) {
            EXPECT_TRUE(SameAsScreen(*Scratch()));  // nothing at all
        } else {
            EXPECT_FALSE(SameAsScreen(*Scratch()));
        }
        ClearSpriteParticles();
    }
}

TEST_F(Particles, ATextRisesForTwentyUpdatesWhileItFades) {
    CTextParticle* text = Text("12", 2.0f, 0.1f, 0xFFFFFF);
    text->vz = 0.1f;
    int firstTop = -1;
    int lastTop = -1;
    // Starts above the largest byte value, so the first frame passes the check that brightness
    // never increases.
    uint32_t lastBrightest = 256;
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(g_textParticles, text);
        // Height and life are read before the update, because the update draws first and then
        // moves and ages the text. Read afterwards, they would describe the next frame, and after
        // the twentieth update the text no longer exists.
        const float z = text->z;
        // The first update gives 2.0 x 256 = 512 and still draws at full strength. Fading shows
        // once life drops below 1.0, and the last drawing, at a life of about 0.1, has an alpha of
        // about 25.
        const int alpha = static_cast<int>(text->life * 256.0f);
        Black(*g_screen);
        UpdateTextParticles(1);
        // Centred on its point: 8 pixels a byte, 16 pixels high.
        int32_t sx = 0, sy = 0;
        // Moving the origin by half the text's size turns the centre into the top left corner: two
        // bytes are 16 pixels wide, so the spot (320, 230) becomes (312, 222).
        g_currentMap->ProjectPoint(&sx, &sy, kX, kY, z, kOriginX - 8, kOriginY - 8, 0);
        if (i == 1) {
            EXPECT_EQ(sx, kSpotX - 8);
            EXPECT_EQ(sy, kSpotY - 8);
            EXPECT_GE(alpha, 256);
        }
        auto want = Scratch();
        DrawLikeAText(*want, sx, sy, "12", 0xFFFFFF, alpha);
        EXPECT_TRUE(SameAsScreen(*want));
        // The topmost inked row and the brightest pixel.
        int top = -1;
        uint32_t brightest = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Blue is enough because the text is white. Only values above the shadow's 48
                // count as ink, and the rows are scanned downwards, so the first hit is the top.
                const uint32_t blue = g_screen->pixels[y * 640 + x] & 0xFF;
                if (blue > (kShadow & 0xFF) && top < 0) top = y;
                brightest = std::max(brightest, blue);
            }
        }
        EXPECT_LE(brightest, lastBrightest);
        if (i == 1) {
            firstTop = top;
            EXPECT_EQ(brightest, 255u);
        }
        // In the faintest frames no pixel rises above the shadow's blue and top stays -1, so the
        // last row that could be found is kept.
        if (top >= 0) lastTop = top;
        lastBrightest = brightest;
    }
    EXPECT_EQ(g_textParticles, nullptr);
    EXPECT_LT(lastBrightest, 64u);
    // A speed of 0.1 at 10 pixels a unit of height lifts the text one pixel an update. The bound
    // is below 19 because the faintest frames give no top row.
    EXPECT_GE(firstTop - lastTop, 15);  // about a pixel an update
}

// New texts go to the head of the list, yet they must be drawn from its tail so that the newest
// lies on top. The texts overlap in different colours, which makes the order visible.
TEST_F(Particles, TextsOfOneFrameDrawOldestFirst) {
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    CTextParticle* made[3];
    for (int i = 0; i < 3; ++i) {
        made[i] = Text("AB", 1.0f, 0.1f, colours[i]);
        made[i]->x = kX + 0.1f * float(i);  // 2 pixels apart: each covers most of the one before
    }
    // Without animation nothing moves or fades, so the positions read below are still the drawn
    // ones and the alpha is 1.0 x 256 = 256.
    UpdateTextParticles(0);
    auto want = Scratch();
    // The opposite order must give a different picture; otherwise the match with the right order
    // would say nothing about order.
    auto reversed = Scratch();
    for (int i = 0; i < 3; ++i) {
        int32_t sx = 0, sy = 0;
        g_currentMap->ProjectPoint(&sx, &sy, made[i]->x, kY, 0, kOriginX - 8, kOriginY - 8, 0);
        DrawLikeAText(*want, sx, sy, "AB", colours[i], 256);
        g_currentMap->ProjectPoint(&sx, &sy, made[2 - i]->x, kY, 0, kOriginX - 8, kOriginY - 8, 0);
        DrawLikeAText(*reversed, sx, sy, "AB", colours[2 - i], 256);
    }
    EXPECT_TRUE(SameAsScreen(*want));
    EXPECT_FALSE(SameAsScreen(*reversed));
    // The list is still newest first.
    EXPECT_EQ(g_textParticles, made[2]);
    EXPECT_EQ(made[2]->Next(), made[1]);
    EXPECT_EQ(made[1]->Next(), made[0]);
    EXPECT_EQ(made[0]->Next(), nullptr);
}

TEST_F(Particles, ALineDrawsAPieceOfFourUnitsAfterOneRoll) {
    struct Case {
        const char* label;
        float from[3];
        float to[3];
        float piece[3];  // q - p: four units along the line, height counting half
    };
    // The piece is the line's direction scaled to length 4, with height halved in the length.
    // Going up 8 measures 4, so the piece keeps the full height of 8; going 8 along y measures 8,
    // so the piece is 4. The piece may pass the line's end: from x = 1 to 5 with t = 0.5 it runs
    // from 3 to 7.
    const Case cases[] = {
        {"along x", {1, 1, 0}, {5, 1, 0}, {4, 0, 0}},
        {"up, height counting half", {2, 2, 0}, {2, 2, 8}, {0, 0, 8}},
        {"back along x", {5, 1, 0}, {1, 1, 0}, {-4, 0, 0}},
        {"along y, twice as long", {0, 0, 0}, {0, 8, 0}, {0, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Black(*g_screen);
        auto* line = new CLineParticle(0xFFFF00);
        line->fromX = c.from[0];
        line->fromY = c.from[1];
        line->fromZ = c.from[2];
        line->toX = c.to[0];
        line->toY = c.to[1];
        line->toZ = c.to[2];
        // The roll is made here first to learn t and the state it leaves. Seeding again with the
        // same number makes the update draw the same t.
        SeedRandom(4321);
        const float t = RandomFloatRange(0.1f, 0.9f);
        const uint32_t afterOneRoll = GetRandomState();
        SeedRandom(4321);
        UpdateLineParticles(1);
        // An extra or missing roll would shift every later random number, so the state must match
        // exactly.
        EXPECT_EQ(GetRandomState(), afterOneRoll);
        EXPECT_EQ(g_lineParticles, nullptr);
        float p[3];
        for (int i = 0; i < 3; ++i) p[i] = c.from[i] + t * (c.to[i] - c.from[i]);
        int32_t px = 0, py = 0, qx = 0, qy = 0;
        g_currentMap->ProjectPoint(&px, &py, p[0], p[1], p[2], kOriginX, kOriginY, 0);
        g_currentMap->ProjectPoint(&qx, &qy, p[0] + c.piece[0], p[1] + c.piece[1],
                                   p[2] + c.piece[2], kOriginX, kOriginY, 0);
        auto want = Scratch();
        want->DrawLine(px, py, qx, qy, 0xFFFF00);
        EXPECT_TRUE(SameAsScreen(*want));
        EXPECT_FALSE(SameAsScreen(*Scratch()));
    }
}

// ---- The owner link -------------------------------------------------------------------------

TEST_F(Particles, TheOwnerIsToldWhenItsTextGoes) {
    // Deleted by its update, in the middle of the list.
    CTextParticle* oldest = Text("a", 1.0f, 0.1f, 0xFFFFFF);
    CTextParticle* popup = Text("b", 0.05f, 0.1f, 0xFFFFFF);
    CTextParticle* newest = Text("c", 1.0f, 0.1f, 0xFFFFFF);
    // The owner field holds the address of the pointer variable, through which the particle sets
    // it to null as it goes. Here life 0.05 less 0.1 is below zero, so the first update deletes it
    // and must join its neighbours.
    popup->owner = &popup;
    UpdateTextParticles(1);
    EXPECT_EQ(popup, nullptr);
    EXPECT_EQ(g_textParticles, newest);
    EXPECT_EQ(newest->Next(), oldest);
    EXPECT_EQ(oldest->Next(), nullptr);

    // Deleted by the clearing of the list, with the texts around it.
    popup = Text("d", 5.0f, 0.1f, 0xFFFFFF);
    popup->owner = &popup;
    Text("e", 5.0f, 0.1f, 0xFFFFFF);
    ClearTextParticles();
    EXPECT_EQ(popup, nullptr);
    EXPECT_EQ(g_textParticles, nullptr);

    // A clone never tells the owner of the one it copies.
    CTextParticle* original = Text("f", 1.0f, 0.1f, 0xFFFFFF);
    original->owner = &original;
    delete original->Clone();
    EXPECT_NE(original, nullptr);
}

// ---- Shade sprites --------------------------------------------------------------------------

TEST_F(Particles, ShadeSpritesAreSoftDiscsOfGreyWeights) {
    constexpr uint32_t M = kShadeSpriteKey;
    for (int k = 0; k < kShadeSpriteCount; ++k) {
        EXPECT_EQ(g_shadeSprites[k].width, k + 1);
        EXPECT_EQ(g_shadeSprites[k].height, k + 1);
        EXPECT_EQ(g_shadeSprites[k].colorKey, M);
    }
    EXPECT_EQ(g_shadeSprites[0].pixels[0], 0u);  // one pixel of weight 0
    // For sprite 1, r is 0.5 and each pixel gives 0.25 - 0.25 - 0.25, which is negative: all four
    // lie outside the disc.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_shadeSprites[1].pixels[i], M);
    // With r = 1 the corners give -1 and are key, the edge middles give exactly 0 and are weight
    // 0, and the centre gives 1 and is 255. Weight 0 is inside the disc and differs from the key.
    const uint32_t two[9] = {M, 0, M, 0, 0xFFFFFF, 0, M, 0, M};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(g_shadeSprites[2].pixels[i], two[i]) << i;

    // Sprite 31: r = 15.5; v = r² - (i - r)² - (j - r)², grey trunc(255 sqrt(v) / r).
    const CBitmap& big = g_shadeSprites[31];
    int inside = 0;
    for (int j = 0; j < 32; ++j) {
        for (int i = 0; i < 32; ++i) {
            const double r = 15.5;
            const double v = r * r - (i - r) * (i - r) - (j - r) * (j - r);
            uint32_t want = M;
            if (v >= 0) {
                const uint32_t g = uint32_t(255 * std::sqrt(v) / r) & 255;
                // The multiplication copies the grey byte into red, green and blue.
                want = g * 0x010101;
                ++inside;
            }
            EXPECT_EQ(big.pixels[j * 32 + i], want) << i << "," << j;
        }
    }
    // At (15, 15) v is 240.25 - 0.25 - 0.25 = 239.75, and 255 x 15.484 / 15.5 is 254.7, cut to
    // 254. At (1, 15) v is 29.75, which gives 89.7, cut to 89.
    EXPECT_EQ(big.pixels[15 * 32 + 15], 254u * 0x010101);  // the middle four pixels
    EXPECT_EQ(big.pixels[15 * 32 + 1], 89u * 0x010101);
    EXPECT_EQ(big.pixels[0], M);
    // A disc of radius 15.5 has an area of about 755 of the 1024 pixels, so this confirms that the
    // loop compared weights and not mostly key pixels.
    EXPECT_GT(inside, 700);
}

// ---- Bad input ------------------------------------------------------------------------------

TEST_F(Particles, EmptyTextsAndLinesWithoutLengthDrawNothing) {
    // An empty text draws nothing and lives as any other.
    CTextParticle* empty = Text("", 1.0f, 0.5f, 0xFFFFFF);
    UpdateTextParticles(1);
    EXPECT_EQ(g_textParticles, empty);
    EXPECT_TRUE(SameAsScreen(*Scratch()));
    UpdateTextParticles(1);
    EXPECT_EQ(g_textParticles, nullptr);

    // A line whose ends coincide has no direction: it draws nothing and goes, after the roll
    // every line takes.
    for (float z : {0.0f, 3.0f}) {
        auto* line = new CLineParticle(0xFFFFFF);
        line->fromX = line->toX = 2;
        line->fromY = line->toY = 1;
        line->fromZ = line->toZ = z;
        SeedRandom(99);
        NextRandom();
        const uint32_t afterOneRoll = GetRandomState();
        SeedRandom(99);
        UpdateLineParticles(1);
        EXPECT_EQ(g_lineParticles, nullptr);
        EXPECT_EQ(GetRandomState(), afterOneRoll);
        EXPECT_TRUE(SameAsScreen(*Scratch()));
    }
}

// A walk or deletion that called itself for each record would need a stack 100000 calls deep;
// these lists must be handled by loops. The first update leaves every particle at half its life or
// radius, and the second removes them all in one call.
TEST_F(Particles, AHundredThousandTextsUpdateInALoop) {
    constexpr int kCount = 100000;
    CTextParticle* first = nullptr;
    CTextParticle* last = nullptr;
    for (int i = 0; i < kCount; ++i) {
        last = Text("7", 1.0f, 0.5f, 0xFFFFFF);
        last->x = -1000;  // far off the screen: the loop is the matter here
        if (i == 0) first = last;
    }
    UpdateTextParticles(1);
    EXPECT_EQ(g_textParticles, last);
    EXPECT_EQ(CRecord::Count(g_textParticles), kCount);
    // The newest text is at index 0, so the first one made is at the last index.
    EXPECT_EQ(CRecord::GetAt(g_textParticles, kCount - 1), first);
    UpdateTextParticles(1);
    EXPECT_EQ(g_textParticles, nullptr);

    for (int i = 0; i < kCount; ++i) Sprite(1.0f, 0.5f)->x = -1000;
    UpdateSpriteParticles(1);
    EXPECT_EQ(CRecord::Count(g_spriteParticles), kCount);
    UpdateSpriteParticles(1);
    EXPECT_EQ(g_spriteParticles, nullptr);

    // These texts are never updated; they test the clearing of a long list alone.
    for (int i = 0; i < kCount; ++i) Text("8", 1.0f, 0.5f, 0xFFFFFF);
    ClearTextParticles();
    EXPECT_EQ(g_textParticles, nullptr);
}

}  // namespace
