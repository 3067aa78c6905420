// Characters moving: step durations and their carry, confusion, the knock-back, the animation
// queue, the motion of each render pass (step progress, summon lifetime, death fade), and the
// position helpers, on the play harness.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/FrameStep.h"
#include "platform/Random.h"
#include "tests/world/AIFixture.h"
#include "tests/world/PlayHarness.h"
#include "tests/world/StackText.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/view/MapRender.h"
#include "world/view/Particles.h"
#include "world/view/View.h"

namespace {

using namespace worldtest;

int QueueLength(const CChara* c) {
    return CRecord::Count(c->animQueue);
}

class Motion : public ::testing::Test {
protected:
    PlayHarness h;

    // Animated render passes until the character stands still (at most `limit`); answers them.
    int PassesToStandStill(CChara* c, int limit = 100) {
        int passes = 0;
        while (c->stepFrame != 0 && passes < limit) {
            h.Render();
            ++passes;
        }
        return passes;
    }
};

// ---- Steps ---------------------------------------------------------------------------------

struct StepCase {
    const char* what;
    CGrowthParam speed;
    int32_t dash;
    int32_t speedMode;
    std::vector<int32_t> lengths;  // of the steps in a row; empty: every step refused
};

TEST_F(Motion, StepLengthsFollowTheSpeedAndCarryTheFraction) {
    const StepCase cases[] = {
        {"speed 7 walks 30/7 frames a cell", {7, 7, 1}, 200, 1, {4, 4, 4, 5, 4}},
        {"a dash at 200 % halves them", {7, 7, 1}, 200, 2, {2, 2, 2, 2, 2}},
        {"speed 10 is 3 frames a cell", {10, 10, 1}, 200, 1, {3, 3, 3, 3, 3}},
        {"speed 30, the largest, takes 1", {30, 30, 1}, 200, 1, {1, 1, 1, 1, 1}},
        {"speeds above 30 are held at 30", {45, 45, 1}, 200, 1, {1, 1, 1}},
        {"speed 0 refuses every step", {0, 0, 1}, 200, 1, {}},
        {"a dash of 0 % walks", {7, 7, 1}, 0, 2, {4, 4, 4, 5}},
        {"a dash of -50 % walks", {7, 7, 1}, -50, 2, {4, 4, 4, 5}},
        {"a walk ignores the dash", {7, 7, 1}, -50, 1, {4, 4, 4, 5}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        h.UseFlatMap(12, 3);  // the walkers of the case before go with their definition
        CharaSpec spec = WalkerSpec();
        spec.speed = c.speed;
        spec.dash = c.dash;
        h.AddDef(spec);
        CChara* walker = h.Spawn(kWalker, 0, 1, 2);
        ASSERT_NE(walker, nullptr);
        if (c.lengths.empty()) {
            EXPECT_FALSE(walker->Step(2, 0, c.speedMode));
            EXPECT_EQ(walker->x, 0);
            EXPECT_EQ(walker->stepFrame, 0);
            continue;
        }
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            ASSERT_TRUE(walker->Step(2, 0, c.speedMode));
            EXPECT_EQ(walker->x, int32_t(i + 1)) << "the cell changes at once";
            EXPECT_EQ(walker->stepLength, c.lengths[i]) << "step " << i;
            EXPECT_EQ(walker->speedMode, c.speedMode);
            // A step of n frames plays over n animated passes.
            EXPECT_EQ(PassesToStandStill(walker), c.lengths[i]);
            EXPECT_EQ(walker->leftCell, nullptr) << "the cell it left lets it go";
        }
    }
}

TEST_F(Motion, ANaNOrATinySpeedFromTheDefinition) {
    // A NaN exponent makes the speed NaN at level 2, which the status holds at 0: no step. A
    // tiny one makes a step that would last beyond the int range: it lasts as long as an int
    // can count, with its carry held finite, and runs a pass at a time.
    CharaSpec spec = WalkerSpec();
    spec.speed = CGrowthParam(0, 7, std::numeric_limits<float>::quiet_NaN());
    h.AddDef(spec);
    CChara* stuck = h.Spawn(kWalker, 3, 3, 2, 2);
    ASSERT_NE(stuck, nullptr);
    EXPECT_EQ(stuck->speed, 0);
    EXPECT_FALSE(stuck->Step(2, 0, 1));
    RemoveMapChara(stuck);

    spec.speed = CGrowthParam(0, 1, 15.0f);  // (1/98)^15 steps a second at level 2
    h.AddDef(spec);
    CChara* slow = h.Spawn(kWalker, 3, 3, 2, 2);
    ASSERT_GT(slow->speed, 0);
    ASSERT_LT(slow->speed, 1e-29f);
    for (int32_t speedMode : {1, 2}) {
        ASSERT_TRUE(slow->PutOnMap(3, 3, -1, 2, 0));
        ASSERT_TRUE(slow->Step(2, 0, speedMode));
        EXPECT_EQ(slow->stepLength, INT_MAX);
        EXPECT_TRUE(std::isfinite(slow->stepCarry));
        EXPECT_GE(slow->stepCarry, 0);
        h.Render();
        EXPECT_EQ(slow->stepFrame, 2);
        int32_t dx = 0, dy = 0;
        slow->GetScreenPos(&dx, &dy, false);
        EXPECT_EQ(dx, 19) << "all but nothing of the way to go";
    }
}

TEST_F(Motion, AThousandCharactersInOneCellEachMoveOncePerFrame) {
    std::vector<CChara*> crowd;
    for (int i = 0; i < 1000; ++i) {
        CChara* c = h.Spawn(kWalker, 3, 3, 2, 1, 2);
        ASSERT_NE(c, nullptr);
        c->actionGauge = 0;
        c->frozen = 1;  // no AI: a crowd on one place would make room
        c->PushAnim(2, 1, 1);
        crowd.push_back(c);
    }
    h.WorldFrame();
    for (CChara* c : crowd) {
        ASSERT_EQ(c->x, 4);
        ASSERT_EQ(c->stepFrame, 2) << "drawn, and advanced, once";
        ASSERT_FLOAT_EQ(c->actionGauge, kApStand) << "updated once";
    }
    h.WorldFrames(4);
    for (CChara* c : crowd) {
        ASSERT_EQ(c->stepFrame, 0);
        ASSERT_EQ(c->leftCell, nullptr);
        ASSERT_FLOAT_EQ(c->actionGauge, 2 * kApStand + 3 * kApWalk);
    }
    EXPECT_EQ(CRecord::Count(g_currentMap->GetCell(3, 3)->charas), 0);
    EXPECT_EQ(CRecord::Count(g_currentMap->GetCell(4, 3)->charas), 1000);
}

TEST_F(Motion, AStepIsRefusedWhileStepping) {
    CChara* walker = h.Spawn(kWalker, 3, 3, 2);
    ASSERT_TRUE(walker->Step(2, 0, 1));
    EXPECT_FALSE(walker->Step(3, 0, 1));
    EXPECT_EQ(walker->dir, 2) << "a refused step does not turn";
    EXPECT_EQ(walker->x, 4);
}

TEST_F(Motion, AFailedStepStillTurns) {
    CChara* walker = h.Spawn(kWalker, 0, 3, 2);
    EXPECT_FALSE(walker->Step(0, 0, 1));  // off the map
    EXPECT_EQ(walker->dir, 0);
    EXPECT_EQ(walker->x, 0);
    EXPECT_EQ(walker->stepFrame, 0);
    EXPECT_NE(walker->cell, nullptr);
}

TEST_F(Motion, ConfusionRollsOnceForTheChanceAndOnceMoreForTheDirection) {
    CChara* walker = h.Spawn(kWalker, 4, 4, 3);
    walker->confused = 1;
    int kept = 0;
    int turned = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(walker->PutOnMap(4, 4, -1, 3, 3));
        // The rolls the step must make, in this order.
        SeedRandom(seed);
        const bool random = RandomInt(2) != 0;
        const int32_t expected = random ? RandomInt(4) : 1;
        const uint32_t after = GetRandomState();
        SeedRandom(seed);
        ASSERT_TRUE(walker->Step(1, 0, 1));
        EXPECT_EQ(walker->dir, expected);
        EXPECT_EQ(GetRandomState(), after);
        (random ? turned : kept) += 1;
    }
    EXPECT_GT(kept, 5);
    EXPECT_GT(turned, 5);
}

