// Fighting on the character shell: the area query (relation modes, band and cone on float
// positions, marks, list order), the attack's refusals, its rolls and formulas in order under
// fixed seeds, the damage routine's relations, defence, reflection and bad amounts, and the
// rewards of a kill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "tests/world/ItemFixture.h"
#include "world/model/Group.h"
#include "world/rules/CharaFight.h"
#include "world/view/MapRender.h"

namespace {

using namespace worldtest;

// NaN makes ordered comparisons false, so it exposes a check written the wrong way round. The
// tests pass it as attack, damage amount, resistance, effect value and drop chance, and expect it
// to count as nothing each time.
[[maybe_unused]] constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fixture for the fight tests. SetUp fixes the numbers that enter a hit, so a test can replay the
// same seed, draw the same values and compute the damage it expects. At, AtOf and Duel put
// characters on the map, Attack or TakeDamage runs on them, and the results are read from the
// characters, the particle lists and the audio lines. Tests that loop over cases clear the map
// after each one, because the next case reuses the same cells.
class Fight : public ItemTest {
protected:
    // The base runs first, because the lines below write through data_ and harness_, which this
    // class inherits.
    void SetUp() override {
        ItemTest::SetUp();
        CScenarioData& root = harness_.Scenario();
        // A and B are foes of each other; A calls C a friend; N is nobody's.
        groupA_ = NamedRecord<CGroupData>(1, "A");
        groupB_ = NamedRecord<CGroupData>(2, "B");
        groupC_ = NamedRecord<CGroupData>(3, "C");
        // An entry holds for one direction only. B therefore needs its own hostile entry towards
        // A, and C has no list, so nothing here says how C regards A.
        groupA_->relations =
            Chained<CGroupRelationNode>({RelationEntry(groupB_, CGroupRelationNode::kHostile),
                                         RelationEntry(groupC_, CGroupRelationNode::kFriendly)});
        groupB_->relations = RelationEntry(groupA_, CGroupRelationNode::kHostile);
        root.groupList = Chained<CGroupData>({groupA_, groupB_, groupC_});
        // The fixture owns these groups and the characters get plain pointers from get(), so a
        // group has to outlast the characters put into it.
        a_ = std::make_unique<CGroup>(groupA_);
        b_ = std::make_unique<CGroup>(groupB_);
        c_ = std::make_unique<CGroup>(groupC_);
        // The spray draws random numbers, so tests that replay or count draws set this to 0. It is
        // a global, and setting it here stops one test's choice from reaching the next.
        g_showBlood = 1;
        // Unarmed criticals never; criticals at 150 %; every facing 100 %.
        root.settings[0].value = 0;
        // A critical adds (percent - 100) / 100 of the attack. With 150 and an attack of 20 that
        // is 10 more damage.
        root.settings[1].value = 150;
        // Index 2 is the percent for a hit from the front, 3 for a flank and 4 for a hit from
        // behind.
        for (int k = 2; k <= 4; ++k) root.settings[k].value = 100;
        // A miss plays this sound and an unarmed hit plays the punch, so the last sound heard
        // tells the two apart.
        root.systemSounds[5].Assign("miss.wav");
        root.systemColors[7] = 0xFF0000;  // damage
        root.systemColors[9] = 0x00FF00;  // recovery
        data_->attackSound.Assign("punch.wav");
        // Life 100, attack 20, no defence, a hit rate that never misses, a gauge of 10.
        data_->growth[CCharaData::kLife] = CGrowthParam(100, 100, 1.0f);
        data_->growth[CCharaData::kMagicGauge] = CGrowthParam(50, 50, 1.0f);
        data_->growth[CCharaData::kAttack] = CGrowthParam(20, 20, 1.0f);
        data_->growth[CCharaData::kDefense] = CGrowthParam(0, 0, 1.0f);
        data_->growth[CCharaData::kMagicDefense] = CGrowthParam(0, 0, 1.0f);
        // A hit needs a draw from 0 to 100 that lies below the rate. A rate of 100 would still
        // miss on a draw of exactly 100, which 150 rules out.
        data_->growth[CCharaData::kHitRate] = CGrowthParam(150, 150, 1.0f);
        // Attack refuses while the gauge is below this maximum, so tests that attack fill it
        // first.
        data_->growth[CCharaData::kActionGauge] = CGrowthParam(10, 10, 1.0f);
        // Rewards: 40 experience and 25 money a kill; experience never enough for a level.
        data_->growth[CCharaData::kExperienceReward] = CGrowthParam(40, 40, 1.0f);
        data_->growth[CCharaData::kMoneyReward] = CGrowthParam(25, 25, 1.0f);
        data_->growth[CCharaData::kExperience] = CGrowthParam(0, 1000000000, 1.0f);
        poison_ = NamedRecord<CDisorderData>(1, "poison");
        root.disorderList = poison_;
        fire_ = NamedRecord<CAttributeData>(1, "fire");
        water_ = NamedRecord<CAttributeData>(2, "water");
        earth_ = NamedRecord<CAttributeData>(3, "earth");
        ice_ = NamedRecord<CAttributeData>(4, "ice");
        steam_ = NamedRecord<CAttributeData>(5, "steam");
        // Fire: half against water, double against earth, heals ice by half, steam by 80 %.
        fire_->relations =
            Chained<CAttributeRelation>({Relation(water_, 50), Relation(earth_, 200),
                                         Relation(ice_, -50), Relation(steam_, -80)});
        root.attributeList = Chained<CAttributeData>({fire_, water_, earth_, ice_, steam_});
    }
    // Particles hang in global lists, so whatever a test leaves there would be counted by the next
    // one.
    void TearDown() override {
        ItemTest::TearDown();
        ClearSpriteParticles();
        ClearLineParticles();
    }

    // A living character of the test's definition on the map at (x, y) facing dir, in group.
    CChara* At(int32_t x, int32_t y, int32_t dir, CGroup* group) {
        CChara* c = NewChara();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that has a result. Mode 3 lets characters share a cell.
        EXPECT_TRUE(c->PutOnMap(x, y, -1, dir, 3));
        c->SetGroup(group);
        return c;
    }
    // Copies the global result list in its own order, so that a comparison checks the order as
    // well as the members. The next query replaces the list, so read it before querying again.
    static std::vector<CChara*> Targets() {
        std::vector<CChara*> list;
        for (CCharaList* n = g_targetCharas; n != nullptr; n = n->Next())
            list.push_back(n->Chara());
        return list;
    }

