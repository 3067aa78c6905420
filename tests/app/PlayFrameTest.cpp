// The play frame, NormalProcess, on the world's play harness: drawing and pacing, the view and
// member actions, the use log, and the way into the game over when nobody is left to operate.
#include <gtest/gtest.h>

#include "app/Config.h"
#include "app/GameFlow.h"
#include "app/PlayFrame.h"
#include "platform/FpsDisplay.h"
#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "tests/world/PlayHarness.h"
#include "world/map/View.h"
#include "world/map/ViewEffects.h"
#include "world/rules/Chara.h"
#include "world/rules/CharaList.h"
#include "world/rules/Party.h"
#include "world/rules/UseLog.h"
#include "world/ui/MessageWindow.h"
#include "world/ui/SystemResources.h"

namespace {

using namespace worldtest;

constexpr int kTurnLeft = 8;         // A
constexpr int kTurnRight = 9;        // S
constexpr int kPreviousMember = 10;  // D
constexpr uint32_t kCompassColour = 0x30C060;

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
    // The rate's text at the top left: there only with the setting.
    FpsDisplayLinks& links = GetFpsDisplayLinks();
    links.screen = g_screen;
    links.systemFont = g_systemFont.get();
    links.shadowColor = [] { return 0x000000u; };
    links.fpsColor = [] { return 0xFFFFFFu; };
    links.measuredFps = [] { return 30.0; };
    auto corner = [&] {
        uint64_t sum = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x) sum = sum * 31 + Shown(x, y);
        return sum;
    };
    Play(1);
    const uint64_t without = corner();
    g_showFPS = 1;
    Play(1);
    EXPECT_NE(corner(), without);
    g_showFPS = 0;
    Play(1);
    EXPECT_EQ(corner(), without);
    links = FpsDisplayLinks{};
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
