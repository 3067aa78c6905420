// The modal loops of the message window on the headless schedule: the paged message, the
// cursor selection and the number entry, their sounds, trace lines and answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "tests/world/WindowTestSupport.h"
#include "world/model/Chara.h"
#include "world/model/Map.h"
#include "world/model/TargetOrigin.h"
#include "world/view/MapRender.h"
#include "world/view/Particles.h"
#include "world/view/View.h"

namespace worldtest {
namespace {

using kestu::Cp932Literal;
namespace vk = kestu::vk;

constexpr int kZ = 0x5A;  // decide (action 6)
constexpr int kX = 0x58;  // cancel (action 7)

std::string Numbered(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? "\nline " : "line ") + std::to_string(i);
    return text;
}

// The loops under test do not return until they are answered, so keys and probes must be booked
// beforehand. A test pushes its text, calls Start, books keys by frame and probes by present, and
// then enters the loop. The window sits at cell (2, 20), and its content of 20 x 5 cells starts
// one cell further in, at (3, 21).
class Loops : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // PieceShown looks at frames after the loop has ended, so the host has to keep them. A
        // frame that was not kept counts as not showing the piece.
        host_.SetKeptFrames(64);
        window_.Init(2, 20, 20, 5, 3);
    }
    // Frame k (from 1) of the loop that runs next pumps the k-th pump from here.
    void Start() {
        // The host's counts run on from loop to loop, so Start belongs right before the keys of
        // each loop are booked. With an old base the keys would fall into frames already past.
        pump0_ = host_.PumpCount();
        present0_ = host_.PresentCount();
    }
    void Tap(int frame, int key) { TapAt(pump0_ + frame, key); }
    // The key is down from `frame` up to the frame before `releaseFrame`: Hold(3, 12, key) covers
    // frames 3 to 11.
    void Hold(int frame, int releaseFrame, int key) {
        DownAt(pump0_ + frame, key);
        UpAt(pump0_ + releaseFrame, key);
    }
    // What `probe` reads right after each of the loop's first `presents` presents.
    template <class Probe>
    void Record(int presents, std::vector<int>& out, Probe probe) {
        // Each callback holds `out` by reference and its own copy of the probe, so the vector must
        // live until the loop has returned.
        for (int i = 1; i <= presents; ++i)
            host_.AtPresent(present0_ + i,
                            [&out, probe](kestu::HeadlessHost&) { out.push_back(probe()); });
    }
    int Presents() const { return host_.PresentCount() - present0_; }
    // The present count at which the loop's "window ..." line was written, -1 without one.
    int ReadyAt() const {
        // trace_ and tracePresents_ are parallel, one present count for each trace line. The first
        // match is taken, so a test that runs several loops must empty both before it asks about a
        // later one.
        for (size_t i = 0; i < trace_.size(); ++i)
            if (trace_[i].rfind("window ", 0) == 0) return tracePresents_[i] - present0_;
        return -1;
    }
    // The 16 x 16 skin piece at (sx, sy) is at (dx, dy) of the loop's present n.
    bool PieceShown(int n, int dx, int dy, int sx, int sy) {
        // The kept frame is one row of pixels after another, 640 to a row. All 256 pixels of the
        // piece have to match the skin.
        const std::vector<uint32_t>* frame = host_.KeptFrame(present0_ + n);
        if (frame == nullptr) return false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if ((*frame)[(dy + y) * 640 + dx + x] != FrameSkinPixel(sx + x, sy + y))
                    return false;
        return true;
    }

    CMessageWindow window_;
    int pump0_ = 0;
    int present0_ = 0;
};

// ---- Message ----------------------------------------------------------------------------------

TEST_F(Loops, WithPagingTheTextScrollsALineAFrameUntilTheNewestIsInView) {
    // Twelve lines in five rows scroll by 12 - 5 = 7 at most.
    window_.PushString(Numbered(12).c_str(), kTextColour, 0);
    Start();
    std::vector<int> scrolls;
    Record(8, scrolls, [this] { return window_.scroll; });
    // The key arrives in frame 9, which ends the loop before it presents again. That is why the
    // count below is 8.
    Tap(9, kZ);
    EXPECT_EQ(window_.Message(true), 1);
    // The first frame already scrolls by one, the seventh reaches the limit, and the eighth stays
    // there.
    EXPECT_EQ(scrolls, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 7}));
    EXPECT_EQ(Presents(), 8);
    EXPECT_EQ(WindowLines().back(), "window message \"line 7\" 0");
    EXPECT_EQ(window_.pageStart, 7);
    // This is the index of the newest line, counted from 0, not the number of lines.
    EXPECT_EQ(window_.savedLineCount, 11);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"decide"}));
}

