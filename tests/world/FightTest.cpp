// Fighting on the character shell: the area query (relation modes, band and cone on float
// positions, marks, list order), the attack's refusals, its rolls and formulas in order under
// fixed seeds, the damage routine's relations, defence, reflection and bad amounts, and the
// rewards of a kill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "scenario/GroupData.h"
#include "tests/world/ItemFixture.h"
#include "world/rules/CharaFight.h"
#include "world/rules/Group.h"

namespace {

using namespace worldtest;

[[maybe_unused]] constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Fight : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        CScenarioData& root = harness_.Scenario();
        // A and B are foes of each other; A calls C a friend; N is nobody's.
        groupA_ = NamedRecord<CGroupData>(1, "A");
        groupB_ = NamedRecord<CGroupData>(2, "B");
        groupC_ = NamedRecord<CGroupData>(3, "C");
        groupA_->relations =
            Chained<CGroupRelationNode>({RelationEntry(groupB_, CGroupRelationNode::kHostile),
                                         RelationEntry(groupC_, CGroupRelationNode::kFriendly)});
        groupB_->relations = RelationEntry(groupA_, CGroupRelationNode::kHostile);
        root.groupList = Chained<CGroupData>({groupA_, groupB_, groupC_});
        a_ = std::make_unique<CGroup>(groupA_);
        b_ = std::make_unique<CGroup>(groupB_);
        c_ = std::make_unique<CGroup>(groupC_);
        g_showBlood = 1;
    }
    void TearDown() override {
        ItemTest::TearDown();
        ClearSpriteParticles();
        ClearLineParticles();
    }

    // A living character of the test's definition on the map at (x, y) facing dir, in group.
    CChara* At(int32_t x, int32_t y, int32_t dir, CGroup* group) {
        CChara* c = NewChara();
        EXPECT_TRUE(c->PutOnMap(x, y, -1, dir, 3));
        c->SetGroup(group);
        return c;
    }
    static std::vector<CChara*> Targets() {
        std::vector<CChara*> list;
        for (CCharaList* n = g_targetCharas; n != nullptr; n = n->Next())
            list.push_back(n->Chara());
        return list;
    }

    CGroupData* groupA_ = nullptr;
    CGroupData* groupB_ = nullptr;
    CGroupData* groupC_ = nullptr;
    std::unique_ptr<CGroup> a_, b_, c_;
};

// ---- The area query ---------------------------------------------------------------------------

TEST_F(Fight, TheRelationModesTakeFriendsAllOrFoes) {
    CChara* actor = At(2, 2, 2, a_.get());
    CChara* friendly = At(3, 2, 0, c_.get());
    CChara* neutral = At(4, 2, 0, nullptr);
    CChara* foe = At(5, 2, 0, b_.get());
    struct Case {
        int32_t mode;
        std::vector<CChara*> taken;
    };
    const Case cases[] = {
        {0, {actor, friendly}},  // the actor stands in its own band at distance 0
        {1, {actor, friendly, neutral, foe}},
        {2, {foe}},
        {7, {foe}},
    };
    for (const Case& c : cases) {
        CollectTargets(actor, c.mode, 0, 10, 360, 1);
        EXPECT_EQ(Targets(), c.taken) << c.mode;
    }
}

TEST_F(Fight, TheBandAndTheConeOnFloatPositions) {
    CChara* actor = At(1, 2, 2, a_.get());   // facing +x
    CChara* near = At(2, 2, 0, b_.get());    // distance 1
    CChara* ahead = At(4, 2, 0, b_.get());   // 3, straight ahead
    CChara* slant = At(3, 3, 0, b_.get());   // sqrt 5, 26.6 degrees off
    CChara* wide = At(2, 4, 0, b_.get());    // sqrt 5, 63.4 degrees off
    CChara* behind = At(0, 2, 0, b_.get());  // 1, behind
    // Mid-step: it stands on (5, 3) but is drawn a quarter of the way from (4, 3).
    CChara* stepping = At(5, 3, 2, b_.get());
    stepping->stepFrame = 1;
    stepping->stepLength = 4;
    struct Case {
        float min, max, degrees;
        std::vector<CChara*> taken;
    };
    const Case cases[] = {
        {0, 10, 360, {near, ahead, slant, wide, behind, stepping}},
        {1.5f, 5.5f, 90, {ahead, slant, stepping}},
        {0, 1, 90, {near}},
        {0, 10, 0, {near, ahead}},
        {0, 10, 140, {near, ahead, slant, wide, stepping}},
        // The stepping one is at (4.25, 3): sqrt(3.25^2 + 1) = 3.400..., its cell at
        // sqrt(17) = 4.12 and the cell it leaves at sqrt(10) = 3.16.
        {3.3f, 3.5f, 90, {stepping}},
        {3.5f, 5.0f, 90, {}},
        {3.1f, 3.2f, 90, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " " << c.max << " " << c.degrees);
        CollectTargets(actor, 2, c.min, c.max, c.degrees, 2);
        EXPECT_EQ(Targets(), c.taken);
        // The marks: each character in the band and cone, taken or not.
        for (CChara* t : {near, ahead, slant, wide, behind, stepping}) {
            const bool inside = std::find(c.taken.begin(), c.taken.end(), t) != c.taken.end();
            EXPECT_EQ(t->marks, inside ? 2 : 0);
        }
    }
}

TEST_F(Fight, ADeadCharacterIsMarkedNotTakenAndTheListKeepsTheMapOrder) {
    CChara* actor = At(0, 0, 2, a_.get());
    CChara* far = At(4, 0, 0, b_.get());
    CChara* dead = At(2, 0, 0, b_.get());
    CChara* near = At(1, 0, 0, b_.get());
    CChara* away = At(0, 5, 0, b_.get());  // outside the cone
    away->marks = 9;
    dead->life = 0;
    CollectTargets(actor, 2, 0, 10, 90, 1);
    EXPECT_EQ(Targets(), (std::vector<CChara*>{far, near}));
    EXPECT_EQ(dead->marks, 1);
    EXPECT_EQ(away->marks, 0);
    EXPECT_EQ(actor->marks, 1);  // in its own band, not its own foe
    // Keys rise with the map order; the old list goes with the next query.
    ASSERT_NE(g_targetCharas, nullptr);
    EXPECT_LT(g_targetCharas->key, g_targetCharas->Next()->key);
    // The nearest first once sorted from an origin.
    g_targetOrigin = actor;
    CRecord* head = g_targetCharas;
    CRecord::Sort(&head);
    g_targetCharas = static_cast<CCharaList*>(head);
    EXPECT_EQ(Targets(), (std::vector<CChara*>{near, far}));
    CollectTargets(actor, 2, 5, 10, 90, 1);
    EXPECT_EQ(g_targetCharas, nullptr);
    CollectTargets(nullptr, 2, 0, 10, 360, 1);
    EXPECT_EQ(g_targetCharas, nullptr);
}

TEST_F(Fight, FoesStackedInOnePlaceAreEachTaken) {
    CChara* actor = At(1, 1, 2, a_.get());
    CChara* first = At(3, 1, 0, b_.get());
    CChara* second = NewChara();
    ASSERT_TRUE(second->PutOnMap(3, 1, -1, 0, 3));  // mode 3 stacks
    second->SetGroup(b_.get());
    CollectTargets(actor, 2, 0, 5, 90, 0);
    EXPECT_EQ(Targets(), (std::vector<CChara*>{first, second}));
}

}  // namespace