TEST_F(Motion, AStepUpOrDownBlendsItsHeightAndGetPosAnswersTheCellLeft) {
    SetCell(h.World(), *g_currentMap, 5, 4, "1:0+2");
    CChara* walker = h.Spawn(kWalker, 4, 4, 2);
    ASSERT_EQ(walker->z, 1);
    ASSERT_TRUE(walker->Step(2, 0, 1));
    EXPECT_EQ(walker->z, 2);
    int32_t x = 0, y = 0, z = 0;
    walker->GetPos(&x, &y, &z);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(z, 1) << "the height it had where it left";
    EXPECT_TRUE(walker->CheckPos(4, 4, 1));
    EXPECT_TRUE(walker->CheckPos(-1, 4, -1));
    EXPECT_FALSE(walker->CheckPos(5, 4, 2));
    // Frame 1 of 4: a quarter of the way, seen from the cell it stands in.
    float fx = 0, fy = 0, fz = 0;
    walker->GetWorldPos(&fx, &fy, &fz);
    EXPECT_FLOAT_EQ(fx, 5 - 0.75f);
    EXPECT_FLOAT_EQ(fy, 4);
    EXPECT_FLOAT_EQ(fz, 2 - 0.75f);
    // View direction 0, facing 2 (down-right): k = 3 of 4 frames to go, h = 10.
    g_renderDir = 0;
    int32_t dx = 0, dy = 0;
    walker->GetScreenPos(&dx, &dy, false);
    EXPECT_EQ(dx, 20 * 3 / 4);
    EXPECT_EQ(dy, 10 * 3 / 4 - 10 * 3 / 4);
    walker->GetScreenPos(&dx, &dy, true);
    EXPECT_EQ(dx, 20 * 3 / 4 - 20);
    EXPECT_EQ(dy, (10 * 3 / 4 - 10) - (10 * 3 / 4 - 10));
    // The view turns the offset, not the step.
    g_renderDir = 1;
    walker->GetScreenPos(&dx, &dy, false);
    EXPECT_EQ(dx, -(20 * 3 / 4));
    EXPECT_EQ(dy, 10 * 3 / 4 - 10 * 3 / 4);
    g_renderDir = 0;
    PassesToStandStill(walker);
    walker->GetPos(&x, &y, &z);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(z, 2);
}

