// Scenario "cast an area spell" on the play harness under a fixed seed: the hero knows an area
// attack, two foes stand in its cone and one behind; the magic is cast as the magic menu casts
// it, confirmed by key; the hits follow the magic hit rate's rolls. Its variant: a charm of the
// same magic casts it free. And the characters' own decisions cast for real.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/Random.h"
#include "scenario/ItemData.h"
#include "tests/world/MagicFixture.h"
#include "world/model/MagicEntry.h"
#include "world/view/Particles.h"

namespace {

using namespace worldtest;

class CastScenario : public MagicTest {
protected:
    void SetUp() override {
        MagicTest::SetUp();
        g_showBlood = 0;  // no spray: a hit draws nothing, so the rolls follow one another
        hero_ = Hero(2, 4, 2);
        hero_->magicHitRate = 80;
        front_ = Foe(4, 4);
        side_ = Foe(4, 5);  // 26.6 degrees off the facing
        behind_ = Foe(1, 4);
        spell_ = Area(90, 1, 3);
        spell_->area.powerRate.value = 100;
        ASSERT_EQ(hero_->GainMagic(spell_.get()), 0);
        h.Operate(hero_);
        SeedRandom(2);  // the rolls hit the first foe and miss the second
    }
    void TearDown() override {
        g_showBlood = 1;
        MagicTest::TearDown();
    }
    // The generator's state at every pump from now on, by pump.
    void WatchStates() {
        for (int n = h.host.PumpCount() + 1; n < h.host.PumpCount() + 400; ++n)
            h.host.AtPump(n, [this, n](kestu::HeadlessHost&) { states_[n] = GetRandomState(); });
    }

    CChara* hero_ = nullptr;
    CChara* front_ = nullptr;
    CChara* side_ = nullptr;
    CChara* behind_ = nullptr;
    std::unique_ptr<CAreaAttackMagicData> spell_;
    std::map<int, uint32_t> states_;
};

TEST_F(CastScenario, CastAnAreaSpell) {
    CMagicData* known = hero_->magic->Magic();
    ASSERT_EQ(known, spell_.get());
    Schedule(kChoose);
    WatchStates();
    EXPECT_EQ(known->Execute(0, 0, hero_, hero_->level, hero_->magicAttack, false), 1);
    EXPECT_EQ(WindowLines().back(), "window select \"Blaze\" 2");
    EXPECT_EQ(g_trails, nullptr);  // the trails ran out
    // The effect came after the last frame of the trail loop, 7 view frames before the end;
    // nothing drew between that frame's start and the rolls.
    const int lastLoopPump = h.host.PumpCount() - kViewPumps;
    ASSERT_TRUE(states_.count(lastLoopPump));
    SeedRandom(states_[lastLoopPump]);
    const bool frontHit = RandomFloat(100) < 80;
    const bool sideHit = RandomFloat(100) < 80;
    EXPECT_TRUE(frontHit);
    EXPECT_FALSE(sideHit);
    EXPECT_EQ(front_->life, frontHit ? 90 : 100);
    EXPECT_EQ(side_->life, sideHit ? 90 : 100);
    EXPECT_EQ(behind_->life, 100);
    EXPECT_EQ(hero_->life, 97);  // paid once
    EXPECT_EQ(hero_->magicGauge, 16);
    EXPECT_EQ(hero_->actionGauge, 0);
    // The use is there for scripts until the next frame begins.
    ASSERT_EQ(UseRecords(), 1);
    EXPECT_TRUE(g_useRecords->IsMagic(spell_.get()));
    EXPECT_EQ(g_useRecords->user, hero_);
    h.Frame();
    EXPECT_EQ(UseRecords(), 0);
}

TEST_F(CastScenario, ACharmOfThatMagicCastsItFree) {
    CItemData base("Scroll");
    CCharmData charm(base);
    charm.magic.record = spell_.get();
    charm.magic.value = spell_->id;
    charm.magicLevel.value = 3;
    charm.power.value = 20;
    hero_->magicHitRate = 0;  // a roll would miss
    Schedule(kChoose);
    EXPECT_EQ(charm.Use(0, 0, hero_), kUseTookPlace | kUseConsumed);
    EXPECT_EQ(front_->life, 80);  // the charm's power
    EXPECT_EQ(side_->life, 80);
    EXPECT_EQ(behind_->life, 100);
    EXPECT_EQ(hero_->life, 100);
    EXPECT_EQ(hero_->magicGauge, 20);
    EXPECT_EQ(hero_->actionGauge, 0);
    EXPECT_EQ(UseRecords(), 2);  // the magic's and the charm's
}

TEST_F(CastScenario, TheCharactersOwnDecisionsCast) {
    // The hero left to itself: a type 1 casts one time in ten when it has a target.
    h.Operate(nullptr);
    for (CChara* foe : {front_, side_, behind_}) foe->frozen = 1;
    hero_->data->behaviourType.value = 1;
    hero_->magicHitRate = 100;
    spell_->area.spreadAngle.value = 360;
    spell_->area.maxRange.value = 9;
    int frames = 0;
    while (UseRecords() == 0 && frames < 300) {
        h.WorldFrame();
        ++frames;
    }
    ASSERT_EQ(UseRecords(), 1) << frames;
    EXPECT_TRUE(g_useRecords->IsMagic(spell_.get()));
    // Paid and emptied, then this frame's regeneration.
    EXPECT_LT(hero_->magicGauge, 17);
    EXPECT_LT(hero_->actionGauge, 1);
    // Nobody was asked anything, and somebody was hit.
    for (const std::string& line : WindowLines()) EXPECT_NE(line.rfind("window ", 0), 0u);
    EXPECT_LT(front_->life + side_->life + behind_->life, 300);
}

}  // namespace