TEST_F(Loops, WithoutPagingThePageStaysAndTheActionsScrollWithMarks) {
    window_.PushString(Numbered(12).c_str(), kTextColour, 0);
    Start();
    std::vector<int> scrolls;
    Record(14, scrolls, [this] { return window_.scroll; });
    Hold(3, 12, vk::kNext);    // action 14
    Hold(12, 14, vk::kPrior);  // action 13
    Tap(15, kX);
    EXPECT_EQ(window_.Message(false), 0);
    // Next is down in frames 3 to 11 and moves the view one line a frame until it stops at 7 in
    // frame 9. Prior is down in frames 12 and 13 and takes it back to 5, where it stays after the
    // release.
    EXPECT_EQ(scrolls, (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 6, 5, 5}));
    EXPECT_EQ(ReadyAt(), 1);
    EXPECT_EQ(WindowLines().back(), "window message \"line 0\" 0");
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"cancel"}));
    // The marks of presents 2 (at the top) and 10 (at the bottom): a frame draws them before it
    // scrolls.
    const int right = 16 * (2 + 20), top = 16 * 20;
    EXPECT_TRUE(PieceShown(2, right - 16, top, 0, 16));  // up: inactive
    EXPECT_TRUE(PieceShown(2, right, top, 16, 32));      // down: active
    EXPECT_TRUE(PieceShown(10, right - 16, top, 0, 32));
    EXPECT_TRUE(PieceShown(10, right, top, 16, 16));
    // The next loop starts where the newest line is the last one shown.
    EXPECT_EQ(window_.pageStart, 7);
    Start();
    Tap(2, kZ);
    EXPECT_EQ(window_.Message(false), 1);
    EXPECT_EQ(WindowLines().back(), "window message \"line 7\" 0");
}

TEST_F(Loops, TheTypewriterRevealsOneUnitAFrameOrTenWhileFastIsHeld) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "normal");
        // ReadyAt takes the first "window" line it finds, so the line of the normal pass has to go
        // before the fast pass. Both lists are emptied together because they share their indices.
        trace_.clear();
        tracePresents_.clear();
        window_.Clear();
        window_.PushString(std::string(30, 'a').c_str(), kTextColour, 1);
        Start();
        if (fast) Hold(1, 10, vk::kControl);
        // Frame 40 lies beyond the end of the typing in both passes, so the key cannot interfere
        // with the time measured.
        Tap(40, kZ);
        EXPECT_EQ(window_.Message(true), 1);
        // Thirty glyphs with a delay of 1 take 30 frames at one unit a frame and 3 frames at ten.
        // Control is held through frame 9, well past the third.
        EXPECT_EQ(ReadyAt(), fast ? 3 : 30);
    }
}

TEST_F(Loops, TheWaitMarkAnimatesOnceTheTextIsComplete) {
    window_.PushString("done", kTextColour, 0);
    Start();
    // The loop ends in frame 5, which leaves four presents. Each shows the next 16-pixel piece of
    // the mark, in the window's bottom border.
    Tap(5, kZ);
    window_.Message(true);
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(PieceShown(n, 16 * 22, 16 * 26, 16 * (n - 1), 48)) << n;
}

TEST_F(Loops, AMissingKeyEndsAtTheHostsLimitInsteadOfHanging) {
    window_.PushString("wait", kTextColour, 0);
    // The limit is an absolute present count, so the 30 are added to the current one. It has to be
    // set anew before each loop, because the loop before has just run into it.
    host_.SetLimits(host_.PresentCount() + 30, kestu::HeadlessHost::kDefaultPumpLimit,
                    kestu::HeadlessHost::kDefaultTimeLimitMs);
    EXPECT_THROW(window_.Message(true), kestu::LimitHit);
    host_.SetLimits(host_.PresentCount() + 30, kestu::HeadlessHost::kDefaultPumpLimit,
                    kestu::HeadlessHost::kDefaultTimeLimitMs);
    // Select without an option would run the message loop a second time, so one is added to reach
    // the selection's own loop.
    window_.PushOption(1);
    EXPECT_THROW(window_.Select(0, -1, nullptr, 0), kestu::LimitHit);
    host_.SetLimits(host_.PresentCount() + 30, kestu::HeadlessHost::kDefaultPumpLimit,
                    kestu::HeadlessHost::kDefaultTimeLimitMs);
    EXPECT_THROW(window_.InputNumber(0, 0), kestu::LimitHit);
}

