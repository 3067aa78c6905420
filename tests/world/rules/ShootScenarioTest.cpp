// Fighting on the play harness: the scenario "shoot" (a bow and three arrows through Equip and
// SetAmmunition, shot by holding the command key until none is left), and the drop message
// that only the player's side sees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Random.h"
#include "scenario/GroupData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "tests/world/RewardsFixture.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Equipment.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/view/Particles.h"

namespace worldtest {
namespace {

// The foe's definition gets an id of its own, and Foe() spawns by it.
constexpr int32_t kFoeDef = 4;
constexpr int kCommandAction = 6;

// The fixture adds to RewardsTest what a fight needs: one equip place, one item class, a foe
// definition, and two groups of which only the first has an opinion of the other. The definitions
// hang in the scenario by raw pointers. A test adds its items with AddItem, spawns characters with
// Hero and Foe, and gives each hero its group itself.
class FightPlay : public RewardsTest {
protected:
    void SetUp() override {
        RewardsTest::SetUp();
        CScenarioData& root = h_.Scenario();
        root.systemSounds[5].Assign("miss.wav");
        for (int k = 2; k <= 4; ++k) root.settings[k].value = 100;  // every facing 100 %

        hand_ = new CEquipPlaceData;
        hand_->id = 1;
        hand_->name.Assign("hand");
        root.equipPlaceList = hand_;
        arrowClass_ = new CItemClassData;
        arrowClass_->id = 1;
        arrowClass_->name.Assign("arrow");
        root.itemClassList = arrowClass_;

        // The hero: attack 10, never missing, a gauge of 10 that fills in 20 frames standing.
        hero_->places = new CCharaEquipPlaceList;
        // The data is built in memory, so both halves of a reference are filled by hand: the id in
        // value and the object in record. The same holds for the other references in these tests.
        hero_->places->ref.value = hand_->id;
        hero_->places->ref.record = hand_;
        hero_->itemCapacity.value = 100;
        // Both ends of the curve are equal, so attack is 10 at every level and the damage limits
        // below don't depend on the hero's level.
        hero_->growth[CCharaData::kAttack] = CGrowthParam(10, 10, 1.0f);
        hero_->growth[CCharaData::kHitRate] = CGrowthParam(150, 150, 1.0f);
        // The foes stand still and take a long while to die.
        CharaSpec spec = WalkerSpec();
        spec.id = kFoeDef;
        spec.name = "Foe";
        spec.lifeMax = 1000;
        foe_ = h_.AddDef(spec);
        foe_->behaviourType.value = 5;
        // A flat curve again: a slain foe is worth 7 money whatever its level, which is the 7 the
        // drop test looks for.
        foe_->growth[CCharaData::kMoneyReward] = CGrowthParam(7, 7, 1.0f);

        // The heroes' group calls the foes' hostile; the foes have no opinion of them.
        groupA_ = new CGroupData;
        groupA_->id = 1;
        groupB_ = new CGroupData;
        groupB_->id = 2;
        auto* entry = new CGroupRelationNode;
        entry->ref.value = 2;
        entry->ref.record = groupB_;
        entry->relation.value = CGroupRelationNode::kHostile;
        groupA_->relations = entry;
        groupA_->next = groupB_;
        root.groupList = groupA_;
        // The live groups are made last, when the relations in their data are already in place.
        a_ = std::make_unique<CGroup>(groupA_);
        b_ = std::make_unique<CGroup>(groupB_);
    }
    // The order matters. The pointer to the operated character is cleared before the characters
    // go, so it can't dangle, and the scenario is taken down by the base only after that. The
    // groups outlive all of this, as a_ and b_ are destroyed with the fixture itself.
    void TearDown() override {
        g_currentChara = nullptr;
        ClearMapCharas();
        RewardsTest::TearDown();
    }

    template <class T>
    T* AddItem(T* item, const char* name) {
        CScenarioData& root = h_.Scenario();
        // The id is the list's length plus one, so on an empty list the bow gets 1 and the arrow
        // 2. Ids stay unique only while items are added through here and none is removed.
        item->id = CRecord::Count(root.itemList) + 1;
        item->name.Assign(name);
        root.itemList = CRecord::Append(root.itemList, item);
        return item;
    }
    CChara* Foe(int32_t x, int32_t y) {
        CChara* foe = h_.Spawn(kFoeDef, x, y, 0);
        // A failed spawn is handed back as null, so the caller has to check before using the foe.
        if (foe != nullptr) foe->SetGroup(b_.get());
        return foe;
    }