TEST_F(Motion, PositionQueries) {
    CChara* walker = h.Spawn(kWalker, 3, 4, 1);
    int32_t fx = 0, fy = 0, sx = 0, sy = 0;
    const int32_t vectors[4][4] = {{-1, 0, 0, -1}, {0, -1, 1, 0}, {1, 0, 0, 1}, {0, 1, -1, 0}};
    for (int32_t facing = 0; facing < 4; ++facing) {
        walker->dir = facing + 4;  // stored as given, used & 3
        walker->GetFacingVectors(&fx, &fy, &sx, &sy);
        EXPECT_EQ(fx, vectors[facing][0]);
        EXPECT_EQ(fy, vectors[facing][1]);
        EXPECT_EQ(sx, vectors[facing][2]);
        EXPECT_EQ(sy, vectors[facing][3]);
        walker->GetFrontCell(&fx, &fy);
        EXPECT_EQ(fx, 3 + vectors[facing][0]);
        EXPECT_EQ(fy, 4 + vectors[facing][1]);
    }
    // Only y is checked, between 2 and 5 in either order.
    EXPECT_TRUE(walker->CheckRect(-1, 2, -1, -1, 5, -1));
    EXPECT_TRUE(walker->CheckRect(-1, 5, -1, -1, 2, -1));
    EXPECT_FALSE(walker->CheckRect(-1, 5, -1, -1, 7, -1));
    EXPECT_TRUE(walker->CheckRect(3, 4, 1, 3, 4, 1));
    EXPECT_FALSE(walker->CheckRect(0, 0, 0, 2, 9, 9));
    EXPECT_FALSE(walker->CheckRect(0, 0, 2, 9, 9, 9));
}

// ---- Knock-back ------------------------------------------------------------------------------

TEST_F(Motion, AKnockBackPlaysFrames20To30FacingThePusher) {
    CChara* walker = h.Spawn(kWalker, 4, 4, 3);
    ASSERT_TRUE(walker->KnockBack(0));
    EXPECT_EQ(walker->x, 3);
    EXPECT_EQ(walker->dir, 2);
    EXPECT_EQ(walker->stepLength, 30);
    EXPECT_EQ(walker->speedMode, 1);
    EXPECT_EQ(walker->stepCarry, 0);
    std::vector<int32_t> frames = {walker->stepFrame};
    while (walker->stepFrame != 0 && frames.size() < 40) {
        h.Render();
        frames.push_back(walker->stepFrame);
    }
    const std::vector<int32_t> expected = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 0};
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(walker->leftCell, nullptr);
}

