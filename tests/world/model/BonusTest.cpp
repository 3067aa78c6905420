// Equipment bonuses: what each kind adds during the recalculation, its per-frame effects, the
// sums of what armour wards off, and the walk that applies a multi-slot item once.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "tests/world/ItemFixture.h"

namespace worldtest {
namespace {

// Gives the tests a character with round statuses, so an expected value can be read as base plus
// bonus: a 17 for attack is 10 from the growth and 7 from the item. The items come from the
// helpers of ItemTest, and the tests read the statuses back from the character after Equip has
// returned.
class BonusTest : public ItemTest {
protected:
    void SetUp() override {
        // Has to come first, as the lines below write into the definition behind data_.
        ItemTest::SetUp();
        // Every status 10 at every level, the hit rate 90.
        for (CGrowthParam& g : data_->growth) g = CGrowthParam(10, 10, 1.0f);
        // After the loop, which would otherwise set the hit rate to 10 as well.
        data_->growth[CCharaData::kHitRate] = CGrowthParam(90, 90, 1.0f);
        // Made last, so that the character is built from the growth set above.
        hero_ = LooseChara();
    }
    // Links the entries through next in the order given and returns the first, or null for an
    // empty list. The next of the last entry is left as it was, so an entry that already heads a
    // chain would bring its followers along.
    template <class Effect>
    static Effect* Effects(std::initializer_list<Effect*> entries) {
        // Both are CRecord pointers, the type of next, so that the conditional in the loop names a
        // variable that can be assigned to: first for the first entry, the next of the previous
        // entry after that.
        CRecord* first = nullptr;
        CRecord* last = nullptr;
        for (Effect* e : entries) {
            (last != nullptr ? last->next : first) = e;
            last = e;
        }
        return static_cast<Effect*>(first);
    }

