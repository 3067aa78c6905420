// The operated character under the player's control, the common update of every character
// (regeneration, clamps, death) and the view that follows the operated character.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "tests/world/PlayHarness.h"
#include "tests/world/StackText.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Party.h"
#include "world/view/View.h"

namespace {

using namespace worldtest;

constexpr int kRun = 12;
constexpr int kCommand = 6;

class Control : public ::testing::Test {
protected:
    PlayHarness h;
    CChara* hero = nullptr;

    void SetUp() override {
        hero = h.Spawn(kWalker, 3, 3, 3);
        h.Operate(hero);
    }

    void ReleaseAll() {
        for (int action : {0, 1, 2, 3, kRun, kCommand}) h.Release(action);
    }
};

struct MoveCase {
    const char* what;
    std::vector<int> held;
    int32_t view;
    std::vector<std::pair<int32_t, int32_t>> blocked;  // cells another character holds
    int32_t x, y, facing;                              // after one update
};

TEST_F(Control, MovesFollowTheHeldActionsTurnedByTheView) {
    const MoveCase cases[] = {
        {"up-left", {0}, 0, {}, 2, 3, 0},
        {"up-right", {1}, 0, {}, 3, 2, 1},
        {"down-right", {2}, 0, {}, 4, 3, 2},
        {"down-left", {3}, 0, {}, 3, 4, 3},
        {"up-left with down-left steps down-left only", {0, 3}, 0, {}, 3, 4, 3},
        {"the earlier of two wins when free", {1, 2}, 0, {}, 3, 2, 1},
        {"a blocked first direction turns, then the next steps", {1, 2}, 0, {{3, 2}}, 4, 3, 2},
        {"all blocked: it turns to the last tried", {1, 2}, 0, {{3, 2}, {4, 3}}, 3, 3, 2},
        {"view 1 turns up-left into 3", {0}, 1, {}, 3, 4, 3},
        {"view 2 turns up-left into 2", {0}, 2, {}, 4, 3, 2},
        {"view 3 turns down-right into 3", {2}, 3, {}, 3, 4, 3},
        {"a view stored past 3 counts & 3", {2}, 7, {}, 3, 4, 3},
        {"nothing held, nothing moves", {}, 0, {}, 3, 3, 3},
        {"the command alone attacks, which is refused", {kCommand}, 0, {}, 3, 3, 3},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(hero->PutOnMap(3, 3, -1, 3, 0));
        std::vector<CChara*> blockers;
        for (auto [x, y] : c.blocked) blockers.push_back(h.Spawn(kWalker, x, y));
        g_renderDir = c.view;
        for (int action : c.held) h.Hold(action);
        h.Update();
        EXPECT_EQ(hero->x, c.x);
        EXPECT_EQ(hero->y, c.y);
        EXPECT_EQ(hero->dir, c.facing);
        ReleaseAll();
        for (CChara* b : blockers) RemoveMapChara(b);
    }
}

TEST_F(Control, TheRunActionDashesTheStepsThatStart) {
    h.Hold(kRun);
    h.Update();
    EXPECT_EQ(hero->stepFrame, 0) << "running while standing starts nothing";
    h.Hold(2);
    h.Update();
    EXPECT_EQ(hero->speedMode, 2);
    EXPECT_EQ(hero->stepLength, 2);  // speed 7 at 200 %
    // Let go of the run in the middle of the step: it walks on, in the dash's length.
    h.Release(kRun);
    h.Release(2);
    h.Update();
    EXPECT_EQ(hero->speedMode, 1);
    EXPECT_EQ(hero->stepLength, 2);
}

// The gauges of the operated character frame by frame while it steps, slowed so that a walk
// takes 15 frames and a dash 7: each frame gains the rates of the run key as it is in that
// frame, and a queued step keeps the queue's speed mode only while the queue holds it.
TEST_F(Control, EveryFrameOfAStepRegeneratesAtTheRunKeysRate) {
    struct Case {
        const char* what;
        int32_t queuedMode;  // 0: the player steps in the first frame; else a queued step's mode
        int32_t queuedCount;
        std::string run;    // per frame: 'r' the run key held, '.' not
        std::string rates;  // per frame: the rates gained, 'S' standing, 'W' walking, 'D' dashing
        int32_t length;     // of the first step
    };
    const Case cases[] = {
        {"the run held throughout", 0, 0, "rrrrrrrr", "DDDDDDDS", 7},
        {"the run let go mid-step", 0, 0, "rrr.....", "DDDWWWWS", 7},
        {"the run pressed mid-step", 0, 0, "....rrrrrrrrrrrr", "WWWWDDDDDDDDDDDS", 15},
        {"no run", 0, 0, "................", "WWWWWWWWWWWWWWWS", 15},
        // The queue starts its step in the frame's render; the next frames are the player's.
        {"a queued dash, no key", 2, 1, "........", "SWWWWWWS", 7},
        {"a queued walk, no key", 1, 1, "................", "SWWWWWWWWWWWWWWS", 15},
        {"a queued walk, the run held", 1, 1, "rrrrrrrrrrrrrrrr", "SDDDDDDDDDDDDDDS", 15},
        {"two queued dashes, no key", 2, 2, "................", "SDDDDDDSWWWWWWWS", 7},
    };
    CharaSpec spec = WalkerSpec();
    spec.id = 3;
    spec.speed = CGrowthParam(2, 2, 1.0f);
    h.AddDef(spec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.run.size(), c.rates.size());
        CChara* slow = h.Spawn(spec.id, 1, 5, 2);
        ASSERT_NE(slow, nullptr);
        h.Operate(slow);
        slow->actionGauge = 0;
        slow->magicGauge = 0;
        if (c.queuedMode != 0)
            slow->PushAnim(2, c.queuedCount, c.queuedMode);
        else
            h.Hold(2);
        float ap = 0, mp = 0;
        for (size_t frame = 0; frame < c.rates.size(); ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
            if (c.run[frame] == 'r')
                h.Hold(kRun);
            else
                h.Release(kRun);
            h.Frame();
            h.Release(2);
            if (frame == 0) {
                EXPECT_EQ(slow->stepLength, c.length);
            }
            const char rate = c.rates[frame];
            ap += rate == 'S' ? kApStand : rate == 'W' ? kApWalk : kApDash;
            mp += rate == 'S' ? kMpStand : rate == 'W' ? kMpWalk : kMpDash;
            EXPECT_FLOAT_EQ(slow->actionGauge, ap);
            EXPECT_FLOAT_EQ(slow->magicGauge, mp);
        }
        EXPECT_EQ(slow->stepFrame, 0);
        ReleaseAll();
        RemoveMapChara(slow);
    }
}

