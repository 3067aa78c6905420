// The drawing of characters: the frame a motion picks and the timers it runs, the stamp a mode
// and fade choose, damaged definitions, characters met in the map pass, the golden scene in
// the four view directions and the rotation invariant.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "scenario/Sheets.h"
#include "tests/world/Fixtures.h"
#include "tests/world/GoldenSupport.h"
#include "tests/world/PlayHarness.h"
#include "tests/world/StackText.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"

namespace {

using namespace worldtest;

constexpr int kSx = 200, kSy = 200;          // where the test frames stand
constexpr int kProbeX = 220, kProbeY = 210;  // a point inside every figure's body
constexpr uint32_t kBackground = 0x404040;

// What a frame was drawn as: the colour of its body at the probe (the background when nothing
// was drawn there) and the frame and timer after the call.
struct Drawn {
    uint32_t probe;
    int frame;
    int timer;
};

// Each test draws through the harness onto g_screen and reads pixels back. The test sheet gives
// frames colours that CharaFrameColour can name, so one pixel inside the body tells which frame
// was picked.
class Drawing : public ::testing::Test {
protected:
    PlayHarness h;

    // Draws one figure on a cleared screen. Frame and timer come in by value and DrawGraphic
    // changes these copies, so the caller gets the new values only through the result. The screen
    // is left as drawn, and tests go on to read other pixels from it.
    Drawn Draw(int32_t def, int set, int motion, int frame, int timer, bool animate, int vd = 0,
               int mode = 0, float alpha = 1.0f) {
        g_screen->FillRect(0, 0, 640, 480, kBackground);
        // The flag is global and makes the drawing advance its timers. It is raised for this one
        // call and lowered again, so that later draws stand still unless they ask otherwise.
        g_animateFlag = animate ? 1 : 0;
        h.Def(def)->DrawGraphic(kSx, kSy, vd, mode, set, motion, &frame, &timer, alpha);
        g_animateFlag = 0;
        return {g_screen->pixels[kProbeY * 640 + kProbeX], frame, timer};
    }
};

// ---- The frame of each motion --------------------------------------------------------------

struct PickCase {
    const char* what;
    int32_t def;
    int set, motion, frame, timer;
    bool animate;
    // These name the frame expected on screen, which may come from another set or motion than the
    // one asked for. With element -1 the other two are not looked at.
    int wantSet, wantMotion, wantElement;  // wantElement -1: nothing drawn
    int frameAfter, timerAfter;
};

// Runs each case through the given draw function and checks three things: the colour at the probe,
// the frame and the timer. The last two matter even where nothing is drawn, as a motion may end
// without a picture.
void CheckPicks(Drawing& t, std::function<Drawn(const PickCase&)> draw,
                const std::vector<PickCase>& cases) {
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawn d = draw(c);
        const uint32_t want = c.wantElement < 0
                                  ? kBackground
                                  : CharaFrameColour(c.def, c.wantSet, c.wantMotion, c.wantElement);
        EXPECT_EQ(d.probe, want) << std::hex << d.probe << " for " << want;
        EXPECT_EQ(d.frame, c.frameAfter);
        EXPECT_EQ(d.timer, c.timerAfter);
    }
}