    CChara* hero_ = nullptr;
};

TEST_F(BonusTest, AWeaponAddsItsBonusesAndScalesTheHitRate) {
    CWeaponData* sword = Weapon("sword", {right_});
    sword->attack.value = 7;
    sword->magicAttack.value = 3;
    sword->apCapacity.value = 4;
    sword->hitRate.value = 80;
    // Types 0 and 1 raise the gauge maxima; the others mean things at attack time.
    sword->effects = Effects<CWeaponEffect>(
        {EffectEntry<CWeaponEffect>(0, 6.0f), EffectEntry<CWeaponEffect>(1, 2.0f),
         EffectEntry<CWeaponEffect>(7, 50.0f), EffectEntry<CWeaponEffect>(8, 5.0f)});
    // No RecalcStatus follows here: putting the item on is expected to bring the statuses up to
    // date by itself.
    ASSERT_EQ(hero_->Equip(sword, hero_->inventory), 0);
    EXPECT_FLOAT_EQ(hero_->attack, 17);
    EXPECT_FLOAT_EQ(hero_->magicAttack, 13);
    EXPECT_FLOAT_EQ(hero_->actionGaugeMax, 14);
    EXPECT_FLOAT_EQ(hero_->hitRate, 72);  // 80 % of 90
    EXPECT_FLOAT_EQ(hero_->hitRateBase, 90);
    // The type 0 entry gives 10 + 6 and the type 1 entry 10 + 2.
    EXPECT_FLOAT_EQ(hero_->lifeMax, 16);
    EXPECT_FLOAT_EQ(hero_->magicGaugeMax, 12);
    // Types 7 and 8 raise capacity and speed on armour; on a weapon, 50 and 5 must leave both as
    // they were.
    EXPECT_FLOAT_EQ(hero_->speed, 10);
    EXPECT_EQ(hero_->inventory->capacity, 100);
    EXPECT_EQ(hero_->minRange, -1);  // no ranged weapon
    EXPECT_EQ(hero_->maxRange, -1);
    // The bases stay.
    EXPECT_FLOAT_EQ(hero_->attackBase, 10);
}

TEST_F(BonusTest, TwoWeaponsMultiplyAndAMultiSlotItemCountsOnce) {
    CWeaponData* sword = Weapon("sword", {right_});
    sword->hitRate.value = 80;
    CWeaponData* dagger = Weapon("dagger", {left_});
    dagger->hitRate.value = 50;
    ASSERT_EQ(hero_->Equip(sword, hero_->inventory), 0);
    ASSERT_EQ(hero_->Equip(dagger, hero_->inventory), 0);
    EXPECT_FLOAT_EQ(hero_->hitRate, 36);  // 90 x 0.8 x 0.5

    CWeaponData* greatsword = Weapon("greatsword", {right_, left_});
    greatsword->attack.value = 7;
    greatsword->hitRate.value = 50;
    // Needs both hands, so the sword and the dagger have to give way and their factors 0.8 and 0.5
    // drop out of the hit rate.
    ASSERT_EQ(hero_->Equip(greatsword, hero_->inventory), 0);
    EXPECT_EQ(Worn(hero_), (std::vector<std::string>{"greatsword", "+0", "-", "-", "-"}));
    // Applied once for each slot it fills, the item would give 24 here and 22.5 for the hit rate.
    EXPECT_FLOAT_EQ(hero_->attack, 17);
    EXPECT_FLOAT_EQ(hero_->hitRate, 45);
}

TEST_F(BonusTest, ARangedWeaponSetsTheRangesWhileWorn) {
    CWeaponData* bow = Weapon("bow", {right_});
    bow->ranged.value = 1;
    bow->minRange.value = 2;
    bow->maxRange.value = 6;
    ASSERT_EQ(hero_->Equip(bow, hero_->inventory), 0);
    EXPECT_EQ(hero_->minRange, 2);
    EXPECT_EQ(hero_->maxRange, 6);
    // Equip with a null item empties the chosen slot, so the slot holding the bow is picked first.
    hero_->chosenSlot = Slot(hero_, 0);
    ASSERT_EQ(hero_->Equip(nullptr, hero_->inventory), 0);
    EXPECT_EQ(hero_->minRange, -1);
    EXPECT_EQ(hero_->maxRange, -1);
}

TEST_F(BonusTest, ArmourAddsItsBonusesCapacityAndSpeed) {
    CArmorData* mail = Armor("mail", {body_});
    mail->defense.value = 5;
    mail->magicDefense.value = 3;
    mail->apCapacity.value = 2;
    mail->effects = Effects<CArmorEffect>(
        {EffectEntry<CArmorEffect>(0, 4.0f), EffectEntry<CArmorEffect>(1, 1.0f),
         EffectEntry<CArmorEffect>(7, 2.5f), EffectEntry<CArmorEffect>(8, 1.5f),
         EffectEntry<CArmorEffect>(2, 90.0f)});  // per frame only
    ASSERT_EQ(hero_->Equip(mail, hero_->inventory), 0);
    EXPECT_FLOAT_EQ(hero_->defense, 15);
    EXPECT_FLOAT_EQ(hero_->magicDefense, 13);
    EXPECT_FLOAT_EQ(hero_->actionGaugeMax, 12);
    // 10 + 4; the 90 of the type 2 entry must show up in none of these statuses.
    EXPECT_FLOAT_EQ(hero_->lifeMax, 14);
    EXPECT_FLOAT_EQ(hero_->magicGaugeMax, 11);
    EXPECT_FLOAT_EQ(hero_->speed, 11.5f);
    EXPECT_EQ(hero_->inventory->capacity, 103);  // 2.5 rounds to 3
    EXPECT_EQ(hero_->inventory->baseCapacity, 100);
    // Each recalculation starts from the definition's capacity again.
    hero_->RecalcStatus();
    // Adding to the previous result instead would give 106.
    EXPECT_EQ(hero_->inventory->capacity, 103);
}

TEST_F(BonusTest, CapacityEntriesRoundHalfAwayFromZeroAndSaturate) {
    struct Case {
        float value;
        int32_t correction;
    };
    // Exact halves tell this rounding from others: -0.5 gives -1, where rounding half to even
    // would give 0. NaN counts as 0, and values beyond the int range stop at its ends.
    const Case cases[] = {{2.5f, 3},        {-2.5f, -3},       {2.4f, 2},
                          {-0.5f, -1},      {0.0f, 0},         {NAN, 0},
                          {1e30f, INT_MAX}, {-1e30f, INT_MIN}, {INFINITY, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CArmorData* belt = Armor("belt", {body_});
        belt->effects = EffectEntry<CArmorEffect>(7, c.value);
        EXPECT_EQ(belt->GetCorrection(), c.correction);
        // A new wearer for each case, so that no belt of an earlier case is worn or carried.
        CChara* wearer = LooseChara();
        ASSERT_EQ(wearer->Equip(belt, wearer->inventory), 0);
        // Worked out in 64 bits, since 100 + INT_MAX does not fit an int32_t; it is cut back to
        // INT_MAX. At the other end nothing is cut: 100 + INT_MIN is -2147483548.
        EXPECT_EQ(wearer->inventory->capacity,
                  int32_t(std::clamp<int64_t>(int64_t{100} + c.correction, INT_MIN, INT_MAX)));
    }
    // Two entries add up, and the sum saturates too.
    CArmorData* belt = Armor("belt", {body_});
    belt->effects = Effects<CArmorEffect>(
        {EffectEntry<CArmorEffect>(7, 2.5f), EffectEntry<CArmorEffect>(7, 1.2f)});
    // Rounding each entry (3 + 1) and rounding the sum (3.7) both come to 4.
    EXPECT_EQ(belt->GetCorrection(), 4);
    // 3e9 is already above INT_MAX (2147483647), so each entry is out of range even before the two
    // are added.
    belt->effects->value.SetFloat(3e9f);
    static_cast<CArmorEffect*>(belt->effects->next)->value.SetFloat(3e9f);
    EXPECT_EQ(belt->GetCorrection(), INT_MAX);
}

TEST_F(BonusTest, PerFrameEffectsGiveTheirValuePerSecondOverThirtyFrames) {
    CArmorData* charm = Armor("charm", {body_});
    charm->effects = Effects<CArmorEffect>({EffectEntry<CArmorEffect>(2, 3.0f),
                                            EffectEntry<CArmorEffect>(3, 6.0f),
                                            EffectEntry<CArmorEffect>(0, 100.0f)});  // static only
    CWeaponData* staff = Weapon("staff", {right_});
    staff->effects = EffectEntry<CWeaponEffect>(3, 3.0f);
    ASSERT_EQ(hero_->Equip(charm, hero_->inventory), 0);
    // Both gauges start well below their maxima, so no upper limit can hide a gain.
    hero_->life = 5;
    hero_->magicGauge = 1;
    hero_->ApplyEquipPerFrame();
    // 3 / 30 is 0.1 for one frame; the type 3 entry gives 6 / 30, or 0.2, to the magic gauge.
    EXPECT_FLOAT_EQ(hero_->life, 5.1f);  // 3 per second
    EXPECT_FLOAT_EQ(hero_->magicGauge, 1.2f);
    ASSERT_EQ(hero_->Equip(staff, hero_->inventory), 0);
    hero_->ApplyEquipPerFrame();
    // 1.2 + 0.2 from the charm + 0.1 from the staff: entries of the same type on different items
    // add up.
    EXPECT_FLOAT_EQ(hero_->magicGauge, 1.5f);
    // A tolerance, because repeated additions of 0.1 pile up float rounding errors.
    EXPECT_NEAR(hero_->life, 5.2f, 1e-5);
    // The common update of every frame applies them, each worn item once.
    hero_->UpdateCommon();
    EXPECT_NEAR(hero_->life, 5.3f, 1e-5);
}

TEST_F(BonusTest, ArmourWardsOffBySumsOverItsEntries) {
    CAttributeData fire("fire");
    CAttributeData water("water");
    CDisorderData poison("poison");
    CArmorData* shield = Armor("shield", {left_});
    // Types 4 and 5 name the attribute or disorder they work against; type 6 has no such record.
    shield->effects = Effects<CArmorEffect>(
        {EffectEntry<CArmorEffect>(4, 5.0f, &fire), EffectEntry<CArmorEffect>(4, 7.0f, &water),
         EffectEntry<CArmorEffect>(5, 20.0f, &poison), EffectEntry<CArmorEffect>(6, 4.0f)});
    CArmorData* mail = Armor("mail", {body_});
    mail->effects = Effects<CArmorEffect>({EffectEntry<CArmorEffect>(4, 10.0f, &fire),
                                           EffectEntry<CArmorEffect>(5, 30.0f, &poison),
                                           EffectEntry<CArmorEffect>(6, 1.0f)});
    // A weapon's entries of these types ward off nothing.
    CWeaponData* sword = Weapon("sword", {right_});
    sword->effects = Effects<CWeaponEffect>(
        {EffectEntry<CWeaponEffect>(4, 100.0f, &fire), EffectEntry<CWeaponEffect>(6, 100.0f)});
    // The three items go to different slots, so all are worn together when the sums are taken. The
    // casts give the braced list a single element type.
    for (CItemData* item : {static_cast<CItemData*>(shield), static_cast<CItemData*>(mail),
                            static_cast<CItemData*>(sword)})
        ASSERT_EQ(hero_->Equip(item, hero_->inventory), 0);
    // 5 from the shield and 10 from the mail; the sword's 100 would make it 115.
    EXPECT_FLOAT_EQ(hero_->EquipResistance(&fire), 15);
    EXPECT_FLOAT_EQ(hero_->EquipResistance(&water), 7);
    // Asking about no attribute matches no entry.
    EXPECT_FLOAT_EQ(hero_->EquipResistance(nullptr), 0);
    EXPECT_FLOAT_EQ(hero_->EquipDisorderBlock(&poison), 50);
    EXPECT_FLOAT_EQ(hero_->EquipReflectRate(), 5);
    EXPECT_FLOAT_EQ(sword->GetResistance(&fire), 0);
    EXPECT_EQ(sword->GetCorrection(), 0);
}

TEST_F(BonusTest, LoadedAmmunitionAddsNothingToTheStatus) {
    CAmmoData* arrow = Ammo("arrow", arrowClass_);
    arrow->attack.value = 4;
    arrow->range.value = 3;
    CWeaponData* bow = Weapon("bow", {right_});
    bow->ranged.value = 1;
    bow->maxRange.value = 6;
    // The same class as the arrow's, which lets SetAmmunition accept it below.
    bow->ammoClass.value = arrowClass_->id;
    bow->ammoClass.record = arrowClass_;
    ASSERT_EQ(hero_->Equip(bow, hero_->inventory), 0);
    ASSERT_EQ(hero_->SetAmmunition(arrow), 0);
    hero_->RecalcStatus();
    // Still the base of 10, although the arrow is loaded and has an attack of 4.
    EXPECT_FLOAT_EQ(hero_->attack, 10);
    EXPECT_EQ(hero_->maxRange, 6);
    // Its own bonus, as the item description shows it.
    arrow->ApplyEquipStatus(hero_);
    // Called directly, it adds to the current values without resetting them: 10 + 4, and 6 + 3 for
    // the range.
    EXPECT_FLOAT_EQ(hero_->attack, 14);
    EXPECT_EQ(hero_->maxRange, 9);
    // With the range at its limit, adding 3 more must stop there and not wrap to a negative
    // number.
    hero_->maxRange = INT_MAX;
    arrow->ApplyEquipStatus(hero_);
    EXPECT_EQ(hero_->maxRange, INT_MAX);
}

}  // namespace
}  // namespace worldtest
