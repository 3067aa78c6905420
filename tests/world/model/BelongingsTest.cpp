// What a character is given: its inventory, the skills and magic of its level, its initial items
// worn or carried with ammunition loaded, and money with its popup.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "scenario/MagicData.h"
#include "scenario/SkillData.h"
#include "tests/world/ItemFixture.h"
#include "world/model/MagicEntry.h"

namespace worldtest {
namespace {

using Strings = std::vector<std::string>;
using BelongingsTest = ItemTest;

CItemCount* Count(CItemData* item, int32_t quantity) {
    auto* entry = RefEntry<CItemCount>(item);
    entry->quantity.value = quantity;
    return entry;
}

TEST_F(BelongingsTest, TheInventoryCarriesTheMessageNameAndTheDefinitionsCapacity) {
    CChara* hero = LooseChara();
    ASSERT_NE(hero->inventory, nullptr);
    EXPECT_EQ(hero->inventory->name, CString("hero"));
    EXPECT_EQ(hero->inventory->capacity, 100);
    EXPECT_EQ(hero->inventory->baseCapacity, 100);
    EXPECT_EQ(hero->inventory->itemBox, 0);
    EXPECT_EQ(hero->inventory->money, 0);
    // Without a definition there is none, and nothing that needs one is made.
    CChara bare;
    EXPECT_EQ(bare.inventory, nullptr);
    EXPECT_EQ(bare.equipSlots, nullptr);
    bare.GainMoney(5);
    bare.RecalcStatus();
}

TEST_F(BelongingsTest, InitialEquipmentThatFitsIsWornAndTheRestCarried) {
    CWeaponData* sword = Weapon("sword", {right_}, false, 4);
    CArmorData* cape = Armor("cape", {back_}, false, 2);  // no slot for it
    CItemData* stone = Plain("stone", 1);
    CItemData* feather = Plain("feather", 0);
    CItemData* boulder = Plain("boulder", 30);
    data_->items = Chained<CItemCount>({Count(sword, 3), Count(cape, 1), Count(nullptr, 5),
                                        Count(stone, 3), Count(stone, 0), Count(stone, -7),
                                        Count(feather, INT_MAX), Count(boulder, 1000000000)});
    CChara* hero = LooseChara();
    EXPECT_EQ(Worn(hero), (Strings{"sword", "-", "-", "-", "-"}));
    // Each further sword replaced the worn one, which went into the inventory; the boulders
    // filled what room was left, one piece at a time as it were.
    EXPECT_EQ(Stacks(*hero->inventory),
              (Strings{"boulder x2", "cape x1", "feather x2147483647", "stone x3", "sword x2"}));
    EXPECT_EQ(hero->inventory->load, 8 + 2 + 3 + 60);
}

TEST_F(BelongingsTest, InitialEquipmentStopsAtThePieceNothingTakes) {
    // The second piece goes on and the first into the inventory (60); the third fits nowhere,
    // and no later one could: the loop ends there, whatever the count.
    CArmorData* plate = Armor("plate", {body_}, false, 60);
    data_->items = Count(plate, INT_MAX);
    CChara* hero = LooseChara();
    EXPECT_EQ(Worn(hero), (Strings{"-", "-", "-", "-", "plate"}));
    EXPECT_EQ(Stacks(*hero->inventory), (Strings{"plate x1"}));
    EXPECT_EQ(hero->inventory->load, 60);
}

TEST_F(BelongingsTest, WeightlessEquipmentGivenWithoutEndFillsTheStackAtOnce) {
    // Each piece after the first swaps for a like one; the count is the int range, so one
    // call per piece would never end in a test's time.
    CArmorData* ring = Armor("ring", {body_}, false, 0);
    data_->items = Count(ring, INT_MAX);
    CChara* hero = LooseChara();
    EXPECT_EQ(Worn(hero), (Strings{"-", "-", "-", "-", "ring"}));
    EXPECT_EQ(Stacks(*hero->inventory), (Strings{"ring x2147483646"}));
    EXPECT_EQ(hero->inventory->load, 0);
}

TEST_F(BelongingsTest, InitialAmmunitionIsCarriedAndLoaded) {
    CWeaponData* bow = Weapon("bow", {left_});
    bow->ranged.value = 1;
    bow->ammoClass.value = arrowClass_->id;
    bow->ammoClass.record = arrowClass_;
    CAmmoData* arrow = Ammo("arrow", arrowClass_);
    CAmmoData* bolt = Ammo("bolt", plate_);  // of no class the bow takes
    data_->items = Chained<CItemCount>({Count(bow, 1), Count(arrow, 20), Count(bolt, 5)});
    CChara* archer = LooseChara();
    EXPECT_EQ(Worn(archer), (Strings{"-", "bow", "-", "-", "-"}));
    EXPECT_EQ(Slot(archer, 1)->ammunition, arrow);
    EXPECT_EQ(Stacks(*archer->inventory), (Strings{"arrow x20", "bolt x5"}));
    // Listed before the bow, the arrows find no weapon to load.
    delete data_->items;
    data_->items = Chained<CItemCount>({Count(arrow, 20), Count(bow, 1)});
    CChara* late = LooseChara();
    EXPECT_EQ(Slot(late, 1)->ammunition, nullptr);
}

TEST_F(BelongingsTest, SkillsAndMagicOfTheLevelAreLearned) {
    CScenarioData& root = harness_.Scenario();
    auto* slash = NamedRecord<CSkillData>(1, "slash");
    auto* parry = NamedRecord<CSkillData>(2, "parry");
    auto* bash = NamedRecord<CSkillData>(3, "bash");
    for (CSkillData* s : {slash, parry, bash}) s->highestLevel.value = 5;
    root.skillList = Chained<CSkillData>({slash, parry, bash});
    auto* bolt = NamedRecord<CMagicData>(1, "bolt");
    auto* heal = NamedRecord<CMagicData>(2, "heal");
    auto* nova = NamedRecord<CMagicData>(3, "nova");
    root.magicList = Chained<CMagicData>({bolt, heal, nova});
    auto skill = [](CSkillData* s, int32_t skillLevel, int32_t learnLevel) {
        auto* entry = RefEntry<CSkillLevelNode>(s);
        entry->skillLevel.value = skillLevel;
        entry->learnLevel.value = learnLevel;
        return entry;
    };
    auto magic = [](CMagicData* m, int32_t learnLevel) {
        auto* entry = RefEntry<CMagicLevel>(m);
        entry->learnLevel.value = learnLevel;
        return entry;
    };
    data_->skills = Chained<CSkillLevelNode>(
        {skill(slash, 2, 1), skill(parry, 1, 3), skill(bash, 1, 4), skill(nullptr, 1, 1)});
    data_->magic =
        Chained<CMagicLevel>({magic(nova, 4), magic(heal, 3), magic(bolt, 1), magic(nullptr, 1)});

    CChara* novice = NewChara(1);
    CChara* adept = NewChara(3);
    loose_.push_back(novice);
    loose_.push_back(adept);
    auto skills = [](const CChara* c) {
        Strings names;
        for (const CLearnedSkillNode* n = c->skills; n != nullptr; n = n->Next())
            names.push_back(std::string(n->Skill()->name.text) + " " + std::to_string(n->level));
        return names;
    };
    auto spells = [](const CChara* c) {
        Strings names;
        for (const CMagicEntry* n = c->magic; n != nullptr; n = n->Next())
            names.push_back(n->Magic()->name.text);
        return names;
    };
    // Two levels at once: learning at construction is forced.
    EXPECT_EQ(skills(novice), (Strings{"slash 2"}));
    EXPECT_EQ(spells(novice), (Strings{"bolt"}));
    EXPECT_EQ(skills(adept), (Strings{"parry 1", "slash 2"}));
    EXPECT_EQ(spells(adept), (Strings{"bolt", "heal"}));
}

TEST_F(BelongingsTest, MoneyRisesOverRegisteredCharactersOnly) {
    CChara* walker = Placed(2, 3);
    ASSERT_NE(walker, nullptr);
    walker->GainMoney(-5);
    EXPECT_EQ(walker->inventory->money, 0);
    walker->GainMoney(40);
    EXPECT_EQ(walker->inventory->money, 40);
    EXPECT_EQ(g_textParticles, nullptr);

    ASSERT_TRUE(RegisterChara(1, walker));
    walker->GainMoney(25);
    walker->GainMoney(-1);
    walker->GainMoney(7);
    EXPECT_EQ(walker->inventory->money, 72);
    EXPECT_EQ(walker->popupCount, 2);
    std::vector<const CTextParticle*> texts;
    for (const CTextParticle* t = g_textParticles; t != nullptr; t = t->Next()) texts.push_back(t);
    ASSERT_EQ(texts.size(), 2u);  // newest first
    const float top = float(walker->z) + float(walker->height);
    EXPECT_EQ(texts[1]->text, CString("25"));
    EXPECT_EQ(texts[1]->colour, 0xFFD700u);
    EXPECT_FLOAT_EQ(texts[1]->x, 2);
    EXPECT_FLOAT_EQ(texts[1]->y, 3);
    EXPECT_FLOAT_EQ(texts[1]->z, top + 1.6f);
    EXPECT_FLOAT_EQ(texts[1]->vx, 0);
    EXPECT_FLOAT_EQ(texts[1]->vy, 0);
    EXPECT_FLOAT_EQ(texts[1]->vz, 0.1f);
    EXPECT_FLOAT_EQ(texts[1]->life, 2.0f);
    EXPECT_FLOAT_EQ(texts[1]->decay, 0.1f);
    EXPECT_EQ(texts[0]->text, CString("7"));
    EXPECT_FLOAT_EQ(texts[0]->z, top + 3.2f);
}

TEST_F(BelongingsTest, MoneyStopsAtTheLargestInt) {
    CChara* rich = LooseChara();
    rich->GainMoney(INT_MAX);
    rich->GainMoney(INT_MAX);
    EXPECT_EQ(rich->inventory->money, 2147483647);
}

}  // namespace
}  // namespace worldtest