TEST_F(Drawing, EachMotionPicksItsFrame) {
    // Motion 0 stands, 1 acts, 2 poses, 3 and 4 walk, 5 and 6 dash. Standing and acting use the
    // timer as a countdown: at 0 it is loaded with the duration and lowered in the same pass, so 8
    // reads 7 afterwards. For steps, frame and timer are the step's position and length and stay
    // unchanged. A walk has one standing part after its pictures: with 2 pictures and length 4,
    // (frame - 1) * 3 / 4 gives 0, 0, 1 and 2, and 2 is past the pictures, so it stands.
    const std::vector<PickCase> cases = {
        {"standing shows the idle frame", kWalker, 0, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {"and its second", kWalker, 0, 0, 1, 5, false, 0, 0, 1, 1, 5},
        {"animated, the timer starts at the duration", kWalker, 0, 0, 0, 0, true, 0, 0, 0, 0, 7},
        {"the frame moves on as its timer runs out", kWalker, 0, 0, 0, 1, true, 0, 0, 0, 1, 0},
        {"past the chain: the first, restarted", kWalker, 0, 0, 5, 3, true, 0, 0, 0, 0, 2},
        {"past the chain, still: the first, kept", kWalker, 0, 0, 5, 3, false, 0, 0, 0, 5, 3},
        {"a frame below 0 is past the chain", kWalker, 0, 0, -3, 3, true, 0, 0, 0, 0, 2},
        {"the pose", kWalker, 0, 2, 7, 7, true, 0, 2, 0, 7, 7},
        {"walk 1 of 4", kWalker, 0, 3, 1, 4, true, 0, 3, 0, 1, 4},
        {"walk 2 of 4", kWalker, 0, 3, 2, 4, true, 0, 3, 0, 2, 4},
        {"walk 3 of 4", kWalker, 0, 3, 3, 4, true, 0, 3, 1, 3, 4},
        {"walk 4 of 4 stands", kWalker, 0, 3, 4, 4, true, 0, 0, 0, 4, 4},
        {"the other foot", kWalker, 0, 4, 3, 4, false, 0, 4, 1, 3, 4},
        {"a 2-frame walk of 3: frame 0", kFighter, 0, 3, 1, 3, false, 0, 3, 0, 1, 3},
        {"a 2-frame walk of 3: frame 1", kFighter, 0, 3, 2, 3, false, 0, 3, 1, 2, 3},
        {"a 2-frame walk of 3: the last third stands", kFighter, 0, 3, 3, 3, false, 0, 0, 0, 3, 3},
        {"a dash has no standing part", kWalker, 0, 5, 2, 2, false, 0, 5, 0, 2, 2},
        {"the dash's other foot", kWalker, 0, 6, 1, 2, false, 0, 6, 0, 1, 2},
        {"action frame 0 starts its timer", kFighter, 0, 1, 0, 0, true, 0, 1, 0, 0, 1},
        {"action frame 0 runs out", kFighter, 0, 1, 0, 1, true, 0, 1, 0, 1, 0},
        {"the last action frame", kFighter, 0, 1, 2, 1, true, 0, 1, 2, 3, 0},
        {"past the action: standing, and -1 ends it", kFighter, 0, 1, 3, 0, true, 0, 0, 0, -1, 0},
        {"past the action, still: standing, kept", kFighter, 0, 1, 3, 0, false, 0, 0, 0, 3, 0},
        {"the second set", kFighter, 1, 0, 0, 0, false, 1, 0, 0, 0, 0},
        {"its walk", kFighter, 1, 3, 1, 3, false, 1, 3, 0, 1, 3},
        {"a set below 0 is the first", kFighter, -1, 0, 1, 0, false, 0, 0, 1, 1, 0},
        {"a set at the count is the first", kFighter, 2, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {"a set far past it is the first", kFighter, 99, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {"motion 7 draws nothing", kWalker, 0, 7, 0, 0, true, 0, 0, -1, 0, 0},
        {"motion -1 draws nothing", kWalker, 0, -1, 0, 0, true, 0, 0, -1, 0, 0},
    };
    // The view direction, mode and fade keep Draw's defaults here; only the choice of frame is
    // under test.
    CheckPicks(
        *this,
        [&](const PickCase& c) {
            return Draw(c.def, c.set, c.motion, c.frame, c.timer, c.animate);
        },
        cases);
}

TEST_F(Drawing, AnActionWithoutPicturesLungesWithTheStandingFrame) {
    // Three animated passes shift it 1, 2 and 3 steps toward its facing, twice as far across,
    // then the action ends; a pass without animation draws it where the timer says.
    const int lunge[4][2] = {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}};
    const uint32_t standing = CharaFrameColour(kWalker, 0, 0, 0);
    for (int vd = 0; vd < 4; ++vd) {
        SCOPED_TRACE(vd);
        // Frame and timer live across the three passes, which is why DrawGraphic is called
        // directly: Draw would work on copies and start afresh each time.
        int frame = 0;
        int timer = 0;
        for (int k = 1; k <= 3; ++k) {
            g_screen->FillRect(0, 0, 640, 480, kBackground);
            g_animateFlag = 1;
            h.Def(kWalker)->DrawGraphic(kSx, kSy, vd, 0, 0, 1, &frame, &timer, 1.0f);
            g_animateFlag = 0;
            // The timer is loaded with 3 on the first pass and reads 2, 1, 0 after the passes.
            // Only the third sets the frame to -1, which ends the action.
            EXPECT_EQ(timer, 3 - k);
            EXPECT_EQ(frame, k < 3 ? 0 : -1);
            // The shift grows with the pass. In view direction 0, pass 3 looks at (220 - 6, 210 -
            // 3), that is (214, 207).
            const int x = kProbeX + lunge[vd][0] * k;
            const int y = kProbeY + lunge[vd][1] * k;
            EXPECT_EQ(g_screen->pixels[y * 640 + x], standing) << "pass " << k;
            // The picture moved: the body's edge where it stood before the lunge is gone.
            const int edge = lunge[vd][0] < 0 ? kSx + 28 : kSx + 11;
            // The edge checked is the one the figure moves away from: the right one, x 228, when
            // it lunges left, and the left one, x 211, when it lunges right. A shift of 2 pixels
            // is enough to bare it.
            EXPECT_EQ(g_screen->pixels[kProbeY * 640 + edge], kBackground) << "pass " << k;
        }
    }
    // Without animation the shift is that of the timer as it stands: 3 - 1.
    const Drawn d = Draw(kWalker, 0, 1, 0, 1, false, 2);
    // The timer of 1 means two steps, and in view direction 2 a step is (2, 1), so the body is
    // looked for 4 to the right and 2 down.
    EXPECT_EQ(g_screen->pixels[(kProbeY + 2) * 640 + kProbeX + 4], standing);
    EXPECT_EQ(d.frame, 0);
    EXPECT_EQ(d.timer, 1);
}

// The definitions here contradict themselves: counts that don't match their chains, empty chains,
// no sets at all and extreme durations. Drawing must follow what the chains really hold and fall
// back step by step instead of running past an end.
TEST_F(Drawing, DamagedDefinitionsDrawTheFirstSetOrTheStandingFrame) {
    CharaSpec spec = WalkerSpec();
    spec.id = 10;
    // Set 3 is below this count and yet not in the chain, so the count alone can't tell whether a
    // set exists.
    spec.setCount = 5;  // promises five sets, holds two
    spec.sets.push_back(spec.sets[0]);
    spec.sets[0][3].count = 10;          // walk: a count past its 2 frames
    spec.sets[0][4].count = 0xFFFFFFFF;  // the other foot: the largest count
    spec.sets[0][5].count = 0xFFFFFFFF;
    spec.sets[0][6].count = 0;
    spec.sets[1][3].count = 0;
    h.AddDef(spec);

    CharaSpec empty;  // a first set with only a standing chain, a second set of empty chains
    empty.id = 11;
    // Set 0 has standing pictures and nothing else, set 1 has none of any kind. Asking for set 1
    // therefore forces the standing frame to be borrowed from set 0.
    empty.sets = {{MotionSpec{{{8, 2}}, std::nullopt}}, {}};
    h.AddDef(empty);

    CharaSpec bare;  // one set of empty chains
    bare.id = 12;
    bare.sets = {{}};
    h.AddDef(bare);

    CharaSpec none;  // no sets at all, but a count
    none.id = 13;
    none.setCount = 3;
    h.AddDef(none);

    CharaSpec durations = WalkerSpec();
    durations.id = 14;
    // A duration of 0 leaves the timer at -1 after the first pass, so the frame moves on at once.
    // 0xFFFFFFFF doesn't fit a signed timer and is held as INT_MAX, which reads INT_MAX - 1 after
    // one pass.
    durations.sets[0][0].frames = {{0, 2}, {0xFFFFFFFF, 2}};
    h.AddDef(durations);

    // The rows show the order of the fallbacks. A missing set becomes the first; a motion without
    // a usable picture takes the set's own standing frame; an empty standing chain takes the first
    // set's; and if that is empty too, nothing is drawn. Even then an animated action still ends
    // with -1, so a character can't hang in it, while steps keep their frame and timer.
    const std::vector<PickCase> cases = {
        {"a set the chain lacks is the first", 10, 3, 0, 1, 0, false, 0, 0, 1, 1, 0},
        {"a set it holds", 10, 1, 0, 0, 0, false, 1, 0, 0, 0, 0},
        {"a count past the chain: its start", 10, 0, 3, 1, 4, false, 0, 3, 0, 1, 4},
        {"a count past the chain stands there", 10, 0, 3, 2, 4, false, 0, 0, 0, 2, 4},
        {"the largest count: its start", 10, 0, 4, 1, 4, false, 0, 4, 0, 1, 4},
        {"the largest count stands past it", 10, 0, 4, 2, 4, false, 0, 0, 0, 2, 4},
        {"a dash of the largest count stands past it", 10, 0, 5, 2, 4, false, 0, 0, 0, 2, 4},
        {"a dash of count 0 shows its start", 10, 0, 6, 2, 4, false, 0, 6, 0, 2, 4},
        {"a walk of count 0 only stands", 10, 1, 3, 1, 4, false, 1, 0, 0, 1, 4},
        {"a step of length 0 stands", kWalker, 0, 3, 1, 0, false, 0, 0, 0, 1, 0},
        {"a step frame past the length stands", kWalker, 0, 3, 9, 4, false, 0, 0, 0, 9, 4},
        {"a step frame of INT_MIN stands", kWalker, 0, 3, INT_MIN, 4, false, 0, 0, 0, INT_MIN, 4},
        {"an empty standing chain takes the first set's", 11, 1, 0, 0, 0, true, 0, 0, 0, 0, 7},
        {"no walk chains: standing", 11, 0, 3, 1, 4, false, 0, 0, 0, 1, 4},
        {"no dash chains: standing", 11, 0, 5, 1, 4, false, 0, 0, 0, 1, 4},
        {"no action chains lunge with the first set's standing", 11, 1, 1, 0, 0, true, 0, 0, 0, 0,
         2},
        {"nothing to stand with", 12, 0, 0, 0, 0, true, 0, 0, -1, 0, 0},
        {"nothing to act with: the action ends", 12, 0, 1, 0, 0, true, 0, 0, -1, -1, 0},
        {"nothing to walk with", 12, 0, 3, 1, 4, true, 0, 0, -1, 1, 4},
        {"no sets", 13, 0, 0, 0, 0, true, 0, 0, -1, 0, 0},
        {"a duration of 0 moves on every pass", 14, 0, 0, 0, 0, true, 0, 0, 0, 1, -1},
        {"the largest duration holds the frame", 14, 0, 0, 1, 0, true, 0, 0, 1, 1, INT_MAX - 1},
        {"and counts down from there", 14, 0, 0, 1, INT_MAX - 1, true, 0, 0, 1, 1, INT_MAX - 2},
    };
    CheckPicks(
        *this,
        [&](const PickCase& c) {
            return Draw(c.def, c.set, c.motion, c.frame, c.timer, c.animate);
        },
        cases);
}

// ---- The stamp of a mode and fade ----------------------------------------------------------

TEST_F(Drawing, TheModeAndFadeChooseTheStamp) {
    // The expected stamps are cut from the walker's first standing frame. Its sheet position is
    // kept per view direction, and entry 1 below matches the direction 1 that Draw is given.
    const CCharaGraphic& frame = *h.Def(kWalker)->graphicSets->frames[0];
    using Stamp = std::function<void(CBitmap&, int, int, int, int, int, int)>;
    // The lambdas below give the stamping methods one common signature, so that a case can carry
    // its expected stamp as a value.
    const CBitmap& sheet = g_charaSheet;
    auto plain = [&](CBitmap& d, int x, int y, int sx, int sy, int w, int hh) {
        sheet.PlainStamp(d, x, y, sx, sy, w, hh);
    };
    auto dark = [&](CBitmap& d, int x, int y, int sx, int sy, int w, int hh) {
        sheet.DarkStamp(d, x, y, sx, sy, w, hh);
    };
    auto light = [&](CBitmap& d, int x, int y, int sx, int sy, int w, int hh) {
        sheet.LightStamp(d, x, y, sx, sy, w, hh);
    };
    auto half = [&](CBitmap& d, int x, int y, int sx, int sy, int w, int hh) {
        sheet.HalfStamp(d, x, y, sx, sy, w, hh);
    };
    auto lightHalf = [&](CBitmap& d, int x, int y, int sx, int sy, int w, int hh) {
        sheet.LightHalfStamp(d, x, y, sx, sy, w, hh);
    };
    auto red = [&](CBitmap& d, int x, int y, int sx, int sy, int w, int hh) {
        sheet.RedStamp(d, x, y, sx, sy, w, hh);
    };
    auto blue = [&](CBitmap& d, int x, int y, int sx, int sy, int w, int hh) {
        sheet.BlueStamp(d, x, y, sx, sy, w, hh);
    };
    auto alpha = [&](int weight) -> Stamp {
        // The weight is captured by value because the returned stamp outlives the call that
        // received it.
        return [&, weight](CBitmap& d, int x, int y, int sx, int sy, int w, int hh) {
            sheet.AlphaStamp(d, x, y, sx, sy, w, hh, weight);
        };
    };
    // For the hidden modes, the expected picture is the bare background.
    const Stamp nothing = [](CBitmap&, int, int, int, int, int, int) {};
    struct Case {
        const char* what;
        int mode;
        float alpha;
        int32_t lightMode;
        Stamp stamp;
    };
    // Bit 0 darkens, bit 1 lightens, bit 4 halves, and bits 2 and 5 hide. A fade other than 1
    // blends with weight 256 * alpha, so 0.5 gives 128, and bit 4 halves that to 64. A mark of
    // 0x100 or 0x200 wins over both the effect and the fade. A light mode takes the place of the
    // low bits: 2 turns the hiding mode 4 into light.
    const Case cases[] = {
        {"plain", 0, 1.0f, 0, plain},
        {"dark", 1, 1.0f, 0, dark},
        {"bit 1 is light", 2, 1.0f, 0, light},
        {"half", 16, 1.0f, 0, half},
        {"light half", 18, 1.0f, 0, lightHalf},
        {"bit 2 hides", 4, 1.0f, 0, nothing},
        {"bit 5 hides", 0x20, 1.0f, 0, nothing},
        {"the light mode replaces the low bits", 4, 1.0f, 2, light},
        {"a fade of 0.5 blends 128", 0, 0.5f, 0, alpha(128)},
        {"half-transparent, a fade of 0.5 blends 64", 16, 0.5f, 0, alpha(64)},
        {"a fade blends also what the effect hides", 4, 0.5f, 0, alpha(128)},
        {"a fade below 0 draws nothing", 0, -1.0f, 0, alpha(-256)},
        {"marked red", 0x100 | 16, 0.5f, 0, red},
        {"marked blue", 0x200 | 1, 1.0f, 0, blue},
        {"a mark of 3 is none", 0x300, 1.0f, 0, plain},
        {"bits above the mark are not looked at", 0x1000, 1.0f, 0, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_lightMode = c.lightMode;
        Draw(kWalker, 0, 0, 0, 0, false, 1, c.mode, c.alpha);
        // The result is copied first, as the expected stamp is then made on the same screen.
        const std::vector<uint32_t> made(g_screen->pixels, g_screen->pixels + 640 * 480);
        g_screen->FillRect(0, 0, 640, 480, kBackground);
        // For this frame, 40 by 41 pixels, the picture starts 20 above the given y.
        c.stamp(*g_screen, kSx, kSy - 20, int(frame.sheetX[1]), int(frame.sheetY[1]), 40, 41);
        int differ = 0;
        // The whole screen is compared instead of the probe, so a stamp that is shifted, cut short
        // or too large shows up as well.
        for (int i = 0; i < 640 * 480; ++i) differ += made[size_t(i)] != g_screen->pixels[i];
        EXPECT_EQ(differ, 0);
    }
    // The light mode is global and would otherwise colour the tests that run after this one.
    g_lightMode = 0;
}

// The coordinates go to the ends of the int range, where adding a frame's offset or size could
// overflow before any clipping takes place.
TEST_F(Drawing, AFrameFarOffTheScreenDrawsNothing) {
    CharaSpec tall = WalkerSpec();
    tall.id = 15;
    tall.sets[0][0].frames = {{8, 0xFFFFFFFF, true}};
    h.AddDef(tall);
    for (int x : {INT_MIN, -100000, 100000, INT_MAX}) {
        for (int y : {INT_MIN, 0, INT_MAX}) {
            g_screen->FillRect(0, 0, 640, 480, kBackground);
            int frame = 0, timer = 0;
            h.Def(15)->DrawGraphic(x, y, 0, 0, 0, 0, &frame, &timer, 1.0f);
            // The walker has no action pictures, so this call adds the lunge's shift to the
            // extreme coordinates and goes through the blending stamp too.
            h.Def(kWalker)->DrawGraphic(x, y, 1, 0, 0, 1, &frame, &timer, 0.5f);
        }
    }
    int drawn = 0;
    for (int i = 0; i < 640 * 480; ++i) drawn += g_screen->pixels[i] != kBackground;
    EXPECT_EQ(drawn, 0);
}

// ---- Characters in the map pass --------------------------------------------------------------

TEST_F(Drawing, AStepAcrossTwoCellsAdvancesOncePerPass) {
    // While it steps, a character belongs to two cells, the one it left and the one it enters, and
    // the map pass comes across it in both. Its step must still advance by only one per pass.
    CChara* walker = h.Spawn(kWalker, 3, 3, 2);
    ASSERT_TRUE(walker->Step(2, 0, 1));
    ASSERT_NE(walker->leftCell, nullptr);
    for (int pass = 2; pass <= 4; ++pass) {
        h.Render();
        // The step stands at 1 after Step and reads 2, 3 and 4 over these passes.
        EXPECT_EQ(walker->stepFrame, pass);
        // The mark that tells the second meeting from the first must be back at 0 when the pass
        // ends, or the next pass would take the character as already dealt with.
        EXPECT_EQ(walker->drawnOnce, 0) << "met twice in the pass";
    }
    h.Render();
    // The pass after frame 4 finishes the step: the counter returns to 0 and the cell left behind
    // is let go.
    EXPECT_EQ(walker->stepFrame, 0);
    EXPECT_EQ(walker->leftCell, nullptr);
}

TEST_F(Drawing, TheMapPassStandsACharacterOnItsPartAndClearsItsMarksAndPopups) {
    CChara* walker = h.Spawn(kWalker, 3, 3, 2);
    // A height that is deliberately wrong; the map pass has to put the character back on the
    // surface it stands on, at 1.
    walker->z = 7;
    walker->marks = 1;
    walker->popupCount = 4;
    // The last argument switches animation. With 0 the height, marks and popups are still dealt
    // with but no timer moves; with 1 below, the idle timer is loaded with 8 and lowered to 7.
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, 0, 0);
    EXPECT_EQ(walker->z, 1);
    EXPECT_EQ(walker->marks, 0);
    EXPECT_EQ(walker->popupCount, 0);
    EXPECT_EQ(walker->idleTimer, 0) << "without animation the idle motion stands still";
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, 0, 1);
    EXPECT_EQ(walker->idleTimer, 7);
}

TEST_F(Drawing, ACharacterWithoutDefinitionIsNotDrawnButMoves) {
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, 0, 0);
    // The empty map is drawn and copied before the character exists, as the picture to compare
    // with.
    const std::vector<uint32_t> empty(g_screen->pixels, g_screen->pixels + 640 * 480);
    auto* nobody = new CChara(nullptr, 1);
    EXPECT_EQ(nobody->height, 0);
    // Placing puts the character in a cell and AddMapChara enters it among the map's characters;
    // both are done by hand, since the harness's Spawn works from a definition.
    ASSERT_TRUE(g_currentMap->PlaceChara(4, 4, -1, nobody, 3));
    AddMapChara(nobody);
    // Life and speed are set here because there is no definition to take them from.
    nobody->life = 1;
    nobody->speed = 10;
    ASSERT_TRUE(nobody->Step(2, 0, 1));
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, 0, 1);
    // The animated pass moved the step on although there was nothing to draw, so a character
    // without pictures doesn't get stuck between cells.
    EXPECT_EQ(nobody->stepFrame, 2);
    int differ = 0;
    for (int i = 0; i < 640 * 480; ++i) differ += empty[size_t(i)] != g_screen->pixels[i];
    EXPECT_EQ(differ, 0);
    // Two more passes finish the step: frame 3, then the end. Direction 2 leads toward +x, hence
    // from x 4 to 5.
    h.Render();
    h.Render();
    EXPECT_EQ(nobody->stepFrame, 0);
    EXPECT_EQ(nobody->x, 5);
}