TEST_F(Control, AScriptAnimationTakesThePlayersControl) {
    hero->PushAnim(-1, 10, 1);
    h.Hold(2);
    h.Update();
    EXPECT_EQ(hero->x, 3);
    EXPECT_EQ(hero->dir, 3);
}

TEST_F(Control, GaugesRegenerateAtTheRateOfWhatTheCharacterDoes) {
    hero->actionGauge = 0;
    hero->magicGauge = 0;
    h.Frame();  // standing
    EXPECT_FLOAT_EQ(hero->actionGauge, kApStand);
    EXPECT_FLOAT_EQ(hero->magicGauge, kMpStand);
    // A walk of four frames gains the walking rate in each of them, the last one included.
    h.Hold(2);
    h.Frame();
    h.Release(2);
    ASSERT_EQ(hero->stepLength, 4);
    for (int frame = 0; frame < 3; ++frame) h.Frame();
    EXPECT_EQ(hero->stepFrame, 0);
    EXPECT_FLOAT_EQ(hero->actionGauge, kApStand + 4 * kApWalk);
    EXPECT_FLOAT_EQ(hero->magicGauge, kMpStand + 4 * kMpWalk);
    h.Frame();
    EXPECT_FLOAT_EQ(hero->actionGauge, 2 * kApStand + 4 * kApWalk);
    // A dash of two frames, the run held through both.
    h.Hold(kRun);
    h.Hold(2);
    h.Frame();
    h.Release(2);
    h.Frame();
    ReleaseAll();
    EXPECT_FLOAT_EQ(hero->actionGauge, 2 * kApStand + 4 * kApWalk + 2 * kApDash);
    EXPECT_FLOAT_EQ(hero->magicGauge, 2 * kMpStand + 4 * kMpWalk + 2 * kMpDash);
}