TEST_F(Motion, AKnockBackOnFlatGroundSlidesWithoutAJump) {
    // The character last stepped down a unit; the push on flat ground must not bring that
    // height change back.
    SetCell(h.World(), *g_currentMap, 4, 4, "1:0+2");
    CChara* walker = h.Spawn(kWalker, 4, 4, 3);
    ASSERT_TRUE(walker->Step(3, 2, 1));  // from height 2 down to 1
    while (walker->stepFrame != 0) h.Render();
    ASSERT_EQ(walker->z, 1);
    ASSERT_TRUE(walker->KnockBack(2));
    int32_t x = 0, y = 0, z = 0;
    walker->GetPos(&x, &y, &z);
    EXPECT_EQ(z, 1);
    g_renderDir = 0;
    int32_t dx = 0, dy = 0;
    walker->GetScreenPos(&dx, &dy, false);
    // Facing 0 in view 0, 10 of 30 frames to go: (-6, -3) and nothing of a height.
    EXPECT_EQ(dx, -(20 * 10 / 30));
    EXPECT_EQ(dy, -(10 * 10 / 30));
}

TEST_F(Motion, AKnockBackIntoABlockedCellLeavesItWhereItWas) {
    SetCell(h.World(), *g_currentMap, 5, 4, "7:0+1");  // not walkable
    CChara* walker = h.Spawn(kWalker, 4, 4, 0);
    EXPECT_FALSE(walker->KnockBack(2));
    EXPECT_EQ(walker->x, 4);
    EXPECT_EQ(walker->dir, 0) << "it faces the pusher all the same";
    EXPECT_EQ(walker->stepFrame, 0);
    EXPECT_NE(walker->cell, nullptr);
    EXPECT_EQ(g_currentMap->GetCharaAt(4, 4, 1, nullptr), walker);
    // Off the map's edge likewise, and a dead one is not pushed at all.
    CChara* edge = h.Spawn(kWalker, 0, 0, 1);
    EXPECT_FALSE(edge->KnockBack(0));
    EXPECT_NE(edge->cell, nullptr);
    edge->life = 0;
    EXPECT_FALSE(edge->KnockBack(2));
    EXPECT_EQ(edge->dir, 2);
}

// The characters of a place's list, head first.
std::vector<CChara*> PlaceOrder(const CRecord* list) {
    std::vector<CChara*> order;
    for (const CRecord* node = list; node != nullptr; node = node->next)
        order.push_back(static_cast<const CCharaList*>(node)->Chara());
    return order;
}

class KnockBackPlace : public AIFixture {};

TEST_F(KnockBackPlace, APushIntoAWallMakesThePushedTheLatestArrivalAndItMakesRoom) {
    const int32_t def = Def(0, 10);
    CChara* first = Put(def, 0, 5, 0, 1);
    CChara* later = Put(def, 0, 5, 0, 3, 2);  // shares the place
    CMapSurface* place = g_currentMap->GetCell(0, 5);
    ASSERT_EQ(PlaceOrder(place->charas), (std::vector<CChara*>{later, first}));
    // West of x = 0 there is no cell: the push fails and the pushed stands at the head.
    EXPECT_FALSE(first->KnockBack(0));
    EXPECT_EQ(PlaceOrder(place->charas), (std::vector<CChara*>{first, later}));
    EXPECT_EQ(first->cell, &place->charas);
    EXPECT_EQ(later->cell, &place->charas->next);
    EXPECT_EQ(first->leftCell, nullptr);
    EXPECT_EQ(first->dir, 2);
    EXPECT_EQ(g_currentMap->GetCharaAt(0, 5, -1, nullptr), first);
    // Now the pushed one makes room and the other stays.
    SeedWhere([] { return RandomInt(15) != 0; });
    later->ControlByAI();
    EXPECT_EQ(later->stepFrame, 0);
    first->ControlByAI();
    EXPECT_EQ(first->stepFrame, 1);
    EXPECT_EQ(first->x, 1);

    // A push that lands takes it off the shared place and leaves the other's link sound.
    CChara* a = Put(def, 8, 8, 0, 1);
    CChara* b = Put(def, 8, 8, 0, 1, 2);
    CMapSurface* shared = g_currentMap->GetCell(8, 8);
    EXPECT_TRUE(b->KnockBack(2));
    EXPECT_EQ(PlaceOrder(shared->charas), std::vector<CChara*>{a});
    EXPECT_EQ(a->cell, &shared->charas);
    EXPECT_EQ(PlaceOrder(g_currentMap->GetCell(9, 8)->charas), std::vector<CChara*>{b});
    EXPECT_EQ(b->leftCell, nullptr);
}