// ---- The golden scene and the rotation invariant --------------------------------------------

constexpr int32_t kHalfWalker = 20;  // a walker drawn half-transparent

// The scene's characters on a 5 x 5 map: where they stand (or start a step), their facing and
// the state they are drawn in.
struct Figure {
    int32_t def;
    int32_t x, y, dir;
    // Applied once the character stands on the map, so it may start a step as well as set fields.
    std::function<void(CChara*)> state;
};

std::vector<Figure> SceneFigures() {
    // Makes a state that freezes a character partway through a step. The step goes one cell on in
    // the character's own facing, so the same figure list also serves the turned map, where the
    // facings are turned too.
    auto stepped = [](int frame) {
        return [frame](CChara* c) {
            ASSERT_TRUE(c->Step(c->dir, 2, 1));
            // Step starts the movement; overwriting the counter then jumps to the wanted frame
            // without running passes that would move the other figures as well.
            c->stepFrame = frame;
        };
    };
    return {
        {kWalker, 0, 0, 0, [](CChara* c) { c->idleFrame = 0; }},  // standing, frame 0
        {kWalker, 2, 0, 1, [](CChara* c) { c->idleFrame = 1; }},  // standing, frame 1
        {kWalker, 4, 0, 0, [](CChara* c) { c->marks = 1; }},      // red
        {kWalker, 6, 0, 1, [](CChara* c) { c->marks = 2; }},      // blue
        {kWalker, 0, 2, 2,
         [](CChara* c) {  // lunging, the second of its three passes
             // The walker has no action pictures, so a timer of 1 shows the lunge shifted by 3 - 1
             // = 2 steps.
             c->actionFrame = 0;
             c->actionTimer = 1;
         }},
        {kWalker, 2, 2, 2, stepped(2)},  // step 2 of 4 across two cells, up a unit
        {kFighter, 4, 2, 3, [](CChara* c) { c->actionFrame = 1; }},  // its own action frames
        {kWalker, 6, 2, 2, [](CChara* c) { c->fade = 0.5f; }},       // AlphaStamp 128
        {kHalfWalker, 0, 4, 3, [](CChara* c) { c->fade = 0.5f; }},   // 64
        {kFighter, 2, 4, 0, [](CChara* c) { c->graphicSet = 1; }},   // a large standing frame
        {kWalker, 4, 4, 3, stepped(2)},                              // step 2 of 4, level
        {kFighter, 6, 4, 3, stepped(2)},                             // 2-frame walk, frame 1
        {kWalker, 1, 6, 1, [](CChara* c) { c->idleFrame = 1; }},
        {kFighter, 5, 6, 2, [](CChara* c) { c->idleFrame = 0; }},
    };
}