    // The percent over 100 multiplies a hit with the owning attribute against a victim that has
    // `other`. A negative one turns the hit into a heal: 10 against -50 gives -5.
    static CAttributeRelation* Relation(CAttributeData* other, int32_t percent) {
        auto* r = RefEntry<CAttributeRelation>(other);
        r->percent.value = percent;
        return r;
    }
    // A copy of the test's definition under its own name (its lists copied), kept to the end.
    CCharaData* Def(const char* name) {
        // Each definition sits behind its own unique_ptr, so the pointer returned stays valid when
        // the vector grows. Characters of earlier cases keep a definition that still exists.
        defs_.push_back(std::make_unique<CCharaData>(*data_));
        defs_.back()->name.Assign(name);
        return defs_.back().get();
    }
    // A living character of `def` on the map at (x, y) facing dir, in group.
    CChara* AtOf(CCharaData* def, int32_t x, int32_t y, int32_t dir, CGroup* group) {
        // The caller does not delete this character. Tests drop it with ClearMapCharas, after
        // which the pointer must not be used.
        auto* c = new CChara(def, 1);
        EXPECT_TRUE(c->PutOnMap(x, y, -1, dir, 3));
        c->SetGroup(group);
        return c;
    }
    // The hero at (2, 2) facing +x with a full gauge, its foe in front facing back.
    void Duel() {
        // Direction 2 looks towards +x and 0 towards -x, so the two stand face to face at distance
        // 1, ready for a bare-handed attack. Both pointers are replaced on each call. Clear the
        // map before calling again, or the old pair stays on the same cells.
        hero_ = At(2, 2, 2, a_.get());
        hero_->actionGauge = hero_->actionGaugeMax;
        foe_ = At(3, 2, 0, b_.get());
    }
    CWeaponData* Sword() {
        CWeaponData* sword = Weapon("sword", {right_});
        sword->useSound.Assign("slash.wav");
        // A worn weapon's own critical rate replaces the unarmed one from the settings, so it has
        // to be 0 too for the damage to be predictable.
        sword->criticalRate.value = 0;
        return sword;
    }
    // A bow of reach 2-5 for arrows, worn, with `arrows` arrows loaded and carried.
    CAmmoData* ArmBow(CChara* c, int32_t arrows) {
        CWeaponData* bow = Weapon("bow", {right_});
        bow->useSound.Assign("twang.wav");
        bow->criticalRate.value = 0;
        bow->ranged.value = 1;
        bow->minRange.value = 2;
        bow->maxRange.value = 5;
        // This class link is what makes SetAmmunition accept the arrow. The sling test leaves it
        // out and gets 5 back instead of 0.
        bow->ammoClass.value = arrowClass_->id;
        bow->ammoClass.record = arrowClass_;
        CAmmoData* arrow = Ammo("arrow", arrowClass_);
        EXPECT_EQ(c->Equip(bow, c->inventory), 0);
        EXPECT_EQ(c->inventory->AddItem(arrow, arrows), 0);
        // Loading comes last, when the bow is worn and the arrows are already carried.
        EXPECT_EQ(c->SetAmmunition(arrow), 0);
        // Filled after equipping, so that it matches whatever the maximum is by then.
        c->actionGauge = c->actionGaugeMax;
        return arrow;
    }
    // Sound file names heard, "miss" for "sound "miss.wav" ...".
    std::vector<std::string> Heard() const {
        std::vector<std::string> names;
        for (const std::string& line : host_.AudioLines()) {
            // For `sound "miss.wav"` the quote is at 6 and the dot at 11, so 11 - 6 - 1 = 4
            // characters from position 7 give "miss". A line without a quote or without ".wav" is
            // skipped.
            const size_t open = line.find('"'), dot = line.find(".wav");
            if (open != std::string::npos && dot != std::string::npos)
                names.push_back(line.substr(open + 1, dot - open - 1));
        }
        return names;
    }
    // New popups go to the head of the list. Inserting each text at the front turns that round, so
    // the result reads from the oldest to the newest.
    static std::vector<std::string> Popups() {
        std::vector<std::string> texts;
        for (CTextParticle* p = g_textParticles; p != nullptr; p = p->Next())
            texts.insert(texts.begin(), p->text.text);
        return texts;
    }

    CGroupData* groupA_ = nullptr;
    CGroupData* groupB_ = nullptr;
    CGroupData* groupC_ = nullptr;
    std::unique_ptr<CGroup> a_, b_, c_;
    CDisorderData* poison_ = nullptr;
    CAttributeData *fire_ = nullptr, *water_ = nullptr, *earth_ = nullptr, *ice_ = nullptr,
                   *steam_ = nullptr;
    std::vector<std::unique_ptr<CCharaData>> defs_;
    // Set by Duel and good until the next ClearMapCharas. Tests that use only At or AtOf leave
    // both null.
    CChara* hero_ = nullptr;
    CChara* foe_ = nullptr;
};

// ---- The area query ---------------------------------------------------------------------------

TEST_F(Fight, TheRelationModesTakeFriendsAllOrFoes) {
    // All three others stand straight ahead within the band, and the cone is a full circle, so the
    // relation alone decides who is taken.
    CChara* actor = At(2, 2, 2, a_.get());
    CChara* friendly = At(3, 2, 0, c_.get());
    CChara* neutral = At(4, 2, 0, nullptr);
    CChara* foe = At(5, 2, 0, b_.get());
    struct Case {
        int32_t mode;
        std::vector<CChara*> taken;
    };
    // The neutral is taken by mode 1 only, being neither friend nor foe. Mode 7 shows that a
    // number outside 0 to 2 acts like 2.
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
    // Gives a drawn position of 4 + 1/4 = 4.25. The query has to measure from there and not from
    // the cell the character is entered on.
    stepping->stepFrame = 1;
    stepping->stepLength = 4;
    struct Case {
        float min, max, degrees;
        std::vector<CChara*> taken;
    };
    // The degrees are the full width of the cone. 90 allows 45 to each side, which takes the slant
    // at 26.6 and drops the wide one at 63.4, while 140 allows 70 and takes both. Both ends of the
    // band count: a maximum of 1 still takes the one at distance 1. A width of 0 leaves only those
    // straight ahead.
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
        // Everybody here is a foe and the mode takes foes, so the list shows the geometry alone.
        CollectTargets(actor, 2, c.min, c.max, c.degrees, 2);
        EXPECT_EQ(Targets(), c.taken);
        // The marks: each character in the band and cone, taken or not.
        for (CChara* t : {near, ahead, slant, wide, behind, stepping}) {
            const bool inside = std::find(c.taken.begin(), c.taken.end(), t) != c.taken.end();
            // The marks are from this query alone. A character marked in an earlier case has to be
            // back at 0 when it now falls outside.
            EXPECT_EQ(t->marks, inside ? 2 : 0);
        }
    }
}

TEST_F(Fight, ADeadCharacterIsMarkedNotTakenAndTheListKeepsTheMapOrder) {
    // The foes are placed at distances 4, 2 and 1, so map order and order of distance differ and
    // the test can tell which one the list follows.
    CChara* actor = At(0, 0, 2, a_.get());
    CChara* far = At(4, 0, 0, b_.get());
    CChara* dead = At(2, 0, 0, b_.get());
    CChara* near = At(1, 0, 0, b_.get());
    CChara* away = At(0, 5, 0, b_.get());  // outside the cone
    // A leftover mark on somebody outside the cone, which the query has to reset to 0.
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
    // Sort takes the address of a CRecord pointer, and a CCharaList** does not convert to that.
    // The head goes through a base-typed variable and is cast back afterwards.
    CRecord::Sort(&head);
    g_targetCharas = static_cast<CCharaList*>(head);
    EXPECT_EQ(Targets(), (std::vector<CChara*>{near, far}));
    // Nobody inside the cone is as far as 5, the farthest being at 4. An empty result has to drop
    // the old list and not leave it standing, and the same goes for a query without an actor
    // below.
    CollectTargets(actor, 2, 5, 10, 90, 1);
    EXPECT_EQ(g_targetCharas, nullptr);
    CollectTargets(nullptr, 2, 0, 10, 360, 1);
    EXPECT_EQ(g_targetCharas, nullptr);
}

TEST_F(Fight, FoesStackedInOnePlaceAreEachTaken) {
    // Both foes share one cell at distance 2. A query that took one character per cell would lose
    // the second.
    CChara* actor = At(1, 1, 2, a_.get());
    CChara* first = At(3, 1, 0, b_.get());
    CChara* second = NewChara();
    ASSERT_TRUE(second->PutOnMap(3, 1, -1, 0, 3));  // mode 3 stacks
    second->SetGroup(b_.get());
    CollectTargets(actor, 2, 0, 5, 90, 0);
    EXPECT_EQ(Targets(), (std::vector<CChara*>{first, second}));
}

// ---- The attack: refusals ------------------------------------------------------------------