TEST_F(Control, GaugesAreClampedIntoTheirRange) {
    struct Case {
        float ap, life, mp;
        float wantAp, wantLife, wantMp;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // After the standing gains: above the maximum, below 0, NaN (the bottom), infinite.
    const Case cases[] = {
        {50, 500, 70, 10, 100, 20},
        {-5, 40, -1, 0, 40, 0},
        {nan, 40, nan, 0, 40, 0},
        {inf, inf, inf, 10, 100, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ap << " " << c.life << " " << c.mp);
        hero->actionGauge = c.ap;
        hero->life = c.life;
        hero->magicGauge = c.mp;
        hero->UpdateCommon();
        EXPECT_FLOAT_EQ(hero->actionGauge, c.wantAp);
        EXPECT_FLOAT_EQ(hero->life, c.wantLife);
        EXPECT_FLOAT_EQ(hero->magicGauge, c.wantMp);
    }
    // A NaN life kills.
    hero->life = nan;
    hero->UpdateCommon();
    EXPECT_EQ(hero->life, 0);
    EXPECT_EQ(hero->deaths, 1);
}

TEST_F(Control, ADeadOperatedCharacterWithoutPartyLeavesNoOneInControl) {
    hero->life = 0;
    h.Update();
    EXPECT_EQ(g_currentChara, nullptr);
    EXPECT_EQ(hero->deaths, 1);
}

TEST_F(Control, ADeadOperatedCharacterHandsControlToTheNextLivingMember) {
    CParty party("party");
    CChara* second = h.Spawn(kWalker, 6, 6, 0);
    CChara* third = h.Spawn(kFighter, 1, 6, 0);
    for (CChara* c : {hero, second, third}) {
        ASSERT_TRUE(party.AddMember(c));
        c->party = &party;
    }
    second->life = 0;
    second->Kill();
    hero->life = 0;
    h.Update();
    EXPECT_EQ(g_currentChara, third);
    EXPECT_EQ(g_renderCenterX, 1);
    EXPECT_EQ(g_renderCenterY, 6);
    for (CChara* c : {hero, second, third}) c->party = nullptr;
}

// ---- The view --------------------------------------------------------------------------------

class Follow : public Control {
protected:
    // Where the operated character's picture stands on the screen: its cell's projection with
    // the origin, less its step display offset.
    std::pair<int32_t, int32_t> Drawn() const {
        int32_t sx = 0, sy = 0, dx = 0, dy = 0;
        g_currentMap->ProjectCell(&sx, &sy, hero->x, hero->y, g_renderOriginX, g_renderOriginY,
                                  g_renderDir);
        hero->GetScreenPos(&dx, &dy, false);
        return {sx - dx, sy - dy};
    }
};

TEST_F(Follow, InsideTheMarginTheViewStays) {
    h.UseFlatMap(16, 16);
    hero = h.Spawn(kWalker, 8, 8, 2);
    h.Operate(hero);
    h.Frame();
    const int32_t originX = g_renderOriginX, originY = g_renderOriginY;
    h.Hold(2);
    for (int frame = 0; frame < 12; ++frame) h.Frame();  // three cells
    ReleaseAll();
    while (hero->stepFrame != 0) h.Frame();
    EXPECT_EQ(hero->x, 11);
    EXPECT_EQ(g_renderCenterX, 8);
    EXPECT_EQ(g_renderCenterY, 8);
    EXPECT_EQ(g_renderOriginX, originX);
    EXPECT_EQ(g_renderOriginY, originY);
}

TEST_F(Follow, OneCellBeyondTheMarginDragsTheCentreAlong) {
    h.UseFlatMap(16, 16);
    hero = h.Spawn(kWalker, 11, 8, 2);
    h.Operate(hero);
    g_renderCenterX = 8;  // three cells behind: at the margin
    h.Frame();
    const auto before = Drawn();
    h.Hold(2);
    h.Update();
    h.Release(2);
    ASSERT_EQ(hero->x, 12);
    // The picture keeps its place through the step while the view slides: the follow of each
    // update against the step frame the render then draws.
    EXPECT_EQ(Drawn(), before);
    h.Render();
    while (hero->stepFrame != 0) {
        h.Update();
        EXPECT_EQ(Drawn(), before) << "step frame " << hero->stepFrame;
        h.Render();
    }
    h.Update();
    EXPECT_EQ(Drawn(), before);
    EXPECT_EQ(g_renderCenterX, 9) << "the last pass keeps the centre at the margin";
    EXPECT_EQ(g_renderCenterY, 8);
}

TEST_F(Follow, AStepUpScrollsTheViewSmoothly) {
    h.UseFlatMap(16, 16);
    SetCell(h.World(), *g_currentMap, 9, 8, "1:0+2");
    hero = h.Spawn(kWalker, 8, 8, 2);
    h.Operate(hero);
    h.Frame();
    h.Hold(2);
    h.Frame();
    h.Release(2);
    ASSERT_EQ(hero->z, 2);
    // Each update puts the origin where the new height wants it, less the part of the climb
    // still to go.
    SetRenderCenterCell(8, 8, 2);
    const int32_t settled = g_renderOriginY;
    h.Frame();
    EXPECT_EQ(hero->stepFrame, 3);
    EXPECT_EQ(g_renderOriginY, settled + 10 * (1 - 2) * (4 - 2) / 4);
    while (hero->stepFrame != 0) h.Frame();
    h.Frame();
    EXPECT_EQ(g_renderOriginY, settled);
}

TEST_F(Follow, TurningTheViewRecentresOnTheOperatedCharacter) {
    g_renderCenterX = 0;
    g_renderCenterY = 0;
    ChangeRenderDir(5, false);
    EXPECT_EQ(g_renderDir, 1);
    EXPECT_EQ(g_renderCenterX, 0);
    ChangeRenderDir(-1, true);
    EXPECT_EQ(g_renderDir, 3);
    EXPECT_EQ(g_renderCenterX, 3);
    EXPECT_EQ(g_renderCenterY, 3);
    EXPECT_EQ(g_renderCenterZ, 1);
    g_currentChara = nullptr;
    g_renderCenterX = 0;
    ChangeRenderDir(0, true);
    EXPECT_EQ(g_renderCenterX, 0);
}

}  // namespace