// Adds a fixed scene to Drawing, rebuilt for each picture. It gathers the states that are drawn in
// different ways, so that one image covers stamps, motions and steps across cells of different
// height.
class Scene : public Drawing {
protected:
    void SetUp() override {
        CharaSpec half = WalkerSpec();
        half.id = kHalfWalker;
        half.halfTransparent = true;
        h.AddDef(half);
    }

    // The scene's map, turned by one when `rotated` (RotateMap), with its figures on it at the
    // turned cells, facing one further.
    void Build(bool rotated) {
        // Cells run from 0 to 6 both ways. The two kinds of cell alternate like a chessboard, and
        // the one at (3, 2) is replaced by a higher one for a walker to step up to.
        auto* map = new CMap(7, 7);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 7; ++x)
                SetCell(h.World(), *map, x, y, (x + y) % 2 ? "2:0+1d1" : "1:0+1");
        SetCell(h.World(), *map, 3, 2, "1:0+2");
        // RotateMap returns a new map and leaves the first untouched. When turned, only the copy
        // is handed over and the first is deleted here; otherwise the first is handed over and
        // must not be deleted.
        h.UseMap(rotated ? RotateMap(*map) : map);
        if (rotated) delete map;
        for (const Figure& f : SceneFigures()) {
            // A quarter turn on a 7-wide map takes (x, y) to (6 - y, x): the figure at (2, 0)
            // lands on (6, 2). The centre (3, 3) stays where it is, so both maps can be drawn
            // around the same cell.
            const int32_t x = rotated ? 6 - f.y : f.x;
            const int32_t y = rotated ? f.x : f.y;
            CChara* c = h.Spawn(f.def, x, y, f.dir + (rotated ? 1 : 0), 1, 0);
            ASSERT_NE(c, nullptr) << f.x << ", " << f.y;
            f.state(c);
        }
    }

    // The scene drawn, without animation, centred on (3, 3) in view direction d.
    void Render(int d, bool rotated) {
        // The scene is built anew for each picture, so nothing from an earlier one can carry over.
        Build(rotated);
        // The direction is set before the centring, which isn't given one and can only take it
        // from this global. The origin used for drawing below is read after both.
        g_renderDir = d;
        SetRenderCenterCell(3, 3, 1);
        // Animation is off, so the frames and timers set by the figures' states are drawn exactly
        // as they stand.
        g_currentMap->Render(g_renderOriginX, g_renderOriginY, d, 0);
    }
};