// ---- Select -----------------------------------------------------------------------------------

TEST_F(Loops, SelectWithoutOptionsIsAPagedMessageAnsweringMinusOne) {
    // The 77 is a marker: with no options there is nothing to report, so Select must leave the
    // caller's value alone.
    window_.PushString("no options", kTextColour, 0);
    intptr_t value = 77;
    Start();
    Tap(2, kZ);
    EXPECT_EQ(window_.Select(0, 0, &value, 0), -1);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(WindowLines().back(), "window message \"no options\" 0");
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"decide"}));
}

TEST_F(Loops, TheCursorMovesWrapsAndDecides) {
    struct Press {
        int frame;
        int key;
    };
    struct Case {
        const char* what;
        int options;
        int initial;
        int cancel;
        std::vector<Press> presses;
        int answer;
        std::vector<std::string> sounds;
    };
    const std::vector<std::string> decide = {"decide"};
    // A tap in frame 2 comes too early and is ignored without a sound, as the last case shows, so
    // the other cases start at frame 3. An initial index outside the options is moved to the
    // nearest one. A cancel index outside them, such as -5 or 3 with three options, switches the
    // cancel key off. With a single option the cursor comes back to where it was, but its sound is
    // still played.
    const Case cases[] = {
        {"decide at once", 3, 0, -1, {{3, kZ}}, 0, decide},
        {"up from the first wraps to the last",
         3,
         0,
         -1,
         {{3, vk::kUp}, {6, kZ}},
         2,
         {"cursor", "decide"}},
        {"down from the last wraps to the first",
         3,
         2,
         -1,
         {{3, vk::kDown}, {6, kZ}},
         0,
         {"cursor", "decide"}},
        {"down twice",
         3,
         0,
         -1,
         {{3, vk::kDown}, {5, vk::kDown}, {8, kZ}},
         2,
         {"cursor", "cursor", "decide"}},
        {"one option stays", 1, 0, -1, {{3, vk::kUp}, {6, kZ}}, 0, {"cursor", "decide"}},
        {"initial -3 starts at the first", 3, -3, -1, {{3, kZ}}, 0, decide},
        {"initial 99 starts at the last", 3, 99, -1, {{3, kZ}}, 2, decide},
        {"cancel answers the cancel index", 3, 0, 1, {{4, kX}}, 1, {"cancel"}},
        {"a cancel index equal to the count ignores cancel",
         3,
         0,
         3,
         {{4, kX}, {6, kZ}},
         0,
         decide},
        {"a negative cancel index ignores cancel", 3, 0, -5, {{4, kX}, {6, kZ}}, 0, decide},
        {"decide before the option is revealed waits", 3, 1, -1, {{2, kZ}, {5, kZ}}, 1, decide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one window, so the text and options of the case before have to go first.
        window_.Clear();
        window_.PushString("Pick one:", kTextColour, 0);
        for (int i = 0; i < c.options; ++i) {
            window_.PushOption(10 * (i + 1));
            window_.PushString(("option " + std::to_string(i)).c_str(), kTextColour, 0);
        }
        // The sound log runs on through all cases, so its length is noted here and the comparison
        // covers just what comes after it.
        const size_t soundsBefore = Sounds().size();
        Start();
        for (const Press& p : c.presses) Tap(p.frame, p.key);
        intptr_t value = 0;
        EXPECT_EQ(window_.Select(c.initial, c.cancel, &value, 0), c.answer);
        // Option i was pushed with the value 10 x (i + 1). The value reported belongs to the
        // answer even when the answer came from the cancel key: cancel index 1 gives 20.
        EXPECT_EQ(value, 10 * (c.answer + 1));
        const std::vector<std::string> sounds = Sounds();
        EXPECT_EQ(std::vector<std::string>(sounds.begin() + long(soundsBefore), sounds.end()),
                  c.sounds);
        EXPECT_EQ(WindowLines().back(), "window select \"Pick one:\" " + std::to_string(c.options));
    }
}

TEST_F(Loops, TheChosenOptionStaysMarkedAndANewLineFollows) {
    window_.PushString("Pick one:", kTextColour, 0);
    window_.PushOption(5);
    window_.PushString("yes", kTextColour, 0);
    window_.PushOption(6);
    window_.PushString("no", kTextColour, 0);
    Start();
    Tap(3, vk::kDown);
    Tap(6, kZ);
    EXPECT_EQ(window_.Select(0, -1, nullptr, 0), 1);
    // Select adds an empty plain line after the options, so that text pushed next does not run on
    // from the last of them. The question and the two options have indices 0 to 2, which makes
    // this one 3.
    const CTextLine* fresh = window_.lines;
    EXPECT_EQ(fresh->kind, kLineText);
    EXPECT_EQ(fresh->index, 3);
    EXPECT_EQ(fresh->indent, 0);
    EXPECT_EQ(fresh->glyphs, nullptr);
    EXPECT_EQ(fresh->Older()->kind, kLineChosen);
    EXPECT_EQ(fresh->Older()->Older()->kind, kLineOption);
    // The saved index is that of the last option line, not of the line added after it.
    EXPECT_EQ(window_.savedLineCount, 2);
    // With the count back at 0 the next selection numbers its options from 0 again. The old option
    // lines stay in the list behind the plain line.
    EXPECT_EQ(window_.optionCount, 0);
    // Drawn again, the chosen option keeps its hand, not animated.
    window_.Draw();
    window_.Show();
    window_.lines->RevealAll(window_, 0, 5, 1, kNoSelection);
    const std::vector<uint32_t> screen(g_screen->pixels, g_screen->pixels + 640 * 480);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(screen[(16 * (21 + 2) + y) * 640 + 16 * 3 + x], FrameSkinPixel(x, 64 + y));
}

// The view follows the cursor's option down to its continuation lines, as long as the option
// itself stays on the top row; moving back to the first option shows the text before it.
TEST_F(Loops, SelectScrollsToTheOptionWithItsContinuations) {
    struct Case {
        int rows;
        int scroll;  // once the option's line is found
    };
    for (const Case& c : {Case{3, 4}, Case{2, 4}, Case{8, 0}}) {
        SCOPED_TRACE(c.rows);
        CMessageWindow window;
        // Six cells are 12 units, and the option's indent leaves 10, so the 22 letters pushed
        // below break into 10, 10 and 2.
        window.Init(0, 0, 6, c.rows, 2);
        window.PushString("Title", kTextColour, 0);  // line 0
        for (int i = 0; i < 3; ++i) {                // lines 1 to 3
            window.PushOption(i);
            window.PushString("short", kTextColour, 0);
        }
        window.PushOption(3);  // lines 4 to 6: ten units a line beside the indent
        window.PushString((std::string(10, 'a') + std::string(10, 'b') + "cc").c_str(), kTextColour,
                          0);
        window.PushOption(4);  // line 7
        window.PushString("e", kTextColour, 0);
        Start();
        std::vector<int> scrolls;
        Record(8, scrolls, [&window] { return window.scroll; });
        // The moves go 3, 2, 1, 0 and then round to 4.
        for (int frame : {4, 6, 8, 10}) Tap(frame, vk::kUp);  // a tap in each other frame
        Tap(14, kZ);
        EXPECT_EQ(window.Select(3, -1, nullptr, 0), 4);  // four up from 3 wrap round to 4
        ASSERT_EQ(scrolls.size(), 8u);
        // Entry 2 belongs to present 3, before the first move in frame 4, so it shows where the
        // view settled for the initial option.
        EXPECT_EQ(scrolls[2], c.scroll);
        // At option 0 (after the third move) the text in front of the options is back.
        EXPECT_EQ(scrolls[7], 0);
    }
}

// While one lives: an 8 x 8 map of empty cells is current, cleared in its own colour by each
// render, and the view and the target origin start from known values; all come back after.
class MapStage {
public:
    // The members take the old globals before the body replaces them, so the destructor can put
    // them back.
    MapStage() : map_(g_currentMap), backColor_(g_backColor), dir_(g_renderDir) {
        g_currentMap = new CMap(8, 8);
        g_backColor = kMapColour;
        g_renderDir = 0;
        g_renderOriginX = 100;
        g_renderOriginY = 50;
    }
    ~MapStage() {
        // The map made by the constructor belongs to the stage and is deleted while the global
        // still points at it. After that the old pointer returns.
        delete g_currentMap;
        g_currentMap = map_;
        g_backColor = backColor_;
        g_renderDir = dir_;
        // The origin is not saved, it goes back to 0, 0. The target origin is cleared because a
        // test may have pointed it at a character of its own, which does not outlive the test.
        g_renderOriginX = g_renderOriginY = 0;
        g_targetOrigin = nullptr;
    }
    // The origin that centres the view on the character, the view left as it was.
    static std::pair<int, int> CentreOn(const CChara& c) {
        // SetRenderCenterCell gives its result by writing the global origin, so that is kept
        // aside, read off and put back. The expected pan can then be worked out without moving the
        // view.
        const int x = g_renderOriginX, y = g_renderOriginY;
        SetRenderCenterCell(c.x, c.y, c.z);
        const std::pair<int, int> centre{g_renderOriginX, g_renderOriginY};
        g_renderOriginX = x;
        g_renderOriginY = y;
        return centre;
    }
    static constexpr uint32_t kMapColour = 0x123456;

private:
    CMap* map_;
    uint32_t backColor_;
    int32_t dir_;
};

// Returns the address of the character it was given, so the call can stand directly in an
// assignment. The caller keeps the character alive.
CChara* StandingAt(CChara& c, int x, int y, int z) {
    c.x = x;
    c.y = y;
    c.z = z;
    return &c;
}

// With focus the view pans in three frames to each option's character as the cursor reaches
// it, ending 120 pixels right of the centre, and marks the character; an option without one
// pans to the target origin.
TEST_F(Loops, FocusPansToTheOptionsCharacterAndMarksIt) {
    for (int focus : {1, 2}) {
        SCOPED_TRACE(focus);
        MapStage stage;
        CChara a, b, origin;
        // The three places differ, so every pan has a distance to cover and its steps can be told
        // apart.
        StandingAt(a, 2, 3, 1);
        StandingAt(b, 6, 1, 0);
        g_targetOrigin = StandingAt(origin, 4, 4, 2);
        window_.Clear();
        window_.PushString("Whom?", kTextColour, 0);
        // With focus the option's value is read as the address of a character, and 0 means that
        // the option has none.
        window_.PushOption(reinterpret_cast<intptr_t>(&a));
        window_.PushString("A", kTextColour, 0);
        window_.PushOption(reinterpret_cast<intptr_t>(&b));
        window_.PushString("B", kTextColour, 0);
        window_.PushOption(0);
        window_.PushString("nobody", kTextColour, 0);
        PatternScreen();
        window_.Draw();
        Start();
        std::vector<int> xs, ys, marks;
        Record(18, xs, [] { return g_renderOriginX; });
        Record(18, ys, [] { return g_renderOriginY; });
        // Both marks go into one number, the tens for a and the units for b, so each entry shows
        // who was marked at that present.
        Record(18, marks, [&a, &b] { return a.marks * 10 + b.marks; });
        // Keys count frames while the records count presents, and a pan makes three extra presents
        // within one frame. Frame 3 therefore gives presents 3 to 5 for the pan and 6 for itself,
        // and the tap in frame 4 comes before present 7.
        Tap(4, vk::kDown);
        Tap(7, vk::kDown);
        Tap(11, kZ);
        intptr_t value = 77;
        EXPECT_EQ(window_.Select(0, -1, &value, focus), 2);
        EXPECT_EQ(value, 0);
        // Hide puts back what the window holds as its background, which is what the screen is
        // compared with at the end.
        window_.Hide();
        // Frames 1 and 2 find the first option; frame 3 pans to it (presents 3 to 5); so on.
        std::vector<int> wantX(18), wantY(18);
        // The pan starts from the origin that the stage has set, and the first two presents still
        // show it unchanged.
        std::pair<int, int> from{100, 50};
        std::fill(wantX.begin(), wantX.begin() + 2, 100);
        std::fill(wantY.begin(), wantY.begin() + 2, 50);
        int at = 2;
        for (const CChara* c : {&a, &b, &origin}) {
            const auto [cx, cy] = MapStage::CentreOn(*c);
            const std::pair<int, int> to{cx + 120, cy};
            // Each step is a weighted mean of start and end in whole numbers: from 100 to 220 it
            // gives 140, 180 and 220. Adding a rounded third three times could miss the end, while
            // here step 3 is exactly `to`.
            for (int k = 1; k <= 3; ++k, ++at) {
                wantX[at] = ((3 - k) * from.first + k * to.first) / 3;
                wantY[at] = ((3 - k) * from.second + k * to.second) / 3;
            }
            // Three presents at rest lie between two pans. After the last pan the bound of 18 cuts
            // them to one.
            for (int rest = 0; rest < 3 && at < 18; ++rest, ++at) {  // until the next pan
                wantX[at] = to.first;
                wantY[at] = to.second;
            }
            // The next pan starts where this one ended.
            from = to;
        }
        EXPECT_EQ(xs, wantX);
        EXPECT_EQ(ys, wantY);
        // The mark left on a character equals the focus argument, 1 or 2, and it is still there
        // after the cursor has moved on.
        EXPECT_EQ(a.marks, focus);
        EXPECT_EQ(b.marks, focus);
        EXPECT_EQ(origin.marks, 0);       // the target origin is followed, not marked
        EXPECT_EQ(marks[2], focus * 10);  // marked in its first pan frame
        // Entry 8 is the first present of the second pan: b is marked by then and a has kept its
        // mark.
        EXPECT_EQ(marks[8], focus * 11);
        // The map was rendered under the window, which took it as its background.
        EXPECT_EQ(Screen(), std::vector<uint32_t>(640 * 480, MapStage::kMapColour));
    }
}

// The pan frames draw the sprite particles where they are, without moving them.
TEST_F(Loops, PanFramesDrawTheParticlesWithoutMovingThem) {
    MapStage stage;
    MakeShadeSprites();
    CChara a;
    StandingAt(a, 2, 3, 1);
    auto* spark = new CSpriteParticle(0x40C0FF);
    spark->x = 2.5f;
    spark->y = 3.5f;
    spark->z = 1;
    // Speed and shrink are not zero, so a single step of the particle would change x or radius.
    // The exact comparisons after the loop rely on that.
    spark->vx = 0.25f;
    spark->radius = 6;
    spark->shrink = 0.1f;
    window_.PushOption(reinterpret_cast<intptr_t>(&a));
    window_.PushString("A", kTextColour, 0);
    window_.Draw();
    Start();
    std::vector<int> drawn;  // pixels off the map's colour round the spark after each present
    Record(6, drawn, [spark] {
        int32_t px = 0, py = 0;
        // The spark is projected with the origin of the moment, so the area examined follows it
        // while the view pans.
        g_currentMap->ProjectPoint(&px, &py, spark->x, spark->y, spark->z, g_renderOriginX,
                                   g_renderOriginY, g_renderDir);
        int off = 0;
        // The square reaches 4 pixels to each side of the projected point and is cut at the
        // screen's edges, so no pixel outside 640 x 480 is read.
        for (int y = std::max(0, py - 4); y <= std::min(479, py + 4); ++y)
            for (int x = std::max(0, px - 4); x <= std::min(639, px + 4); ++x)
                off += PixelAt(*g_screen, x, y) != MapStage::kMapColour;
        return off;
    });
    Tap(6, kZ);
    EXPECT_EQ(window_.Select(0, -1, nullptr, 1), 0);
    window_.Hide();
    EXPECT_EQ(g_spriteParticles, spark);
    EXPECT_EQ(spark->x, 2.5f);
    EXPECT_EQ(spark->radius, 6.0f);
    ASSERT_EQ(drawn.size(), 6u);
    // Entries 2 to 4 are presents 3 to 5, the three pan frames.
    for (int frame = 2; frame < 5; ++frame) EXPECT_GT(drawn[frame], 0) << frame;  // the pan
    // The particle was made with new and sits in a global list, so the list is emptied before
    // another test can meet it.
    ClearSpriteParticles();
}

TEST_F(Loops, FocusOnAnOptionWithoutCharacterAndNoTargetOriginKeepsTheView) {
    MapStage stage;
    window_.PushOption(0);
    window_.PushString("nobody", kTextColour, 0);
    PatternScreen();
    // Taken before the window is drawn, so it shows the bare pattern that Hide has to bring back.
    const std::vector<uint32_t> before = Screen();
    window_.Draw();
    Start();
    Tap(3, kZ);
    EXPECT_EQ(window_.Select(0, -1, nullptr, 1), 0);
    window_.Hide();
    // Frames 1 and 2 present once each and frame 3 decides. A pan would have added three presents
    // and left the map's colour where the pattern was.
    EXPECT_EQ(Presents(), 2);
    EXPECT_EQ(g_renderOriginX, 100);
    EXPECT_EQ(g_renderOriginY, 50);
    EXPECT_EQ(Screen(), before);
}

// ---- InputNumber ------------------------------------------------------------------------------

TEST_F(Loops, TheNumberEntryEditsAndAnswers) {
    struct Press {
        int frame;
        int key;
        int release = 0;  // frame of release for a held key; 0: a tap
    };
    struct Case {
        const char* what;
        int initial;
        int cancelValue;
        std::vector<Press> presses;
        int answer;
        const char* typed;  // what the line holds after the question
        const char* sound;
    };
    const int bs = vk::kBack;
    // The arguments are held to 1000000000 either way, but typed digits are not: ten nines stay on
    // the line and read as INT_MAX, and up then rewrites the line as 2147483647. Held down, the
    // count from 2 stops at 0 even with frames to spare. From 1, a release and a second press are
    // needed to reach -1. Backspace held in frames 2 to 13 removes the 7 at once and the 6 when it
    // repeats. An eleventh character is ignored.
    const Case cases[] = {
        {"(0, 5) starts empty; decide answers 5", 0, 5, {{3, kZ}}, 5, "", "decide"},
        {"Enter decides too", 0, 5, {{3, vk::kReturn}}, 5, "", "decide"},
        {"an initial number is there to start with", 42, 0, {{3, kZ}}, 42, "42", "decide"},
        {"cancel answers cancelValue", 42, 7, {{3, kX}}, 7, "42", "cancel"},
        {"\"-\" alone answers cancelValue", 0, 5, {{2, 0xBD}, {4, vk::kReturn}}, 5, "-", "decide"},
        {"numpad minus", 0, 5, {{2, 0x6D}, {3, 0x63}, {5, kZ}}, -3, "-3", "decide"},
        {"digits of both rows", 0, 0, {{2, 0x31}, {3, 0x62}, {5, kZ}}, 12, "12", "decide"},
        {"Backspace removes the last", 123, 0, {{2, bs}, {4, kZ}}, 12, "12", "decide"},
        {"Backspace repeats once held for ten frames",
         1234567,
         0,
         {{2, bs, 14}, {16, kZ}},
         12345,
         "12345",
         "decide"},
        {"Delete empties", 99, 0, {{2, vk::kDelete}, {3, 0x37}, {5, kZ}}, 7, "7", "decide"},
        {"up adds one", 41, 0, {{2, vk::kUp}, {4, kZ}}, 42, "42", "decide"},
        {"down takes one", 41, 0, {{2, vk::kDown}, {4, kZ}}, 40, "40", "decide"},
        {"up on \"-\" reads it as 0", 0, 9, {{2, 0xBD}, {3, vk::kUp}, {5, kZ}}, 1, "1", "decide"},
        {"holding down stops at 0 until released",
         2,
         9,
         {{2, vk::kDown, 30}, {32, kZ}},
         0,
         "0",
         "decide"},
        {"past 0 after a release",
         1,
         9,
         {{2, vk::kDown, 4}, {5, vk::kDown}, {7, kZ}},
         -1,
         "-1",
         "decide"},
        {"ten characters at most",
         0,
         0,
         {{2, 0x31},
          {4, 0x32},
          {6, 0x33},
          {8, 0x34},
          {10, 0x35},
          {12, 0x36},
          {14, 0x37},
          {16, 0x38},
          {18, 0x39},
          {20, 0x30},
          {22, 0x35},
          {24, kZ}},
         1234567890,
         "1234567890",
         "decide"},
        {"a digit and Backspace in one frame cancel out",
         12,
         0,
         {{2, 0x33}, {2, bs}, {4, kZ}},
         12,
         "12",
         "decide"},
        {"arguments beyond the bounds are held to them",
         2000000000,
         -2000000000,
         {{3, kX}},
         -1000000000,
         "1000000000",
         "cancel"},
        {"an initial beyond the bounds decides as the bound",
         2000000000,
         0,
         {{3, kZ}},
         1000000000,
         "1000000000",
         "decide"},
        {"ten nines read as the largest int",
         0,
         0,
         {{2, 0x39},
          {4, 0x39},
          {6, 0x39},
          {8, 0x39},
          {10, 0x39},
          {12, 0x39},
          {14, 0x39},
          {16, 0x39},
          {18, 0x39},
          {20, 0x39},
          {22, kZ}},
         INT_MAX,
         "9999999999",
         "decide"},
        {"one more than the largest int stays there",
         0,
         0,
         {{2, 0x39},
          {4, 0x39},
          {6, 0x39},
          {8, 0x39},
          {10, 0x39},
          {12, 0x39},
          {14, 0x39},
          {16, 0x39},
          {18, 0x39},
          {20, 0x39},
          {22, vk::kUp},
          {24, kZ}},
         INT_MAX,
         "2147483647",
         "decide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_.Clear();
        window_.PushString("How many? ", kTextColour, 0);
        const size_t soundsBefore = Sounds().size();
        Start();
        for (const Press& p : c.presses) {
            // A release frame of 0 marks a tap, so a held key needs a release frame above 0.
            if (p.release > 0)
                Hold(p.frame, p.release, p.key);
            else
                Tap(p.frame, p.key);
        }
        EXPECT_EQ(window_.InputNumber(c.initial, c.cancelValue), c.answer);
        // The entry ends by opening a new line, so the question and the number are one step back.
        // The assertion stops the test before the next line follows a null pointer.
        ASSERT_NE(window_.lines->Older(), nullptr);
        EXPECT_EQ(window_.lines->Older()->Text(), std::string("How many? ") + c.typed);
        EXPECT_EQ(window_.lines->kind, kLineText);
        // Here the saved index is that of the new line, whereas after Select it is one less than
        // the new line's.
        EXPECT_EQ(window_.savedLineCount, window_.lines->index);
        const std::vector<std::string> sounds = Sounds();
        // Typing, deleting and counting up or down make no sound. Just the key that ends the entry
        // is heard.
        EXPECT_EQ(std::vector<std::string>(sounds.begin() + long(soundsBefore), sounds.end()),
                  std::vector<std::string>{c.sound});
    }
}

TEST_F(Loops, TheNumberEntryMakesItsFirstLineAndShowsTheCaret) {
    Start();
    Tap(2, 0x35);
    Tap(5, kZ);
    EXPECT_EQ(window_.InputNumber(0, 0), 5);
    EXPECT_EQ(window_.lines->index, 1);
    EXPECT_EQ(window_.lines->Older()->Text(), "5");
    // The caret after the text typed so far: at present 1 after nothing, at present 3 after "5".
    EXPECT_TRUE(PieceShown(1, 16 * 3, 16 * 21, 0, 80));
    // One typed digit moves the caret 8 pixels to the right. Its piece moves on by 16 pixels a
    // present, so present 3 shows the one at 32.
    EXPECT_TRUE(PieceShown(3, 16 * 3 + 8, 16 * 21, 32, 80));
    // The trace line was written before the 5 was typed and therefore quotes an empty line.
    EXPECT_EQ(WindowLines().back(), "window number \"\" 0");
}

// ---- Trace lines --------------------------------------------------------------------------------

TEST_F(Loops, EveryTextOptionAndLoopLeavesItsTraceLine) {
    window_.PushString(Cp932Literal("こんにちは").c_str(), 0xFFFFFF, 0);
    window_.PushString("\nsay \"hi\"\\", 0x102030, 0);
    Start();
    Tap(2, kZ);
    window_.Message(true);
    window_.Clear();
    window_.PushString(Cp932Literal("どちらにしますか").c_str(), 0xFFFFFF, 0);
    // PushOption leaves no trace line of its own. The first text after it is logged as "option"
    // with its colour, and further text for the same option as "push", as the two strings for
    // option 1 show.
    window_.PushOption(1);
    window_.PushString(Cp932Literal("はい").c_str(), 0xFF8000, 0);
    window_.PushString(Cp932Literal("（今すぐ）").c_str(), 0xFF8000, 0);
    window_.PushOption(2);
    window_.PushString(Cp932Literal("いいえ").c_str(), 0x00FF00, 0);
    Start();
    Tap(4, kZ);
    window_.Select(0, 1, nullptr, 0);
    window_.Clear();
    window_.PushString(Cp932Literal("いくつ？").c_str(), 0xABCDEF, 0);
    Start();
    Tap(3, kZ);
    // The initial 3 is already on the line when the trace line is written, so it is quoted right
    // after the question.
    window_.InputNumber(3, 0);
    const std::vector<std::string> want = {
        "push #FFFFFF \"こんにちは\"",     "push #102030 \"\\nsay \\\"hi\\\"\\\\\"",
        "window message \"こんにちは\" 0", "push #FFFFFF \"どちらにしますか\"",
        "option #FF8000 \"はい\"",         "push #FF8000 \"（今すぐ）\"",
        "option #00FF00 \"いいえ\"",       "window select \"どちらにしますか\" 2",
        "push #ABCDEF \"いくつ？\"",       "window number \"いくつ？3\" 0",
    };
    // The whole list is compared, so an extra, lost or misplaced trace line fails as well.
    EXPECT_EQ(WindowLines(), want);
}

}  // namespace
}  // namespace worldtest