TEST_F(Fight, EachRefusalLeavesEverythingAsItWas) {
    // Each case starts from a fresh duel and breaks it with setUp. The lambdas read hero_ and foe_
    // when they are called, so they act on the pair that Duel has just made.
    struct Case {
        const char* what;
        bool bow;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"stepping", false, [this] { hero_->stepFrame = 1; }},
        {"an action running", false, [this] { hero_->actionFrame = 0; }},
        {"the gauge below its max", false,
         [this] { hero_->actionGauge = hero_->actionGaugeMax - 0.5f; }},
        {"no attack", false, [this] { hero_->noAttack = 1; }},
        {"bare hands without attack", false, [this] { hero_->attack = 0; }},
        {"bare hands with a NaN attack", false, [this] { hero_->attack = kNaN; }},
        {"nobody in front", false, [this] { hero_->dir = 0; }},
        {"a dead one in front", false, [this] { foe_->life = 0; }},
        {"a friend in front", false, [this] { foe_->SetGroup(c_.get()); }},
        {"a neutral in front", false, [this] { foe_->SetGroup(nullptr); }},
        {"no ammunition loaded", true, [this] { Slot(hero_, 0)->ammunition = nullptr; }},
        {"the ammunition not carried", true,
         [this] { hero_->inventory->TakeItem(Slot(hero_, 0)->ammunition, 99); }},
        {"the foe within the least reach", true, [] {}},
        {"the foe behind", true,
         [this] {
             // Two cells behind the hero is within the bow's reach of 2 to 5, so only the
             // direction can refuse the shot.
             foe_->RemoveFromMap(3);
             foe_->PutOnMap(0, 2, -1, 0, 3);
         }},
        {"the foe on the hero's own cell", true,
         [this] {
             // Distance 0 lies below the least reach of 2 and has no direction to compare with the
             // cone.
             foe_->RemoveFromMap(3);
             foe_->PutOnMap(2, 2, -1, 0, 3);
         }},
        {"the foe beside the cone", true,
         [this] {
             // The distance is sqrt(2^2 + 3^2) = 3.6, well within reach, so the angle is what
             // refuses.
             foe_->RemoveFromMap(3);
             foe_->PutOnMap(4, 5, -1, 0, 3);  // 56 degrees off
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Duel();
        if (c.bow) ArmBow(hero_, 3);
        // Runs after the bow is armed, because some cases undo part of that arming.
        c.setUp();
        // The values are taken after setUp, as some cases change the gauge or the running action
        // themselves. What counts is that Attack leaves them as it found them.
        const float gauge = hero_->actionGauge;
        const int32_t frame = hero_->actionFrame;
        const size_t heard = host_.AudioLines().size();
        const int32_t arrows = c.bow && Slot(hero_, 0)->ammunition != nullptr
                                   ? hero_->inventory->CountItem(Slot(hero_, 0)->ammunition)
                                   : 0;
        // A refused attack draws no random number, so trying one does not shift the rolls of
        // anything that follows.
        EXPECT_EQ(DrawsOf(5, [&] { EXPECT_FALSE(hero_->Attack()); }), 0);
        EXPECT_EQ(hero_->actionGauge, gauge);
        EXPECT_EQ(hero_->actionFrame, frame);
        EXPECT_EQ(foe_->lifeChange, 0);
        EXPECT_EQ(host_.AudioLines().size(), heard);
        EXPECT_EQ(g_lineParticles, nullptr);
        if (c.bow && Slot(hero_, 0)->ammunition != nullptr) {
            EXPECT_EQ(hero_->inventory->CountItem(Slot(hero_, 0)->ammunition), arrows);
        }
        ClearMapCharas();
    }
}

TEST_F(Fight, ARangedWeaponWithoutAmmunitionClassTakesNoneAndCannotShoot) {
    Duel();
    CWeaponData* sling = Weapon("sling", {right_});
    sling->ranged.value = 1;
    sling->maxRange.value = 5;
    CAmmoData* stone = Ammo("stone", arrowClass_);
    ASSERT_EQ(hero_->Equip(sling, hero_->inventory), 0);
    ASSERT_EQ(hero_->inventory->AddItem(stone, 3), 0);
    // The sling names no ammunition class, so it refuses the stone even though the hero carries
    // three of them.
    EXPECT_EQ(hero_->SetAmmunition(stone), 5);
    foe_->RemoveFromMap(3);
    // Distance 3 is within the sling's maximum of 5, so the refusal does not come from the reach.
    ASSERT_TRUE(foe_->PutOnMap(5, 2, -1, 0, 3));
    EXPECT_FALSE(hero_->Attack());
}

// ---- The attack: rolls and formulas ----------------------------------------------------------

TEST_F(Fight, HitRatesZeroAndAboveHundredAndTheTopDrawAtHundred) {
    struct Case {
        float hitRate;
        uint32_t seed;
        bool hits;
    };
    const uint32_t top = SeedRolling(false, 100);  // the first draw is exactly 100.0
    ASSERT_EQ(FirstRoll(top), 100.0f);
    // A seed whose first draw is below 1, close to the smallest roll there is. A rate of 0 has to
    // miss even then.
    const uint32_t low = SeedRolling(true, 1);
    // The draw has to be strictly below the rate: 100.0 against a rate of 100 misses, while the
    // same draw against 150 hits. Seed 77 stands for an ordinary draw in between.
    const Case cases[] = {
        {0, low, false}, {0, top, false},   {0, 77, false},   {150, top, true},
        {150, 77, true}, {100, top, false}, {100, low, true}, {100, 77, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hitRate << " seed " << c.seed);
        Duel();
        hero_->hitRate = c.hitRate;
        // Seeded after Duel, so that nothing drawn while the characters are made can use up the
        // value meant for the hit roll.
        SeedRandom(c.seed);
        const size_t heard = host_.AudioLines().size();
        EXPECT_TRUE(hero_->Attack());
        ASSERT_EQ(host_.AudioLines().size(), heard + 1);
        EXPECT_EQ(Heard().back(), c.hits ? "punch" : "miss");
        // The least damage is half of 20, so a hit shows as a loss of at least 10.
        EXPECT_EQ(foe_->life < 100, c.hits);
        // Hit or miss, the gauge empties and the action starts.
        EXPECT_EQ(hero_->actionGauge, 0);
        EXPECT_EQ(hero_->actionFrame, 0);
        EXPECT_EQ(hero_->actionTimer, 0);
        EXPECT_EQ(hero_->idleFrame, 0);
        ClearMapCharas();
        // Popups stay in their global list when the map is cleared, so they are dropped
        // separately.
        ClearTextParticles();
    }
}

TEST_F(Fight, TheDrawsOfAnAttackInOrder) {
    g_showBlood = 0;  // the spray's draws are counted by the particle tests
    Duel();
    // A miss ends the attack before damage and critical are rolled, which is why a single draw is
    // counted.
    hero_->hitRate = 0;
    EXPECT_EQ(DrawsOf(3, [&] { hero_->Attack(); }), 1);  // the hit roll alone
    hero_->hitRate = 150;
    // The attack before emptied the gauge and started an action at frame 0. Either one would
    // refuse the next attack, so both are put back by hand, -1 meaning that no action runs.
    hero_->actionGauge = hero_->actionGaugeMax;
    hero_->actionFrame = -1;
    EXPECT_EQ(DrawsOf(3, [&] { hero_->Attack(); }), 3);  // hit, damage, critical
    ASSERT_EQ(hero_->Equip(Sword(), hero_->inventory), 0);
    hero_->actionGauge = hero_->actionGaugeMax;
    hero_->actionFrame = -1;
    EXPECT_EQ(DrawsOf(3, [&] { hero_->Attack(); }), 4);  // and the knock-back roll
    ClearMapCharas();
    Duel();
    foe_->RemoveFromMap(3);
    // The bow cannot shoot at distance 1, so the foe is moved to distance 3.
    ASSERT_TRUE(foe_->PutOnMap(5, 2, -1, 0, 3));
    ArmBow(hero_, 3);
    EXPECT_EQ(DrawsOf(3, [&] { hero_->Attack(); }), 5);  // and the ammunition's knock-back
    // The values, drawn again from the same seed: damage from [10, 30] at attack 20.
    SeedRandom(3);
    // Throws away the hit roll, so that the next draw is the one the attack used for its damage.
    RandomFloat(100);
    const float d = RandomFloatRange(10, 30);
    EXPECT_FLOAT_EQ(foe_->lifeChange, d);
    EXPECT_FLOAT_EQ(foe_->life, 100 - d);
}

TEST_F(Fight, DamageLiesWithinHalfAndOneAndAHalfTimesTheAttack) {
    g_showBlood = 0;
    Duel();
    float lowest = 1e9f, highest = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SeedRandom(seed);
        // A hit takes up to 30, so without this the foe would be dead after a few rounds.
        foe_->life = 100;
        hero_->actionGauge = hero_->actionGaugeMax;
        hero_->actionFrame = -1;
        ASSERT_TRUE(hero_->Attack());
        lowest = std::min(lowest, foe_->lifeChange);
        highest = std::max(highest, foe_->lifeChange);
    }
    EXPECT_GE(lowest, 10.0f);
    EXPECT_LE(highest, 30.0f);
    // If the draws are even, a strip of 1 in a range of 20 is missed 300 times in a row with a
    // chance of 0.95^300, about 2 in 10 million. The seeds are fixed, so the outcome is the same
    // in each run.
    EXPECT_LT(lowest, 11.0f);  // the whole range is met
    EXPECT_GT(highest, 29.0f);
}

