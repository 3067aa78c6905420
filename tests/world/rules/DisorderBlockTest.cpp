// The resistance roll of a disorder against the block of the equipment worn.
#include <gtest/gtest.h>

#include "tests/world/ItemFixture.h"

namespace {

using worldtest::DrawsOf;
using worldtest::EffectEntry;
using worldtest::FirstRoll;
using worldtest::NamedRecord;
using worldtest::SeedRolling;

class DisorderBlock : public worldtest::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        poison_ = NamedRecord<CDisorderData>(1, "poison");
        harness_.Scenario().disorderList = poison_;
    }
    // Armour for `place` that blocks poison by `percent`.
    CArmorData* Blocking(const char* name, CEquipPlaceData* place, float percent) {
        CArmorData* armour = Armor(name, {place});
        armour->effects = EffectEntry<CArmorEffect>(CArmorEffect::kDisorder, percent, poison_);
        return armour;
    }
    // Whether `chara` takes poison after seeding with `seed`; exactly one roll either way.
    bool Takes(CChara* chara, uint32_t seed) {
        bool added = false;
        EXPECT_EQ(DrawsOf(seed, [&] { added = chara->AddDisorder(poison_); }), 1);
        chara->RemoveAllDisorders();
        return added;
    }

    CDisorderData* poison_ = nullptr;
};

TEST_F(DisorderBlock, TheWornBlockWardsOffWhenItIsAboveTheRoll) {
    const uint32_t lowest = SeedRolling(true, 1);     // below 1
    const uint32_t low = SeedRolling(true, 50);       // below 50
    const uint32_t high = SeedRolling(false, 50);     // 50 or more
    const uint32_t highest = SeedRolling(false, 99);  // 99 or more
    ASSERT_GE(FirstRoll(high), 50);
    CChara* c = LooseChara();
    // 0 % never blocks, however low the roll.
    ASSERT_EQ(c->Equip(Blocking("plain mail", body_, 0), c->inventory), 0);
    EXPECT_TRUE(Takes(c, lowest));
    EXPECT_TRUE(Takes(c, high));
    // 50 %: blocked below 50, taken from 50 on.
    ASSERT_EQ(c->Equip(Blocking("half mail", body_, 50), c->inventory), 0);
    EXPECT_FALSE(Takes(c, lowest));
    EXPECT_FALSE(Takes(c, low));
    EXPECT_TRUE(Takes(c, high));
    // The worn pieces add up: with a ring of 49 % more only a roll of 99 or more gets through.
    ASSERT_EQ(c->Equip(Blocking("ring", leftFinger_, 49), c->inventory), 0);
    EXPECT_FALSE(Takes(c, high));
    EXPECT_TRUE(Takes(c, highest));
    // An active disorder is renewed whatever the block.
    SeedRandom(highest);
    ASSERT_TRUE(c->AddDisorder(poison_));
    bool renewed = false;
    EXPECT_EQ(DrawsOf(lowest, [&] { renewed = c->AddDisorder(poison_); }), 0);
    EXPECT_TRUE(renewed);
}

}  // namespace
