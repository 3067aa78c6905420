// The play frame, NormalProcess, on the world's play harness: drawing and pacing, the view and
// member actions, the use log, and the way into the game over when nobody is left to operate.
#include <gtest/gtest.h>

#include "app/Config.h"
#include "app/GameFlow.h"
#include "app/PlayFrame.h"
#include "app/builtins/BuiltinTable.h"
#include "platform/Bitmap.h"
#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "tests/world/PlayHarness.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Party.h"
#include "world/model/UseLog.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"
#include "world/window/SystemResources.h"

namespace {

using namespace worldtest;

constexpr int kTurnLeft = 8;         // A
constexpr int kTurnRight = 9;        // S
constexpr int kPreviousMember = 10;  // D
constexpr uint32_t kCompassColour = 0x30C060;
constexpr uint32_t kShadowColour = 0x203040;
constexpr uint32_t kFpsColour = 0xF0D0B0;

class PlayFrame : public ::testing::Test {
protected:
    PlayHarness h;
    CChara* hero = nullptr;

    void SetUp() override {
        h.host.SetKeptFrames(2);
        hero = h.Spawn(kWalker, 4, 4, 3);
        ASSERT_NE(hero, nullptr);
        h.Operate(hero);
        g_compassBitmap.Create(64, 128);
        g_compassBitmap.FillRect(0, 0, 64, 128, kCompassColour);
        g_compassWindow.Init(0, 26, 4, 2, 1);
        g_showFPS = 0;
        g_fixRenderDir = false;
    }
    void TearDown() override {
        g_showFPS = 0;
        g_fixRenderDir = false;
        g_compassBitmap.Create(1, 1);
    }
    // The last frame shown.
    std::vector<uint32_t> ShownFrame() const {
        const auto* frame = h.host.KeptFrame(h.host.PresentCount());
        return frame == nullptr ? std::vector<uint32_t>{} : Rgb(*frame);
    }
    static std::vector<uint32_t> Rgb(std::vector<uint32_t> pixels) {
        for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
        return pixels;
    }
    // `picture` with the rate's text over it as ShowFPS lays it: shadow, then colour.
    static std::vector<uint32_t> WithRate(const std::vector<uint32_t>& picture, const char* text) {
        CBitmap expected(640, 480);
        std::copy(picture.begin(), picture.end(), expected.pixels);
        expected.DrawText(1, 1, text, *g_systemFont, kShadowColour, 256);
        expected.DrawText(0, 0, text, *g_systemFont, kFpsColour, 256);
        return Rgb(std::vector<uint32_t>(expected.pixels, expected.pixels + 640 * 480));
    }
    // A pixel of the last frame shown.
    uint32_t Shown(int x, int y) const {
        const auto* frame = h.host.KeptFrame(h.host.PresentCount());
        return frame == nullptr ? ~0u : (*frame)[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF;
    }
    // The play frame as a map function runs it: the pump, then NormalProcess.
    void Play(int draw) {
        PeekAllMessage();
        NormalProcess(draw);
    }
};

TEST_F(PlayFrame, WithoutDrawingNothingShowsAndNothingWaits) {
    hero->actionGauge = 0;
    const int presents = h.host.PresentCount();
    const double now = h.host.NowMs();
    NormalProcess(0);
    EXPECT_EQ(h.host.PresentCount(), presents);
    EXPECT_EQ(h.host.NowMs(), now);
    EXPECT_FLOAT_EQ(hero->actionGauge, kApStand);  // the characters moved on all the same
}

TEST_F(PlayFrame, DrawingShowsOnePacedFrameWithTheCompassAndTheRateOnlyWhenAsked) {
    Play(1);  // the clock's base
    const int presents = h.host.PresentCount();
    const double last = h.host.Frames().back().ms;
    Play(1);
    ASSERT_EQ(h.host.PresentCount(), presents + 1);
    EXPECT_NEAR(h.host.Frames().back().ms - last, 1000.0 / 30, 1e-6);
    // The compass window at cell (0, 26), its picture 16 pixels into the frame.
    EXPECT_EQ(Shown(40, 26 * 16 + 24), kCompassColour);
    // The rate's text at the top left: there only with the setting, in the scenario's colours.
    h.Scenario().systemColors[6] = kShadowColour;
    h.Scenario().systemColors[15] = kFpsColour;
    for (int i = 0; i < 20; ++i) Play(1);  // the rate measured over ten paced frames
    ASSERT_NEAR(g_measuredFPS, 30.0, 1e-9);
    const std::vector<uint32_t> without = ShownFrame();
    g_showFPS = 1;
    Play(1);
    EXPECT_EQ(ShownFrame(), WithRate(without, "FPS: 30.0"));
    g_showFPS = 0;
    Play(1);
    EXPECT_EQ(ShownFrame(), without);
}

// The ShowFPS built-in draws the same text on the screen surface, the setting off.
TEST_F(PlayFrame, TheShowFpsBuiltInDrawsTheMeasuredRate) {
    h.Scenario().systemColors[6] = kShadowColour;
    h.Scenario().systemColors[15] = kFpsColour;
    const BuiltinEntry* entry = nullptr;
    for (int i = 0; i < kBuiltinCount; ++i)
        if (std::string(GetBuiltinTable()[i].name) == "ShowFPS") entry = &GetBuiltinTable()[i];
    ASSERT_NE(entry, nullptr);
    const struct {
        double rate;
        const char* text;
    } rates[] = {{0.0, "FPS: 0.0"}, {29.96, "FPS: 30.0"}};
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.text);
        g_screen->FillRect(0, 0, 640, 480, 0x204060);
        const std::vector<uint32_t> before(g_screen->pixels, g_screen->pixels + 640 * 480);
        g_measuredFPS = rate.rate;
        entry->handler();
        EXPECT_EQ(Rgb(std::vector<uint32_t>(g_screen->pixels, g_screen->pixels + 640 * 480)),
                  WithRate(before, rate.text));
    }
}