TEST_F(Fight, CriticalsAndFacings) {
    g_showBlood = 0;
    CScenarioData& root = harness_.Scenario();
    struct Case {
        int32_t criticalRate, criticalDamage;
        int32_t heroDir, foeDir;
        int32_t front, side, back;
        float add;     // x attack, before the facing
        float factor;  // the facing percent / 100
    };
    // Equal directions are a hit from behind, a difference of 2 is face to face, and 1 or 3 is a
    // flank. A rate of 101 lies above any draw, so it makes the critical certain. Stored
    // directions count by their low two bits: 6 and -2 both become 2. The INT32_MIN row subtracts
    // 100 in double, because the same subtraction in 32 bits would overflow.
    const Case cases[] = {
        {0, 150, 2, 2, 50, 100, 300, 0, 3.0f},       // same facing: from behind
        {0, 150, 2, 0, 50, 100, 300, 0, 0.5f},       // face to face
        {0, 150, 2, 1, 50, 70, 300, 0, 0.7f},        // a flank
        {0, 150, 2, 3, 50, 70, 300, 0, 0.7f},        // the other flank
        {101, 150, 2, 2, 50, 100, 100, 0.5f, 1.0f},  // half the attack added
        {101, 150, 2, 0, 50, 100, 100, 0.5f, 0.5f},  // ... before the facing factor
        {101, 300, 2, 2, 100, 100, 100, 2.0f, 1.0f},
        {101, 50, 2, 2, 100, 100, 100, -0.5f, 1.0f},
        {101, INT32_MIN, 2, 2, 100, 100, 100, float((double(INT32_MIN) - 100) / 100), 1.0f},
        {-5, 150, 2, 2, 100, 100, 100, 0, 1.0f},  // a negative rate never criticals
        {0, 150, 6, -2, 50, 100, 300, 0, 3.0f},   // stored facings are masked
        {0, 150, 2, 2, 100, 100, INT32_MAX, 0, float(INT32_MAX) / 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.criticalRate << "/" << c.criticalDamage << " "
                                        << c.heroDir << "-" << c.foeDir);
        Duel();
        hero_->dir = c.heroDir;
        foe_->dir = c.foeDir;
        root.settings[0].value = c.criticalRate;
        root.settings[1].value = c.criticalDamage;
        root.settings[2].value = c.front;
        root.settings[3].value = c.side;
        root.settings[4].value = c.back;
        // The largest factor, about 21.5 million, times a raw hit of 30 gives some 6.4e8. A life
        // of 1e12 outlasts that, so the death of the foe cannot disturb the result.
        foe_->life = foe_->lifeMax = 1e12f;
        SeedRandom(11);
        RandomFloat(100);
        const float raw = RandomFloatRange(10, 30);
        SeedRandom(11);
        ASSERT_TRUE(hero_->Attack());
        // The critical is added first and the facing multiplies the sum. A raw 20 with +0.5 and a
        // factor of 0.5 gives (20 + 10) * 0.5 = 15, where the other order would give 20.
        const float expected = (raw + c.add * 20) * c.factor;
        EXPECT_FLOAT_EQ(foe_->lifeChange, expected);
        ClearMapCharas();
    }
}

TEST_F(Fight, AWeaponsCriticalRateStandsForTheUnarmedOne) {
    g_showBlood = 0;
    for (int32_t rate : {101, 0}) {
        Duel();
        CWeaponData* sword = Sword();
        sword->criticalRate.value = rate;
        ASSERT_EQ(hero_->Equip(sword, hero_->inventory), 0);
        // The unarmed rate is set opposite to the sword's, 0 against 101 and 101 against 0.
        // Reading the wrong one would turn both results round.
        harness_.Scenario().settings[0].value = 101 - rate;
        SeedRandom(11);
        RandomFloat(100);
        const float raw = RandomFloatRange(10, 30);
        SeedRandom(11);
        ASSERT_TRUE(hero_->Attack());
        EXPECT_FLOAT_EQ(foe_->lifeChange, raw + (rate > 0 ? 10 : 0)) << rate;
        ClearMapCharas();
    }
}

TEST_F(Fight, NegativeFacingPercentsHealWithoutDefence) {
    g_showBlood = 0;
    harness_.Scenario().settings[4].value = -100;  // from behind
    Duel();
    // The foe looks the same way as the hero, so the hit comes from behind and its factor is -1.
    foe_->dir = 2;
    foe_->life = 50;
    // Enough to take a real hit of this size to almost nothing. The full amount still arrives, so
    // defence is not applied to a heal.
    foe_->defense = 1000;
    SeedRandom(11);
    RandomFloat(100);
    const float raw = RandomFloatRange(10, 30);
    SeedRandom(11);
    ASSERT_TRUE(hero_->Attack());
    EXPECT_FLOAT_EQ(foe_->life, 50 + raw);
    EXPECT_FLOAT_EQ(foe_->lifeChange, -raw);
    EXPECT_EQ(hero_->exp, 0);
    // The popup shows the amount without a sign, rounded to the nearest whole number. Only the
    // colour tells recovery from damage.
    EXPECT_EQ(Popups(), (std::vector<std::string>{std::to_string(int(raw + 0.5f))}));
    EXPECT_EQ(g_textParticles->colour, 0x00FF00u);
}

// ---- Damage ---------------------------------------------------------------------------------