// ---- The animation queue ---------------------------------------------------------------------

TEST_F(Motion, TheQueueWaitsTurnsAndSteps) {
    CChara* walker = h.Spawn(kWalker, 2, 4, 3);
    walker->PushAnim(-1, 2, 1);  // wait two passes
    walker->PushAnim(1, 0, 1);   // turn to 1
    walker->PushAnim(2, 2, 2);   // two dashing steps east
    EXPECT_FALSE(walker->IsIdle());
    h.Render();
    EXPECT_EQ(QueueLength(walker), 3);
    EXPECT_EQ(walker->animQueue->count, 1);
    h.Render();
    EXPECT_EQ(QueueLength(walker), 2) << "the second pass uses up the wait";
    EXPECT_EQ(walker->dir, 3);
    EXPECT_EQ(walker->stepFrame, 0);
    h.Render();  // the turn and the first step in one pass
    EXPECT_EQ(walker->x, 3);
    EXPECT_EQ(walker->dir, 2);
    EXPECT_EQ(walker->speedMode, 2);
    EXPECT_EQ(QueueLength(walker), 1);
    EXPECT_EQ(walker->animQueue->count, 1);
    // Nothing runs in a pass without animation.
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
    EXPECT_EQ(walker->x, 3);
    PassesToStandStill(walker);
    h.Render();
    EXPECT_EQ(walker->x, 4);
    EXPECT_EQ(QueueLength(walker), 0);
    PassesToStandStill(walker);
    EXPECT_TRUE(walker->IsIdle());
}

TEST_F(Motion, ABlockedStepUsesItsCountAndTheQueueGoesOn) {
    CChara* walker = h.Spawn(kWalker, 0, 4, 3);
    walker->PushAnim(0, 3, 1);  // west, off the map
    walker->PushAnim(2, 1, 1);  // east
    h.Render();
    EXPECT_EQ(QueueLength(walker), 0);
    EXPECT_EQ(walker->x, 1);
    EXPECT_EQ(walker->dir, 2);
}