TEST_F(PlayFrame, TheTurnActionsTurnTheViewUnlessItIsFixed) {
    struct Row {
        std::vector<int> actions;
        bool fixed;
        int32_t dir;
    };
    const Row rows[] = {
        {{kTurnLeft, kTurnRight}, false, 0},
        {{kTurnLeft}, false, 3},
        {{kTurnRight}, false, 1},
        {{kTurnLeft}, true, 0},
        {{kTurnLeft, kTurnRight}, true, 0},
    };
    for (const Row& row : rows) {
        PeekAllMessage();  // the keys of the row before are up
        g_renderDir = 0;
        g_fixRenderDir = row.fixed;
        for (int action : row.actions) h.Tap(action);
        Play(0);
        EXPECT_EQ(g_renderDir, row.dir) << row.actions.size() << " fixed " << row.fixed;
    }
}

TEST_F(PlayFrame, AUseIsSeenOnlyUntilTheNextFrame) {
    AddItemUseRecord(hero, nullptr);
    AddMagicUseRecord(hero, nullptr);
    ASSERT_NE(g_useRecords, nullptr);
    NormalProcess(0);
    EXPECT_EQ(g_useRecords, nullptr);
}

// Switching to a living member glides the view to it in three frames with the compass.
TEST_F(PlayFrame, SwitchingMembersGlidesTheViewToTheNewOne) {
    CChara* other = h.Spawn(kWalker, 6, 2, 3);
    ASSERT_NE(other, nullptr);
    other->frozen = 1;  // no AI: it would follow the hero away from its place
    CParty party("P");
    ASSERT_TRUE(party.AddMember(hero));
    ASSERT_TRUE(party.AddMember(other));
    hero->party = other->party = &party;
    Play(1);
    const int presents = h.host.PresentCount();
    h.Tap(kPreviousMember);
    Play(1);
    EXPECT_EQ(g_currentChara, other);
    EXPECT_EQ(h.host.PresentCount(), presents + 3 + 1);
    EXPECT_EQ(g_renderCenterX, 6);
    EXPECT_EQ(g_renderCenterY, 2);
    hero->party = other->party = nullptr;
    g_currentChara = hero;
}

// The party all dead: the switch leaves nobody in control and the frame goes on without a
// player; the next frame runs the scene 10 frames, then the built-in game over ends the game.
TEST_F(PlayFrame, SwitchingInADeadPartyLeadsIntoTheGameOver) {
    CChara* other = h.Spawn(kWalker, 6, 2, 3);
    ASSERT_NE(other, nullptr);
    CParty party("P");
    ASSERT_TRUE(party.AddMember(hero));
    ASSERT_TRUE(party.AddMember(other));
    hero->party = other->party = &party;
    hero->life = other->life = 0;
    h.Tap(kPreviousMember);
    Play(1);
    EXPECT_EQ(g_currentChara, nullptr);
    const int presents = h.host.PresentCount();
    // Decide once the game-over picture is up: 10 frames of the map, 15 of the fade and 15 of
    // the transition.
    h.host.AtPresent(presents + 40, [](kestu::HeadlessHost& host) { host.Tap('Z'); });
    EXPECT_THROW(Play(1), CInitHandler);
    EXPECT_EQ(h.host.PresentCount(), presents + 40);
    hero->party = other->party = nullptr;
}

}  // namespace