TEST_F(Fight, RelationsDefenceAndResistance) {
    struct Case {
        const char* what;
        float amount;
        int attribute;         // 0 none, 1 fire
        std::vector<int> own;  // the victim's attributes: 2 water, 3 earth, 4 ice, 5 steam
        float defense, magicDefense, resistance;
        float answer;
    };
    // Defence as large as the damage leaves 1/e of it, so 10 becomes about 3.68.
    const float e1 = std::exp(-1.0f);
    // A hit with an attribute meets magic defence and resistance, a plain one meets defence only.
    // Factors multiply: water and earth make 10 * 0.5 * 2 = 10. Heals do not add up: ice and steam
    // give -8, the stronger, and not -13. A heal also ignores factors already applied: earth then
    // ice gives -5, half of 10 and not of the doubled 20.
    const Case cases[] = {
        {"plain, no defence", 10, 0, {}, 0, 0, 0, 10},
        {"defence equal to the damage", 10, 0, {}, 10, 0, 0, 10 * e1},
        {"plain ignores attributes", 10, 0, {2, 4}, 0, 0, 0, 10},
        {"two relations multiply", 10, 1, {2, 3}, 5, 0, 0, 10},
        {"magic defence with an attribute", 10, 1, {}, 99, 10, 0, 10 * e1},
        {"no entry: no factor", 10, 1, {1}, 0, 0, 0, 10},
        {"a healing relation", 10, 1, {4}, 0, 1000, 9, -5},
        {"the stronger heal", 10, 1, {4, 5}, 0, 0, 0, -8},
        {"a factor after a heal is ignored", 10, 1, {4, 3}, 0, 0, 0, -5},
        {"a heal from the amount, not the running value", 10, 1, {3, 4}, 0, 0, 0, -5},
        {"resistance", 10, 1, {}, 0, 0, 4, 6},
        {"resistance beyond the damage", 10, 1, {}, 0, 0, 40, 0},
        {"plain ignores resistance", 10, 0, {}, 0, 0, 40, 10},
        {"a negative amount passes unchanged", -10, 0, {}, 10, 0, 0, -10},
        {"... but an attributed one does nothing", -10, 1, {}, 0, 10, 40, 0},
        {"NaN is nothing", kNaN, 0, {}, 10, 0, 0, 0},
        {"zero", 0, 0, {}, 10, 0, 0, 0},
    };
    CAttributeData* byId[] = {nullptr, fire_, water_, earth_, ice_, steam_};
    CArmorData* mail = Armor("mail", {body_});
    // Effect kinds are numbered separately for each class of item. On armour 4 is resistance and 6
    // reflection, while on a weapon 4 is extra damage and 6 absorbs life.
    mail->effects = EffectEntry<CArmorEffect>(4, 0, fire_);  // resistance to fire
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCharaData* def = Def("victim");
        // The copied definition brings its own attribute list. It is removed so that the victim
        // has exactly the attributes of the case.
        delete def->attributes;
        def->attributes = nullptr;
        CRecord* last = nullptr;
        for (int id : c.own) {
            // The first entry of the list has a different type from the ones after it, so both
            // branches are cast to their common base before they can be chained.
            CRecordRef* entry =
                last == nullptr ? static_cast<CRecordRef*>(RefEntry<CCharaAttributeList>(byId[id]))
                                : static_cast<CRecordRef*>(RefEntry<CAttributeRefList>(byId[id]));
            if (last == nullptr)
                def->attributes = static_cast<CCharaAttributeList*>(entry);
            else
                last->next = entry;
            last = entry;
        }
        CChara* victim = AtOf(def, 3, 3, 0, b_.get());
        mail->effects->value.SetFloat(c.resistance);
        ASSERT_EQ(victim->Equip(mail, victim->inventory), 0);
        // Written after equipping, so that anything equipping does to these two values is
        // overwritten.
        victim->defense = c.defense;
        victim->magicDefense = c.magicDefense;
        // Half of the maximum leaves room for the loss of 10 and for the heal of 8.
        victim->life = 50;
        // The answer is positive for life lost and negative for life gained. The change in life
        // and lifeChange have to agree with it.
        const float answer =
            victim->TakeDamage(c.amount, c.attribute == 1 ? fire_ : nullptr, nullptr, true);
        EXPECT_FLOAT_EQ(answer, c.answer);
        EXPECT_FLOAT_EQ(victim->life, 50 - c.answer);
        EXPECT_FLOAT_EQ(victim->lifeChange, c.answer);
        ClearMapCharas();
        ClearSpriteParticles();
    }
}

TEST_F(Fight, AttributedAmountsAgainstResistancesEndAtZeroAndPlainOnesStillHeal) {
    CArmorData* mail = Armor("mail", {body_});
    mail->effects = EffectEntry<CArmorEffect>(4, 0, fire_);  // resistance to fire
    struct Case {
        float amount, resistance;
        CAttributeData* attribute;
        float answer;
    };
    // What resistance leaves of an attributed hit stops at 0: 10 against 15 gives 0 and not a heal
    // of 5. An attributed amount that starts at or below 0 ends at 0 as well.
    const Case cases[] = {
        {-10, 0, fire_, 0},
        {-10, 5, fire_, 0},
        {-10, 15, fire_, 0},
        {0, 0, fire_, 0},
        {0, 5, fire_, 0},
        {0, 15, fire_, 0},
        {10, 0, fire_, 10},
        {10, 5, fire_, 5},
        {10, 15, fire_, 0},
        {10, kNaN, fire_, 0},
        {-1e30f, 0, fire_, 0},
        {-10, 15, nullptr, -10},
        {-1e30f, 0, nullptr, -1e30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " against " << c.resistance
                                        << (c.attribute != nullptr ? " with fire" : " plain"));
        CChara* victim = AtOf(Def("victim"), 3, 3, 0, b_.get());
        mail->effects->value.SetFloat(c.resistance);
        ASSERT_EQ(victim->Equip(mail, victim->inventory), 0);
        victim->defense = 0;
        victim->magicDefense = 0;
        victim->life = 50;
        EXPECT_FLOAT_EQ(victim->TakeDamage(c.amount, c.attribute, nullptr, true), c.answer);
        // The plain -1e30 leaves the victim with about 1e30 life, far above its maximum of 100, so
        // the call itself does not cap a heal.
        EXPECT_FLOAT_EQ(victim->life, 50 - c.answer);
        ClearMapCharas();
        ClearSpriteParticles();
    }
}

TEST_F(Fight, AHealGivesNoSprayDisorderHitReflectionOrExperience) {
    Duel();
    CCharaData* def = Def("ice");
    def->attributes = RefEntry<CCharaAttributeList>(ice_);
    CChara* victim = AtOf(def, 4, 4, 0, b_.get());
    CArmorData* mirror = Armor("mirror", {body_});
    mirror->effects = EffectEntry<CArmorEffect>(6, 100);
    ASSERT_EQ(victim->Equip(mirror, victim->inventory), 0);
    // A condition of damage that lets the poison run down as its bearer is hit. What is left of it
    // shows whether a call counted as a hit.
    poison_->conditions = Condition(CDisorderParam::kDamage, 50);
    ASSERT_TRUE(victim->AddDisorder(poison_));
    const float damageLeft = victim->disorders->damageLeft;
    victim->life = 40;
    // Fire against ice gives 20 * -0.5 = -10, and the reflection of 100 % on the armour must stay
    // idle.
    EXPECT_FLOAT_EQ(victim->TakeDamage(20, fire_, hero_, true), -10);
    EXPECT_FLOAT_EQ(victim->life, 50);
    EXPECT_EQ(g_spriteParticles, nullptr);
    EXPECT_EQ(victim->disorders->damageLeft, damageLeft);
    EXPECT_EQ(hero_->life, 100);
    EXPECT_EQ(hero_->exp, 0);
    // A real hit runs the disorder's damage down and is reflected.
    EXPECT_FLOAT_EQ(victim->TakeDamage(20, nullptr, hero_, true), 20);
    EXPECT_FLOAT_EQ(victim->disorders->damageLeft, damageLeft - 20);
    EXPECT_FLOAT_EQ(hero_->life, 80);
    EXPECT_NE(g_spriteParticles, nullptr);
}