// The middle of each of the four views is cut out, and the cuts are laid side by side in one image
// of 1360 by 230 pixels. Direction 2, for example, fills the columns from 680 to 1019.
TEST_F(Scene, GoldenInFourDirections) {
    constexpr int kX = 150, kY = 100, kW = 340, kH = 230;
    CBitmap sheet(kW * 4, kH);
    for (int d = 0; d < 4; ++d) {
        Render(d, false);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                sheet.pixels[y * sheet.width + d * kW + x] =
                    g_screen->pixels[(kY + y) * 640 + kX + x];
    }
    // One stored image holds all four directions, so a change in any of them fails this
    // comparison.
    ExpectGolden("charas", sheet);
}

// Turning the world by one while the view stays must give the same picture as turning the view by
// one while the world stays. This checks drawing order, facings and step offsets in each direction
// without a stored image.
TEST_F(Scene, TurningTheMapAndTheFacingsByOneIsTurningTheView) {
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        // In the last round d + 1 is 4, which is passed on without being wrapped to 0.
        Render(d + 1, false);
        const std::vector<uint32_t> original(g_screen->pixels, g_screen->pixels + 640 * 480);
        Render(d, true);
        int differ = 0;
        for (int i = 0; i < 640 * 480; ++i) differ += original[size_t(i)] != g_screen->pixels[i];
        EXPECT_EQ(differ, 0);
        // The figures are there: each of a few frames' colours shows.
        for (uint32_t colour :
             {CharaFrameColour(kWalker, 0, 0, 1), CharaFrameColour(kWalker, 0, 4, 0),
              CharaFrameColour(kFighter, 0, 1, 1), CharaFrameColour(kFighter, 1, 0, 0)}) {
            // Two empty or wrongly placed pictures would also be equal. Requiring more than 100
            // pixels of each of these colours proves that figures are really in view, among them a
            // step, an action and the second graphic set.
            int count = 0;
            for (uint32_t pixel : original) count += pixel == colour;
            EXPECT_GT(count, 100) << std::hex << colour;
        }
    }
}

}  // namespace