    CEquipPlaceData* hand_ = nullptr;
    CItemClassData* arrowClass_ = nullptr;
    CCharaData* foe_ = nullptr;
    CGroupData* groupA_ = nullptr;
    CGroupData* groupB_ = nullptr;
    std::unique_ptr<CGroup> a_, b_;
};

TEST_F(FightPlay, ShootTheNearestFoeInTheConeUntilTheArrowsAreGone) {
    const CItemData base;
    auto* bow = AddItem(new CWeaponData(base), "bow");
    bow->places = new CItemEquipPlaceList;
    bow->places->ref.value = hand_->id;
    bow->places->ref.record = hand_;
    bow->ranged.value = 1;
    // The range decides who can be hit: distance 1 is too near, while 3 and 4 both lie within 2 to
    // 5, and the nearer of those two is the target.
    bow->minRange.value = 2;
    bow->maxRange.value = 5;
    // No critical hits, so the upper limit on the damage checked at the end holds.
    bow->criticalRate.value = 0;
    bow->ammoClass.value = arrowClass_->id;
    bow->ammoClass.record = arrowClass_;
    bow->useSound.Assign("twang.wav");
    auto* arrow = AddItem(new CAmmoData(base), "arrow");
    // The arrow belongs to the very class the bow names as its ammunition; this is what ties the
    // two items together.
    arrow->classes = new CItemClassList;
    arrow->classes->ref.value = arrowClass_->id;
    arrow->classes->ref.record = arrowClass_;
    ASSERT_EQ(arrow->consumed.value, 1);  // used up by each shot

    // The hero at (1, 4) facing +x; foes at distance 1 ahead, 3 ahead, 4 ahead and 1 behind.
    CChara* hero = Hero(1, 1, 4);
    ASSERT_NE(hero, nullptr);
    hero->dir = 2;
    hero->SetGroup(a_.get());
    h_.Operate(hero);
    ASSERT_EQ(hero->Equip(bow, hero->inventory), 0);
    // The arrows are put in the inventory before they are chosen as ammunition. Each of these
    // calls returns 0 when it succeeds.
    ASSERT_EQ(hero->inventory->AddItem(arrow, 3), 0);
    ASSERT_EQ(hero->SetAmmunition(arrow), 0);
    EXPECT_EQ(hero->minRange, 2);
    EXPECT_EQ(hero->maxRange, 5);
    CChara* close = Foe(2, 4);
    CChara* target = Foe(4, 4);
    CChara* farther = Foe(5, 4);
    CChara* behind = Foe(0, 4);
    for (CChara* c : {close, target, farther, behind}) ASSERT_NE(c, nullptr);

    // A fixed seed makes the random draws of the fight repeat from run to run.
    SeedRandom(4);
    h_.Hold(kCommandAction);
    std::vector<int32_t> arrows = {hero->inventory->CountItem(arrow)};
    int shots = 0, lines = 0;
    // The frame is played phase by phase so that the line can be examined between Update, which
    // makes it, and the drawing, after which it must be gone. With a gauge that fills in 20
    // frames, 100 frames hold three shots and leave time for a fourth to show itself if the empty
    // quiver didn't stop it.
    for (int frame = 0; frame < 100; ++frame) {
        h_.Update();
        if (g_lineParticles != nullptr) {
            ++lines;
            const CLineParticle* line = g_lineParticles;
            EXPECT_EQ(line->colour, 0u);
            EXPECT_EQ(line->next, nullptr);
            // From the hero's figure middle to the target's.
            EXPECT_EQ(line->fromX, 1.0f);
            EXPECT_EQ(line->toX, 4.0f);
            EXPECT_EQ(line->fromZ, float(hero->z) + float(hero->height) * 0.5f);
            EXPECT_EQ(line->toZ, float(target->z) + float(target->height) * 0.5f);
        }
        h_.Render();
        h_.Particles();
        EXPECT_EQ(g_lineParticles, nullptr);  // it shows for one frame
        h_.Present();
        h_.Fold();
        const int32_t left = hero->inventory->CountItem(arrow);
        // Only changes are recorded, so the expected 3, 2, 1, 0 also proves that no frame used up
        // two arrows.
        if (left != arrows.back()) {
            arrows.push_back(left);
            ++shots;
        }
    }
    h_.Release(kCommandAction);
    EXPECT_EQ(arrows, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(lines, 3);
    EXPECT_LT(target->life, 1000);
    // Three shots of at most 15 each: the life must stay above 954.
    EXPECT_GT(target->life, 1000 - 3 * 15 - 1);
    for (CChara* c : {close, farther, behind}) EXPECT_EQ(c->life, 1000);
    // Each shot at a full gauge; the fourth refused with the gauge still full.
    EXPECT_EQ(hero->actionGauge, hero->actionGaugeMax);
    EXPECT_EQ(hero->actionFrame, -1);
    std::vector<std::string> twangs;
    for (const std::string& s : Sounds())
        if (s == "twang") twangs.push_back(s);
    EXPECT_EQ(twangs.size(), 3u);
    // The slot still holds the arrows' record; with none carried the bow cannot shoot.
    EXPECT_EQ(hero->EquippedWeapon() != nullptr, true);
    EXPECT_FALSE(hero->Attack());
    EXPECT_NE(h_.RunHash(), 0u);
}

// Two foes die from the same blow, the first by a hero nobody operates, the second by the operated
// one. Both killers receive the items, but only the second kill may leave lines in the trace.
TEST_F(FightPlay, OnlyThePlayersSideIsToldOfADrop) {
    auto* gem = AddItem(new CItemData, "gem");
    gem->pictureSize = 1;
    auto* entry = new CItemCount;
    entry->ref.value = gem->id;
    entry->ref.record = gem;
    // Two separate entries for the same item, 2 and 1, add up to 3 carried gems yet give two
    // messages in list order. The count is written out only for the first, as ×2.
    entry->quantity.value = 2;
    entry->reserved.SetFloat(1e30f);
    foe_->items = entry;
    auto* single = new CItemCount;
    single->ref.value = gem->id;
    single->ref.record = gem;
    single->quantity.value = 1;
    single->reserved.SetFloat(1e30f);
    entry->next = single;

    CChara* hero = Hero(1, 1, 1);
    CChara* stranger = Hero(1, 6, 6);
    hero->SetName("Hero", "Hero");
    stranger->SetName("Other", "Other");
    hero->SetGroup(a_.get());
    // The stranger shares the hero's group, so the silence about its gains shows that the group
    // alone doesn't make it the player's side.
    stranger->SetGroup(a_.get());
    h_.Operate(hero);

    CChara* first = Foe(5, 5);
    // As the first kill must add nothing, this mark still points to where the second kill's lines
    // begin.
    const size_t quiet = trace_.size();
    // 5000 is far beyond the foe's 1000 life, so one call kills, and the life stops at 0 instead
    // of going below.
    first->TakeDamage(5000, nullptr, stranger, false);
    EXPECT_EQ(first->life, 0);
    EXPECT_EQ(stranger->inventory->CountItem(gem), 3);
    EXPECT_EQ(trace_.size(), quiet);  // not one line: nobody on the player's side

    CChara* second = Foe(2, 1);
    // The picture is drawn with the second foe already standing there, then copied. The windows
    // opened by the kill must put back exactly these pixels.
    h_.Render();
    const std::vector<uint32_t> before(g_screen->pixels, g_screen->pixels + 640 * 480);
    second->TakeDamage(5000, nullptr, hero, false);
    EXPECT_EQ(hero->inventory->CountItem(gem), 3);
    EXPECT_EQ(hero->inventory->money, 7);
    const std::vector<std::string> want = {
        "push #FFFFFF \"Heroは『gem×2』を獲得しました。\"",
        "window message \"Heroは『gem×2』を獲得しました。\" 0",
        "push #FFFFFF \"Heroは『gem』を獲得しました。\"",
        "window message \"Heroは『gem』を獲得しました。\" 0",
    };
    EXPECT_EQ(std::vector<std::string>(trace_.begin() + long(quiet), trace_.end()), want);
    // Both windows are gone again.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), g_screen->pixels));
}

}  // namespace
}  // namespace worldtest