TEST_F(Fight, AFullReflectionReturnsTheAmountOnce) {
    Duel();
    CArmorData* mirror = Armor("mirror", {body_});
    // With 100 % on both sides a hit that could be reflected again would go back and forth without
    // end. The foe ending at exactly 70 shows that the returned hit is not itself returned.
    mirror->effects = EffectEntry<CArmorEffect>(6, 100);
    ASSERT_EQ(foe_->Equip(mirror, foe_->inventory), 0);
    CArmorData* mirror2 = Armor("mirror2", {body_});
    mirror2->effects = EffectEntry<CArmorEffect>(6, 100);
    ASSERT_EQ(hero_->Equip(mirror2, hero_->inventory), 0);
    hero_->defense = 30;  // the reflected amount meets the attacker's defence
    EXPECT_FLOAT_EQ(foe_->TakeDamage(30, nullptr, hero_, true), 30);
    EXPECT_FLOAT_EQ(foe_->life, 70);
    // The 30 sent back meets a defence of 30, so the hero loses 30 / e, about 11.04, and keeps
    // about 88.96.
    EXPECT_FLOAT_EQ(hero_->life, 100 - 30 * std::exp(-1.0f));
    // Not reflectable, or without an attacker: nothing comes back.
    EXPECT_FLOAT_EQ(foe_->TakeDamage(10, nullptr, hero_, false), 10);
    EXPECT_FLOAT_EQ(foe_->TakeDamage(10, nullptr, nullptr, true), 10);
    EXPECT_FLOAT_EQ(hero_->life, 100 - 30 * std::exp(-1.0f));
}

TEST_F(Fight, WithoutAttackerTheSprayComesFromTheVictimItself) {
    CChara* victim = At(3, 3, 0, b_.get());
    victim->TakeDamage(50, nullptr, nullptr, true);
    int blobs = 0;
    for (CSpriteParticle* p = g_spriteParticles; p != nullptr; p = p->Next(), ++blobs) {
        // With an attacker the drops would lean away from it. Here only the random spread is left,
        // which stays within 0.15 on each axis.
        EXPECT_LE(std::fabs(p->vx), 0.15f);  // no lean
        EXPECT_LE(std::fabs(p->vy), 0.15f);
    }
    EXPECT_EQ(blobs, 50);  // 50 % of the life
    EXPECT_EQ(victim->kills, 0);
}

TEST_F(Fight, TheSprayGrowsWithTheShareOfLifeBetweenFiveAndAHundred) {
    struct Case {
        float amount, lifeMax;
        int blobs;
    };
    // The count is the damage in percent of the maximum life, cut to a whole number and held
    // between 5 and 100. 12.9 of 100 gives 12, and 1 of 0.1 is 1000 % and gives 100. The last row
    // has a ratio of 1e60, more than a float can hold, and still has to give 100.
    const Case cases[] = {
        {1, 100, 5},          {12.9f, 100, 12}, {99, 100, 99},
        {500, 100, 100},      {1, 0, 100},  // a life max of 0 counts as 0.1
        {1e30f, 1e-30f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        CChara* victim = At(3, 3, 0, b_.get());
        // More than the largest amount, so the victim survives and the spray is that of a hit, not
        // of a death.
        victim->life = 1e31f;
        victim->lifeMax = c.lifeMax;
        victim->TakeDamage(c.amount, nullptr, nullptr, false);
        EXPECT_EQ(CRecord::Count(g_spriteParticles), c.blobs);
        ClearSpriteParticles();
        ClearMapCharas();
    }
}

// ---- Weapon and ammunition effects ---------------------------------------------------------

TEST_F(Fight, WeaponEffectsInOrderThenAbsorptionAndKnockBack) {
    g_showBlood = 0;
    Duel();
    CWeaponData* sword = Sword();
    // Kind 4 deals extra damage, 5 rolls for a disorder, 6 and 7 return a percentage as life and
    // magic, and 8 adds to the chance of a knock-back. The two knock-backs make 110 together,
    // above any draw, though neither would be certain alone.
    sword->effects = Chained<CWeaponEffect>({
        EffectEntry<CWeaponEffect>(4, 5, fire_),      // fire 5 more
        EffectEntry<CWeaponEffect>(4, -5, fire_),     // not above 0: nothing
        EffectEntry<CWeaponEffect>(4, 5),             // no attribute: nothing
        EffectEntry<CWeaponEffect>(5, 101, poison_),  // sure to poison
        EffectEntry<CWeaponEffect>(6, 50),            // half the life taken comes back
        EffectEntry<CWeaponEffect>(7, 20),
        EffectEntry<CWeaponEffect>(8, 60),  // knock-backs add up past 100
        EffectEntry<CWeaponEffect>(8, 50), EffectEntry<CWeaponEffect>(9, 1000),  // no such kind
    });
    ASSERT_EQ(hero_->Equip(sword, hero_->inventory), 0);
    // Life and magic start below their maxima, so that what is absorbed has room to show.
    hero_->life = 50;
    hero_->magicGauge = 10;
    SeedRandom(21);
    ASSERT_TRUE(hero_->Attack());
    SeedRandom(21);
    RandomFloat(100);
    const float raw = RandomFloatRange(10, 30);
    // The foe's change holds the sword's hit and the fire together. A raw 20 makes 25 taken, which
    // returns 12.5 life and 5 magic.
    const float taken = raw + 5;
    EXPECT_FLOAT_EQ(foe_->lifeChange, taken);
    EXPECT_FLOAT_EQ(foe_->life, 100 - taken);
    ASSERT_NE(foe_->disorders, nullptr);
    EXPECT_EQ(foe_->disorders->Disorder(), poison_);
    EXPECT_EQ(foe_->x, 4);  // pushed one cell in the hero's facing
    EXPECT_NE(foe_->stepFrame, 0);
    EXPECT_FLOAT_EQ(hero_->life, 50 + taken * 0.5f);
    EXPECT_FLOAT_EQ(hero_->magicGauge, 10 + taken * 0.2f);
    EXPECT_FLOAT_EQ(hero_->lifeChange, -taken * 0.5f);
    EXPECT_FLOAT_EQ(hero_->magicChange, -taken * 0.2f);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"slash"}));
    // The foe's loss, then the hero's life and magic gained.
    const auto round = [](float v) { return std::to_string(int(v + 0.5f)); };
    // Three popups for four changes: the hit and the fire share one, with their sum.
    EXPECT_EQ(Popups(),
              (std::vector<std::string>{round(taken), round(taken * 0.5f), round(taken * 0.2f)}));
}