TEST_F(Motion, QueueCountsOfZeroAndBelow) {
    struct Case {
        const char* what;
        int32_t dir, count;
        int32_t x, facing;  // after one animated pass
        bool stepping;
    };
    const Case cases[] = {
        {"a wait of 0 takes one pass", -1, 0, 3, 3, false},
        {"a wait of -1 takes one pass", -1, -1, 3, 3, false},
        {"a wait of INT_MIN takes one pass", -1, INT_MIN, 3, 3, false},
        {"a count of 0 turns", 2, 0, 3, 2, false},
        {"a count of -1 steps once", 2, -1, 4, 2, true},
        {"a count of INT_MIN steps once", 0, INT_MIN, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CChara* walker = h.Spawn(kWalker, 3, 4, 3);
        walker->PushAnim(c.dir, c.count, 1);
        walker->PushAnim(-1, 5, 1);  // shows whether the first entry took the whole pass
        h.Render();
        EXPECT_EQ(walker->x, c.x);
        EXPECT_EQ(walker->dir, c.facing);
        EXPECT_EQ(walker->stepFrame != 0, c.stepping);
        ASSERT_EQ(QueueLength(walker), 1);
        // A wait ends the pass; the wait behind a turn or a started step has not begun.
        EXPECT_EQ(walker->animQueue->count, c.dir == -1 || c.stepping ? 5 : 4);
        RemoveMapChara(walker);
    }
}

TEST_F(Motion, AConfusedWalkerBoxedInTriesOneCountAFrameAndWalksOnceFree) {
    // (1, 1) of a 3 x 3 map, every neighbour blocked.
    h.UseFlatMap(3, 3);
    for (auto [x, y] : {std::pair{0, 1}, {2, 1}, {1, 0}, {1, 2}})
        SetCell(h.World(), *g_currentMap, x, y, "7:0+1");
    CChara* walker = h.Spawn(kWalker, 1, 1, 0);
    walker->confused = 1;
    walker->PushAnim(0, INT_MAX, 1);
    // The work of a frame is a count or none, whatever the queue holds.
    int64_t left = INT_MAX;
    for (int frame = 0; frame < 30; ++frame) {
        h.Render();
        ASSERT_EQ(QueueLength(walker), 1);
        EXPECT_EQ(walker->animQueue->count, left - 1) << frame;
        left = walker->animQueue->count;
        EXPECT_EQ(walker->stepFrame, 0);
    }
    // Opened to the west, it gets out within a few frames and the counts go on.
    SetCell(h.World(), *g_currentMap, 0, 1, "1:0+1");
    int frames = 0;
    while (walker->stepFrame == 0 && frames < 100) {
        h.Render();
        ++frames;
    }
    EXPECT_EQ(walker->x, 0);
    EXPECT_LT(frames, 100);
    ASSERT_EQ(QueueLength(walker), 1);
    EXPECT_EQ(walker->animQueue->count, left - frames);

    // A step refused before confusion rolls (no speed) fails the same way every time: the
    // entry goes in one pass.
    CChara* still = h.Spawn(kWalker, 2, 2, 0);
    still->confused = 1;
    still->speed = 0;
    still->PushAnim(0, INT_MAX, 1);
    still->PushAnim(-1, 5, 1);
    h.Render();
    ASSERT_EQ(QueueLength(still), 1);
    EXPECT_EQ(still->animQueue->direction, -1);
}

// ---- Death and the fade ----------------------------------------------------------------------

TEST_F(Motion, DeathFadesOverNineAnimatedPassesThenLeavesTheMap) {
    CChara* dying = h.Spawn(kWalker, 3, 3, 3);
    CChara* hunter = h.Spawn(kWalker, 5, 5, 0);
    hunter->SetAITarget(dying);
    dying->PushAnim(-1, 50, 1);
    dying->life = 0;  // as a script sets it
    h.Update();
    EXPECT_EQ(dying->deaths, 1);
    EXPECT_FLOAT_EQ(dying->fade, 0.9f);
    EXPECT_EQ(dying->animQueue, nullptr);
    EXPECT_FALSE(dying->IsIdle());
    // Passes without animation change nothing.
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
    EXPECT_FLOAT_EQ(dying->fade, 0.9f);
    for (int pass = 1; pass <= 8; ++pass) {
        h.Render();
        EXPECT_NE(dying->cell, nullptr) << "pass " << pass;
        EXPECT_EQ(hunter->AITarget(), dying);
    }
    h.Render();
    EXPECT_LE(dying->fade, 0);
    EXPECT_EQ(dying->cell, nullptr);
    EXPECT_EQ(dying->leftCell, nullptr);
    EXPECT_EQ(dying->actionGauge, 0);
    EXPECT_EQ(hunter->AITarget(), nullptr);
    EXPECT_TRUE(IsMapChara(dying)) << "it stays in the map's list";
    EXPECT_TRUE(dying->IsIdle());
    EXPECT_EQ(g_currentMap->GetCharaAt(3, 3, 1, nullptr), nullptr);
    // Off the cells it is neither updated nor killed again.
    h.WorldFrames(3);
    EXPECT_EQ(dying->deaths, 1);
}

TEST_F(Motion, ADeathRaisesItsTextAndTakesTheSummonedCreature) {
    CChara* summoner = h.Spawn(kWalker, 3, 3, 3);
    CChara* creature = h.Spawn(kFighter, 4, 3, 3);
    summoner->summoned = creature;
    creature->summoner = summoner;
    ClearTextParticles();
    summoner->life = 0;
    h.Update();
    EXPECT_EQ(summoner->deaths, 1);
    EXPECT_EQ(creature->deaths, 1);
    EXPECT_EQ(creature->life, 0);
    EXPECT_EQ(summoner->summoned, nullptr);
    EXPECT_EQ(creature->summoner, nullptr);
    // Both texts rose: the creature's first, the summoner's last (the head of the list).
    ASSERT_EQ(CRecord::Count(g_textParticles), 2);
    const CTextParticle* text = g_textParticles;
    EXPECT_STREQ(text->text.text, "down");
    EXPECT_EQ(text->colour, kDeathTextColour);
    EXPECT_FLOAT_EQ(text->x, 3);
    EXPECT_FLOAT_EQ(text->z, float(1 + 1.6 + 2));
    EXPECT_FLOAT_EQ(text->vz, 0.1f);
    EXPECT_FLOAT_EQ(text->life, 3.0f);
    EXPECT_FLOAT_EQ(text->decay, 0.1f);
    EXPECT_FLOAT_EQ(text->Next()->x, 4);
}

TEST_F(Motion, ASummonedCreatureWithLifetimeOneDiesAtTheNextPassEvenWithoutAnimation) {
    CChara* summoner = h.Spawn(kWalker, 3, 3, 3);
    CChara* creature = h.Spawn(kFighter, 4, 3, 3);
    summoner->summoned = creature;
    creature->summoner = summoner;
    creature->lifetime = 2;
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
    EXPECT_EQ(creature->lifetime, 1);
    EXPECT_GT(creature->life, 0);
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
    EXPECT_EQ(creature->life, 0);
    EXPECT_FLOAT_EQ(creature->fade, 0.9f) << "its fade waits for animated passes";
    EXPECT_EQ(summoner->summoned, nullptr);
    EXPECT_GT(summoner->life, 0);
}

TEST_F(Motion, ADeadCharactersStepFreezes) {
    CChara* walker = h.Spawn(kWalker, 3, 3, 2);
    ASSERT_TRUE(walker->Step(2, 0, 1));
    walker->Kill();
    h.Render();
    EXPECT_EQ(walker->stepFrame, 1);
    EXPECT_NE(walker->leftCell, nullptr);
}

// ---- Investigating and speaking --------------------------------------------------------------

class Command : public Motion {
protected:
    static constexpr int kCommand = 6;

    // The command action pressed this frame: a pump with it up, then one with it down.
    void PressCommand() {
        PeekAllMessage();
        h.Tap(kCommand);
        PeekAllMessage();
    }
};

TEST_F(Command, InvestigateTheCellAhead) {
    CChara* walker = h.Spawn(kWalker, 3, 3, 2);  // facing x + 1
    EXPECT_FALSE(walker->Investigate(4, 3, -1, -1)) << "the command was not pressed";
    PressCommand();
    EXPECT_TRUE(walker->Investigate(4, 3, -1, -1));
    EXPECT_TRUE(walker->Investigate(4, 3, 2, 2));
    EXPECT_TRUE(walker->Investigate(4, 3, 0, 6)) << "a direction counts & 3";
    EXPECT_FALSE(walker->Investigate(4, 3, 3, -1)) << "two units off";
    EXPECT_FALSE(walker->Investigate(4, 3, -1, 1)) << "facing another way";
    EXPECT_FALSE(walker->Investigate(3, 4, -1, -1));
    PeekAllMessage();  // released now: pressed only this one frame
    EXPECT_FALSE(walker->Investigate(4, 3, -1, -1));
    PressCommand();
    walker->actionFrame = 0;
    EXPECT_FALSE(walker->Investigate(4, 3, -1, -1)) << "while acting";
}

TEST_F(Command, SpeakToTurnsTheOtherToTheSpeaker) {
    CChara* speaker = h.Spawn(kWalker, 3, 3, 2);
    CChara* other = h.Spawn(kWalker, 4, 3, 3);
    PressCommand();
    EXPECT_TRUE(speaker->SpeakTo(other, false));
    EXPECT_EQ(other->dir, 3);
    EXPECT_TRUE(speaker->SpeakTo(other, true));
    EXPECT_EQ(other->dir, 0);
    EXPECT_EQ(other->facingOverride, -1);
    EXPECT_FALSE(speaker->SpeakTo(nullptr, true));

    // One that walks away is met in the cell it leaves, and keeps its facing while it steps.
    ASSERT_TRUE(other->Step(2, 0, 1));
    EXPECT_TRUE(speaker->SpeakTo(other, true));
    EXPECT_EQ(other->dir, 2);
    EXPECT_EQ(other->facingOverride, -1);
    while (other->stepFrame != 0) h.Render();
    PressCommand();
    EXPECT_FALSE(speaker->SpeakTo(other, false)) << "two cells off";

    // Dead, or not on the map's list, it cannot be spoken to.
    ASSERT_TRUE(other->PutOnMap(4, 3, -1, 3, 0));
    EXPECT_TRUE(speaker->SpeakTo(other, false));
    other->life = 0;
    EXPECT_FALSE(speaker->SpeakTo(other, false));
    CChara stranger(h.Def(kWalker), 1);
    ASSERT_TRUE(g_currentMap->PlaceChara(4, 3, 1, &stranger, 2));
    EXPECT_FALSE(speaker->SpeakTo(&stranger, false));
}

}  // namespace