TEST_F(Fight, AnAttackerKilledByItsReflectedHitAbsorbsNothingAndFadesAway) {
    g_showBlood = 0;
    Duel();
    CWeaponData* sword = Sword();
    sword->effects = Chained<CWeaponEffect>(
        {EffectEntry<CWeaponEffect>(6, 50), EffectEntry<CWeaponEffect>(7, 50)});
    ASSERT_EQ(hero_->Equip(sword, hero_->inventory), 0);
    CArmorData* mirror = Armor("mirror", {body_});
    mirror->effects = EffectEntry<CArmorEffect>(6, 100);
    ASSERT_EQ(foe_->Equip(mirror, foe_->inventory), 0);
    // The returned hit is at least 10, so it kills the hero in the middle of his own attack,
    // before the absorption.
    hero_->life = 1;
    hero_->magicGauge = 10;
    SeedRandom(21);
    ASSERT_TRUE(hero_->Attack());
    EXPECT_GT(foe_->lifeChange, 1);
    // Dead and fading, counted once, with nothing absorbed; the foe has the kill.
    EXPECT_EQ(hero_->life, 0);
    EXPECT_FLOAT_EQ(hero_->fade, 0.9f);
    EXPECT_EQ(hero_->deaths, 1);
    EXPECT_EQ(hero_->magicGauge, 10);
    EXPECT_EQ(foe_->kills, 1);
    EXPECT_EQ(foe_->inventory->money, 25);
    // The fade runs out in the frames that follow, and it stays dead.
    g_animateFlag = 1;
    int passes = 0;
    // The limit of 20 makes a character that does not leave the map fail the count below instead
    // of hanging the test. The fade stands at 0.9 after the attack, and nine more passes take the
    // character off its cell.
    for (; hero_->cell != nullptr && passes < 20; ++passes) {
        hero_->UpdateCommon();
        hero_->UpdateMotion();
        EXPECT_EQ(hero_->life, 0);
    }
    // A global, put back so that later tests do not start with animation running.
    g_animateFlag = 0;
    EXPECT_EQ(passes, 9);
    EXPECT_EQ(hero_->deaths, 1);
    EXPECT_EQ(hero_->leftCell, nullptr);
}

TEST_F(Fight, NaNEffectAmountsHitRollAndPushNothing) {
    g_showBlood = 0;
    Duel();
    CWeaponData* sword = Sword();
    // A NaN adds no damage, wins no disorder roll and gives no knock-back, and must not spread
    // into the foe's life.
    sword->effects = Chained<CWeaponEffect>({
        EffectEntry<CWeaponEffect>(4, kNaN, fire_),
        EffectEntry<CWeaponEffect>(5, kNaN, poison_),
        EffectEntry<CWeaponEffect>(8, kNaN),
    });
    ASSERT_EQ(hero_->Equip(sword, hero_->inventory), 0);
    SeedRandom(21);
    ASSERT_TRUE(hero_->Attack());
    SeedRandom(21);
    RandomFloat(100);
    EXPECT_FLOAT_EQ(foe_->lifeChange, RandomFloatRange(10, 30));
    EXPECT_EQ(foe_->disorders, nullptr);
    EXPECT_EQ(foe_->x, 3);
    EXPECT_FALSE(std::isnan(foe_->life));
}

TEST_F(Fight, OnlyAWeaponHitThatTakesNothingShowsItsZero) {
    for (bool armed : {true, false}) {
        SCOPED_TRACE(armed);
        Duel();
        if (armed) {
            ASSERT_EQ(hero_->Equip(Sword(), hero_->inventory), 0);
        }
        foe_->defense = 1e30f;  // takes the hit to nothing
        ASSERT_TRUE(hero_->Attack());
        EXPECT_EQ(foe_->life, 100);
        // An armed hit that takes nothing leaves 0.1 in lifeChange while life stays at 100. That
        // is enough for a popup, which rounds to "0".
        EXPECT_FLOAT_EQ(foe_->lifeChange, armed ? 0.1f : 0);
        EXPECT_EQ(Popups(), armed ? std::vector<std::string>{"0"} : std::vector<std::string>{});
        ClearMapCharas();
        ClearTextParticles();
    }
}

TEST_F(Fight, AFoeKilledByTheFirstHitIsLeftBeByTheRestWhoseRollsStillDraw) {
    g_showBlood = 0;
    Duel();
    CWeaponData* sword = Sword();
    sword->effects = Chained<CWeaponEffect>({
        EffectEntry<CWeaponEffect>(4, 50, fire_),
        EffectEntry<CWeaponEffect>(5, 101, poison_),
        EffectEntry<CWeaponEffect>(8, 101),
    });
    ASSERT_EQ(hero_->Equip(sword, hero_->inventory), 0);
    foe_->life = 1;
    // Hit, damage, critical, the poison's roll, the knock-back's.
    EXPECT_EQ(DrawsOf(4, [&] { ASSERT_TRUE(hero_->Attack()); }), 5);
    EXPECT_EQ(foe_->life, 0);
    // A hit alone is at most 30. Had the fire been added, the change would be at least 60.
    EXPECT_LT(foe_->lifeChange, 31);  // the fire took nothing more
    EXPECT_EQ(foe_->disorders, nullptr);
    EXPECT_EQ(foe_->x, 3);
    EXPECT_EQ(hero_->kills, 1);
    EXPECT_LT(foe_->fade, 1.0f);  // dying
}

TEST_F(Fight, AmmunitionEffects) {
    g_showBlood = 0;
    Duel();
    foe_->RemoveFromMap(3);
    // Distance 2 is exactly the bow's least reach, which still counts as within it.
    ASSERT_TRUE(foe_->PutOnMap(4, 2, -1, 0, 3));
    CAmmoData* arrow = ArmBow(hero_, 2);
    // Ammunition numbers its effects in its own way: 0 is extra damage, 1 a disorder and 2 a
    // knock-back.
    arrow->effects = Chained<CAmmoEffect>({
        EffectEntry<CAmmoEffect>(0, 7, fire_), EffectEntry<CAmmoEffect>(1, 101, poison_),
        EffectEntry<CAmmoEffect>(2, 101),
        EffectEntry<CAmmoEffect>(6, 100),  // absorb is a weapon's, not an arrow's
    });
    hero_->life = 50;
    SeedRandom(8);
    ASSERT_TRUE(hero_->Attack());
    SeedRandom(8);
    RandomFloat(100);
    const float raw = RandomFloatRange(10, 30);
    EXPECT_FLOAT_EQ(foe_->lifeChange, raw + 7);
    ASSERT_NE(foe_->disorders, nullptr);
    EXPECT_EQ(foe_->x, 5);
    EXPECT_EQ(hero_->life, 50);
    EXPECT_EQ(hero_->inventory->CountItem(arrow), 1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"twang"}));
}

// ---- Rewards ------------------------------------------------------------------------------

TEST_F(Fight, ExperienceForTheShareOfALifeDealt) {
    struct Case {
        float amount, lifeMax;
        float exp;
    };
    // The reward of 40 is paid in proportion to the damage, up to one whole life: 50 of 100 pays
    // 20, and 250 of 100 pays 40 and not 100. With a maximum of 0 the share is 1 / 0.1 = 10 lives,
    // which is held to one.
    const Case cases[] = {
        {100, 100, 40}, {50, 100, 20}, {250, 100, 40},
        {25, 100, 10},  {1, 0, 40},  // a life max of 0 counts as 0.1: no division by 0
    };
    g_showBlood = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        CChara* hero = At(1, 1, 0, a_.get());
        CChara* victim = At(3, 3, 0, b_.get());
        victim->lifeMax = c.lifeMax;
        // The victim survives each of these hits, so the experience comes from the damage and not
        // from a kill.
        victim->life = 1000;
        victim->TakeDamage(c.amount, nullptr, hero, false);
        EXPECT_FLOAT_EQ(hero->exp, c.exp);
        ClearMapCharas();
    }
}

TEST_F(Fight, TheKillsRewardsByRelation) {
    struct Case {
        const char* what;
        CGroup* victimGroup;
        bool withAttacker;
        float exp;
        int32_t money, kills;
    };
    // The relation is the attacker's view of the victim. Experience needs a foe, money anybody who
    // is not a friend, and the kill is counted for any attacker.
    const Case cases[] = {
        {"a foe", b_.get(), true, 40, 25, 1},
        {"a neutral: money, no experience", nullptr, true, 0, 25, 1},
        {"a friend: only the kill", c_.get(), true, 0, 0, 1},
        {"no attacker", b_.get(), false, 0, 0, 0},
    };
    g_showBlood = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CChara* hero = At(1, 1, 0, a_.get());
        CChara* victim = At(3, 3, 0, c.victimGroup);
        EXPECT_FLOAT_EQ(victim->TakeDamage(100, nullptr, c.withAttacker ? hero : nullptr, false),
                        100);
        EXPECT_FLOAT_EQ(hero->exp, c.exp);
        EXPECT_EQ(hero->inventory->money, c.money);
        EXPECT_EQ(hero->kills, c.kills);
        EXPECT_EQ(victim->life, 0);
        EXPECT_EQ(victim->deaths, 1);
        // A dead one takes nothing more.
        EXPECT_EQ(victim->TakeDamage(100, nullptr, hero, false), 0);
        EXPECT_EQ(hero->kills, c.kills);
        ClearMapCharas();
    }
}

TEST_F(Fight, ASummonsKillGivesExperienceToTheRootSummoner) {
    CChara* hero = At(1, 1, 0, a_.get());
    CChara* spirit = At(1, 2, 0, nullptr);  // its relations are the hero's
    CChara* imp = At(1, 3, 0, nullptr);
    // The links are set in both directions by hand, as a chain from the hero through the spirit to
    // the imp. The imp's own group is null, so its hostility to the victim has to be found by
    // climbing to the hero.
    hero->summoned = spirit;
    spirit->summoner = hero;
    spirit->summoned = imp;
    imp->summoner = spirit;
    CCharaData* def = Def("loot");
    CItemData* gem = Plain("gem", 1);
    def->items = RefEntry<CItemCount>(gem);
    def->items->quantity.value = 2;
    def->items->reserved.SetFloat(1e30f);
    CChara* victim = AtOf(def, 3, 3, 0, b_.get());
    // The imp strikes. Experience goes to the top of the chain, while money, items and the kill
    // stay with the one who dealt the blow.
    victim->TakeDamage(100, nullptr, imp, false);
    EXPECT_FLOAT_EQ(hero->exp, 40);
    EXPECT_EQ(spirit->exp, 0);
    EXPECT_EQ(imp->exp, 0);
    EXPECT_EQ(imp->inventory->money, 25);
    EXPECT_EQ(imp->inventory->CountItem(gem), 2);
    EXPECT_EQ(imp->kills, 1);
    EXPECT_EQ(hero->inventory->money, 0);
    EXPECT_EQ(hero->kills, 0);
}

TEST_F(Fight, Drops) {
    CItemData* light = Plain("light", 0);
    CItemData* odd = Plain("odd", -3);
    CItemData* brick = Plain("brick", 5);
    CItemData* boulder = Plain("boulder", 50);
    CItemData* coin = Plain("coin", 1);
    struct Entry {
        CItemData* item;
        int32_t quantity;
        float chance;
    };
    struct Case {
        const char* what;
        std::vector<Entry> drops;
        int32_t capacity, load;  // the attacker's
        bool victimHolds;
        std::vector<std::string> given;
        int draws;
    };
    const float nan = kNaN;
    // An entry with an item draws once, even when its chance or count is 0 or nothing fits. With a
    // capacity of 12 and bricks of weight 5, 12 / 5 lowers four bricks to two. With a load of 8
    // the remaining 4 hold no brick, and the boulder that does not fit still lets the next entry
    // be rolled. A load past the capacity blocks even the weightless item.
    const Case cases[] = {
        {"chances 0, NaN, negative, 1e30",
         {{coin, 1, 0}, {coin, 1, nan}, {coin, 1, -5}, {coin, 2, 1e30f}},
         100,
         0,
         true,
         {"coin x2"},
         4},
        {"an entry without item draws nothing",
         {{nullptr, 1, 1e30f}, {coin, 1, 1e30f}},
         100,
         0,
         true,
         {"coin x1"},
         1},
        {"weightless, and of a weight below 0",
         {{light, 3, 1e30f}, {odd, 2, 1e30f}},
         100,
         0,
         true,
         {"light x3", "odd x2"},
         2},
        {"lowered to what fits", {{brick, 4, 1e30f}}, 12, 0, true, {"brick x2"}, 1},
        {"nothing fits", {{boulder, 1, 1e30f}, {brick, 1, 1e30f}}, 12, 8, true, {}, 2},
        {"a load past the capacity", {{brick, 1, 1e30f}, {light, 1, 1e30f}}, 12, 20, true, {}, 2},
        {"a count of 0", {{coin, 0, 1e30f}}, 100, 0, true, {}, 1},
        {"a victim without the items", {{coin, 3, 1e30f}}, 100, 0, false, {"coin x3"}, 1},
    };
    g_showBlood = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCharaData* def = Def("loot");
        def->itemCapacity.value = 1000;
        CRecord* last = nullptr;
        for (const Entry& e : c.drops) {
            auto* entry = RefEntry<CItemCount>(e.item);
            entry->quantity.value = e.quantity;
            // The field called `reserved` carries the chance of the drop. 1e30 lies above any draw
            // and makes it certain.
            entry->reserved.SetFloat(e.chance);
            if (last == nullptr)
                def->items = entry;
            else
                last->next = entry;
            last = entry;
        }
        CChara* hero = At(1, 1, 0, a_.get());
        // Set after the hero is made, overwriting what his definition gave him.
        hero->inventory->capacity = c.capacity;
        hero->inventory->load = c.load;
        CChara* victim = AtOf(def, 3, 3, 0, b_.get());
        if (!c.victimHolds) {
            // The victim is left with nothing, and the attacker is still given the coins: the drop
            // follows the definition and not what is carried.
            delete victim->inventory->stacks;
            victim->inventory->stacks = nullptr;
        }
        std::vector<int32_t> before;
        // Counted before the blow, because the killing hit moves the items at once.
        for (const Entry& e : c.drops) before.push_back(victim->inventory->CountItem(e.item));
        victim->life = 1;
        EXPECT_EQ(DrawsOf(9, [&] { victim->TakeDamage(100, nullptr, hero, false); }), c.draws);
        EXPECT_EQ(Stacks(*hero->inventory), c.given);
        // What was given left the victim, when it held it; what was not stays.
        for (size_t i = 0; i < c.drops.size(); ++i) {
            const CItemData* item = c.drops[i].item;
            // A victim that held nothing has nothing to lose, so its count has to stay at 0
            // whatever the hero received.
            const int32_t taken = c.victimHolds ? hero->inventory->CountItem(item) : 0;
            EXPECT_EQ(victim->inventory->CountItem(item), before[i] - taken) << i;
        }
        ClearMapCharas();
    }
}

TEST_F(Fight, AnAttackerWithoutDefinitionGetsNoMoneyNorDrops) {
    g_showBlood = 0;
    auto* nobody = new CChara;
    // This character is not on the map, so clearing the map would not reach it. It is handed to
    // the inherited list instead.
    loose_.push_back(nobody);
    ASSERT_EQ(nobody->inventory, nullptr);
    CCharaData* def = Def("loot");
    def->items = RefEntry<CItemCount>(Plain("coin", 1));
    def->items->reserved.SetFloat(1e30f);
    CChara* victim = AtOf(def, 3, 3, 0, b_.get());
    // The chance of 1e30 would make the drop certain, so 0 draws shows that the drops are skipped
    // before any roll when the attacker has no inventory. The kill is still counted, and the coin
    // stays with the victim.
    EXPECT_EQ(DrawsOf(2, [&] { victim->TakeDamage(1000, nullptr, nobody, false); }), 0);
    EXPECT_EQ(nobody->kills, 1);
    EXPECT_EQ(victim->life, 0);
    EXPECT_EQ(victim->inventory->CountItem(static_cast<CItemData*>(def->items->ref.record)), 1);
}

}  // namespace
