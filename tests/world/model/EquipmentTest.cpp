// Equipment: the fit test, equipping into free, chosen and occupied slots with multi-slot
// links, the capacity test and what comes off, ammunition, the look, the place list, and the
// refusals that change nothing.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/Trace.h"
#include "tests/world/ItemFixture.h"
#include "world/window/MessageWindow.h"

namespace worldtest {
namespace {

using Strings = std::vector<std::string>;

class EquipmentTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        hero_ = LooseChara();
    }
    CItemContainer& Bag() const { return *hero_->inventory; }
    // Fills the hero's inventory up to `load` with weight-1 pebbles.
    void LoadBag(int32_t load) {
        if (pebble_ == nullptr) pebble_ = Plain("pebble", 1);
        Bag().TakeItem(pebble_, INT_MAX);
        const int32_t more = load - Bag().load;
        if (more > 0) {
            ASSERT_EQ(Bag().AddItem(pebble_, more), 0);
        }
        ASSERT_EQ(Bag().load, load);
    }

    CChara* hero_ = nullptr;
    CItemData* pebble_ = nullptr;
};

TEST_F(EquipmentTest, SlotsFollowTheDefinitionsPlaces) {
    EXPECT_EQ(Worn(hero_), (Strings{"-", "-", "-", "-", "-"}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Slot(hero_, i)->index, i);
    EXPECT_EQ(Slot(hero_, 0)->Place(), right_);
    EXPECT_EQ(Slot(hero_, 4)->Place(), body_);
    // A definition entry without a place makes no slot.
    delete data_->places;
    data_->places = Chained<CCharaEquipPlaceList>({RefEntry<CCharaEquipPlaceList>(right_),
                                                   RefEntry<CCharaEquipPlaceList>(nullptr),
                                                   RefEntry<CCharaEquipPlaceList>(left_)});
    CChara* other = LooseChara();
    EXPECT_EQ(Worn(other), (Strings{"-", "-"}));
    EXPECT_EQ(Slot(other, 1)->index, 1);
    EXPECT_EQ(Slot(other, 1)->Place(), left_);
}

TEST_F(EquipmentTest, FitAsksOnlyForSlotsOfThePlaces) {
    CCharaEquipPlaceList* placeless = RefEntry<CCharaEquipPlaceList>(nullptr);
    struct Case {
        const char* what;
        std::initializer_list<CEquipPlaceData*> places;
        bool onePlace;
        int32_t fit;
    };
    const Case cases[] = {
        {"right", {right_}, false, 0},
        {"right and left", {right_, left_}, false, 0},
        {"right and back, all", {right_, back_}, false, 4},
        {"right and back, one", {right_, back_}, true, 0},
        {"back alone, one", {back_}, true, 4},
        {"right twice, all", {right_, right_}, false, 4},
        {"right twice, one", {right_, right_}, true, 0},
        {"no places", {}, false, 4},
        {"no places, one", {}, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* list =
            c.places.size() != 0
                ? RefChain<CCharaEquipPlaceList, CCharaEquipPlaceList, CEquipPlaceData>(c.places)
                : nullptr;
        EXPECT_EQ(hero_->CanFitPlaces(c.onePlace, list), c.fit);
        delete list;
    }
    EXPECT_EQ(hero_->CanFitPlaces(false, placeless), 4);  // entries that all lack a place
    delete placeless;
    // Occupied slots still fit: the test asks for slots, not free ones.
    ASSERT_EQ(hero_->Equip(Weapon("sword", {right_}), &Bag()), 0);
    auto* right = RefChain<CCharaEquipPlaceList, CCharaEquipPlaceList, CEquipPlaceData>({right_});
    EXPECT_EQ(hero_->CanFitPlaces(false, right), 0);
    delete right;
    // A character with two slots of a place still cannot take a place listed twice.
    delete data_->places;
    data_->places =
        RefChain<CCharaEquipPlaceList, CCharaEquipPlaceList, CEquipPlaceData>({right_, right_});
    auto* twice =
        RefChain<CCharaEquipPlaceList, CCharaEquipPlaceList, CEquipPlaceData>({right_, right_});
    EXPECT_EQ(LooseChara()->CanFitPlaces(false, twice), 4);
    delete twice;
}

TEST_F(EquipmentTest, ATwoHanderFillsTheRightHandAndLinksTheLeft) {
    CWeaponData* greatsword = Weapon("greatsword", {right_, left_}, false, 10);
    ASSERT_EQ(hero_->Equip(greatsword, &Bag()), 0);
    EXPECT_EQ(Worn(hero_), (Strings{"greatsword", "+0", "-", "-", "-"}));
    EXPECT_EQ(hero_->CountEquipped(greatsword), 1);
    EXPECT_EQ(Slot(hero_, 1)->ShownItem(), greatsword);
    EXPECT_EQ(Slot(hero_, 1)->item, nullptr);
    EXPECT_EQ(Bag().stacks, nullptr);  // equipping takes nothing out of the container

    // A one-hander into the chosen left hand takes the two-hander off both, back once.
    CWeaponData* dagger = Weapon("dagger", {right_, left_}, true, 2);
    hero_->chosenSlot = Slot(hero_, 1);
    ASSERT_EQ(hero_->Equip(dagger, &Bag()), 0);
    EXPECT_EQ(Worn(hero_), (Strings{"-", "dagger", "-", "-", "-"}));
    EXPECT_EQ(Stacks(Bag()), (Strings{"greatsword x1"}));
    EXPECT_EQ(Bag().load, 10);
    EXPECT_EQ(hero_->CountEquipped(greatsword), 0);
}

TEST_F(EquipmentTest, AnyOnePlaceTakesTheFirstFreeSlotThenReplaces) {
    CArmorData* ring = Armor("ring", {leftFinger_, rightFinger_}, true);
    CArmorData* band = Armor("band", {leftFinger_, rightFinger_}, true);
    CArmorData* seal = Armor("seal", {leftFinger_, rightFinger_}, true);
    ASSERT_EQ(hero_->Equip(ring, &Bag()), 0);
    EXPECT_EQ(Worn(hero_), (Strings{"-", "-", "ring", "-", "-"}));
    ASSERT_EQ(hero_->Equip(band, &Bag()), 0);
    EXPECT_EQ(Worn(hero_), (Strings{"-", "-", "ring", "band", "-"}));
    // Both fingers occupied: the search goes on through the places while a further one is
    // listed and takes a slot of the last place, here the right finger.
    ASSERT_EQ(hero_->Equip(seal, &Bag()), 0);
    EXPECT_EQ(Worn(hero_), (Strings{"-", "-", "ring", "seal", "-"}));
    EXPECT_EQ(Stacks(Bag()), (Strings{"band x1"}));
    // The same ring twice counts two slots.
    ASSERT_EQ(hero_->Equip(ring, &Bag()), 0);
    EXPECT_EQ(hero_->CountEquipped(ring), 2);
}

TEST_F(EquipmentTest, AnyOnePlaceWithNoSlotOfItsLastPlaceIsNoFit) {
    // Right hand taken, back missing: the search passes the right hand for the back, which has
    // no slot, and would take none. Answering 0 there would let a menu take the item out of
    // its container with nowhere to wear it.
    ASSERT_EQ(hero_->Equip(Weapon("sword", {right_}), &Bag()), 0);
    CArmorData* gauntlet = Armor("gauntlet", {right_, back_}, true);
    EXPECT_EQ(hero_->Equip(gauntlet, &Bag()), 4);
    EXPECT_EQ(Worn(hero_), (Strings{"sword", "-", "-", "-", "-"}));
    EXPECT_EQ(Bag().stacks, nullptr);
}

TEST_F(EquipmentTest, RefusalsChangeNothing) {
    CWeaponData* sword = Weapon("sword", {right_}, false, 3);
    ASSERT_EQ(hero_->Equip(sword, &Bag()), 0);
    const Strings before = Worn(hero_);
    CWeaponData* heavy = Weapon("heavy", {left_});
    heavy->requiredLevel.value = 5;
    struct Case {
        const char* what;
        CItemData* item;
        int chosen;  // -1: none
        int32_t result;
    };
    const Case cases[] = {
        {"a place the hero lacks", Armor("cape", {body_, back_}), -1, 4},
        {"no places at all", Armor("nothing", {}), -1, 4},
        {"a place listed twice", Weapon("twin", {left_, left_}), -1, 4},
        {"no equipment", Plain("stone"), -1, 4},
        {"a chosen slot not among the places", Weapon("club", {left_}), 4, 5},
        {"a chosen slot for a one-place item", Armor("ring", {leftFinger_}, true), 0, 5},
        {"a level too low", heavy, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hero_->chosenSlot = c.chosen >= 0 ? Slot(hero_, c.chosen) : nullptr;
        EXPECT_EQ(hero_->Equip(c.item, &Bag()), c.result);
        EXPECT_EQ(Worn(hero_), before);
        EXPECT_EQ(Bag().stacks, nullptr);
        EXPECT_EQ(Bag().load, 0);
    }
    // Unequipping without a chosen slot removes nothing.
    hero_->chosenSlot = nullptr;
    EXPECT_EQ(hero_->Equip(nullptr, &Bag()), 0);
    EXPECT_EQ(Worn(hero_), before);
    EXPECT_EQ(Bag().stacks, nullptr);
    // An empty chosen slot: nothing either.
    hero_->chosenSlot = Slot(hero_, 1);
    EXPECT_EQ(hero_->Equip(nullptr, &Bag()), 0);
    EXPECT_EQ(Worn(hero_), before);
}

TEST_F(EquipmentTest, UnequippingCountsTheCapacityTheItemGave) {
    CArmorData* pack = Armor("pack", {body_}, false, 3);
    pack->effects = EffectEntry<CArmorEffect>(7, 20.0f);
    ASSERT_EQ(hero_->Equip(pack, &Bag()), 0);
    EXPECT_EQ(Bag().capacity, 120);
    // 110 + 3 comes back against 120 - 20: refused, nothing changed.
    LoadBag(110);
    hero_->chosenSlot = Slot(hero_, 4);
    EXPECT_EQ(hero_->Equip(nullptr, &Bag()), 6);
    EXPECT_EQ(Worn(hero_), (Strings{"-", "-", "-", "-", "pack"}));
    EXPECT_EQ(Bag().load, 110);
    EXPECT_EQ(Bag().capacity, 120);
    // 97 + 3 = 100: it fits exactly.
    LoadBag(97);
    EXPECT_EQ(hero_->Equip(nullptr, &Bag()), 0);
    EXPECT_EQ(Worn(hero_), (Strings{"-", "-", "-", "-", "-"}));
    EXPECT_EQ(Bag().CountItem(pack), 1);
    EXPECT_EQ(Bag().load, 100);
    EXPECT_EQ(Bag().capacity, 100);
}

TEST_F(EquipmentTest, AnItemThatLowersTheCapacityComesBackWhenTheTestPasses) {
    // Worn, it takes 10 of the capacity; taken off, the test counts the 100 it leaves. The
    // container's own room test (90 - 89 = 1 for a weight of 2) must not lose the item.
    CArmorData* yoke = Armor("yoke", {body_}, false, 2);
    yoke->effects = EffectEntry<CArmorEffect>(7, -10.0f);
    ASSERT_EQ(hero_->Equip(yoke, &Bag()), 0);
    ASSERT_EQ(Bag().capacity, 90);
    LoadBag(89);
    hero_->chosenSlot = Slot(hero_, 4);
    EXPECT_EQ(hero_->Equip(nullptr, &Bag()), 0);
    EXPECT_EQ(Bag().CountItem(yoke), 1);
    EXPECT_EQ(Bag().load, 91);
    EXPECT_EQ(Bag().capacity, 100);
}

TEST_F(EquipmentTest, ReplacingATwoSlotItemCountsItPerSlot) {
    // Worn over both hands it gives 5 of capacity (105); the new item takes both hands, so
    // the test counts 2 x 10 of weight against 105 - 2 x 5, though it comes back once.
    CArmorData* yoke = Armor("yoke", {right_, left_}, false, 10);
    yoke->effects = EffectEntry<CArmorEffect>(7, 5.0f);
    CWeaponData* axe = Weapon("axe", {right_, left_}, false, 1);
    ASSERT_EQ(hero_->Equip(yoke, &Bag()), 0);
    ASSERT_EQ(Bag().capacity, 105);
    LoadBag(76);
    EXPECT_EQ(hero_->Equip(axe, &Bag()), 6);
    EXPECT_EQ(Worn(hero_), (Strings{"yoke", "+0", "-", "-", "-"}));
    LoadBag(75);
    EXPECT_EQ(hero_->Equip(axe, &Bag()), 0);
    EXPECT_EQ(Worn(hero_), (Strings{"axe", "+0", "-", "-", "-"}));
    EXPECT_EQ(Bag().CountItem(yoke), 1);
    EXPECT_EQ(Bag().load, 85);
}

TEST_F(EquipmentTest, TheCapacityTestDoesNotWrap) {
    CWeaponData* anvil = Weapon("anvil", {right_}, false, INT_MAX);
    ASSERT_EQ(hero_->Equip(anvil, &Bag()), 0);
    Bag().capacity = INT_MAX;  // as a huge capacity bonus would leave it
    Bag().load = INT_MAX - 1;
    hero_->chosenSlot = Slot(hero_, 0);
    EXPECT_EQ(hero_->Equip(nullptr, &Bag()), 6);
    EXPECT_EQ(hero_->CountEquipped(anvil), 1);
    EXPECT_EQ(Bag().load, INT_MAX - 1);
}

TEST_F(EquipmentTest, WhatComesOffNeedsRoomInItsStack) {
    CWeaponData* sword = Weapon("sword", {right_}, false, 0);
    ASSERT_EQ(hero_->Equip(sword, &Bag()), 0);
    ASSERT_EQ(Bag().AddItem(sword, INT_MAX), 0);
    hero_->chosenSlot = Slot(hero_, 0);
    EXPECT_EQ(hero_->Equip(nullptr, &Bag()), 6);
    EXPECT_EQ(hero_->CountEquipped(sword), 1);
    // And a container that is not there takes nothing back.
    EXPECT_EQ(hero_->Equip(nullptr, nullptr), 6);
    EXPECT_EQ(hero_->CountEquipped(sword), 1);
}

TEST_F(EquipmentTest, AmmunitionLoadsIntoTheFirstWeaponOfAMatchingClass) {
    CAmmoData* arrow = Ammo("arrow", arrowClass_);
    CAmmoData* pellet = Ammo("pellet", plate_);
    EXPECT_EQ(hero_->SetAmmunition(arrow), 4);  // no weapon
    CWeaponData* sword = Weapon("sword", {right_});
    ASSERT_EQ(hero_->Equip(sword, &Bag()), 0);
    EXPECT_EQ(hero_->SetAmmunition(arrow), 5);  // a melee weapon
    CWeaponData* bow = Weapon("bow", {right_});
    bow->ranged.value = 1;
    ASSERT_EQ(hero_->Equip(bow, &Bag()), 0);
    EXPECT_EQ(hero_->SetAmmunition(arrow), 5);  // ranged, but no ammunition class
    bow->ammoClass.value = arrowClass_->id;
    bow->ammoClass.record = arrowClass_;
    EXPECT_EQ(hero_->SetAmmunition(pellet), 5);  // a class that matches nothing
    EXPECT_EQ(hero_->SetAmmunition(nullptr), 5);
    CAmmoData* heavyArrow = Ammo("heavy arrow", arrowClass_);
    heavyArrow->requiredLevel.value = 5;
    EXPECT_EQ(hero_->SetAmmunition(heavyArrow), 1);
    EXPECT_EQ(Slot(hero_, 0)->ammunition, nullptr);
    EXPECT_EQ(hero_->SetAmmunition(arrow), 0);
    EXPECT_EQ(Slot(hero_, 0)->ammunition, arrow);
    EXPECT_EQ(Bag().CountItem(arrow), 0);  // the ammunition stays where it is
    // A weapon put into the slot starts unloaded.
    ASSERT_EQ(hero_->Equip(bow, &Bag()), 0);
    EXPECT_EQ(Slot(hero_, 0)->ammunition, nullptr);
}

TEST_F(EquipmentTest, EquippedWeaponIsTheFirstSlotHoldingAWeapon) {
    CEquipSlot* slot = Slot(hero_, 2);
    EXPECT_EQ(hero_->EquippedWeapon(&slot), nullptr);
    EXPECT_EQ(slot, nullptr);
    ASSERT_EQ(hero_->Equip(Armor("buckler", {right_}), &Bag()), 0);
    CWeaponData* dagger = Weapon("dagger", {left_});
    ASSERT_EQ(hero_->Equip(dagger, &Bag()), 0);
    EXPECT_EQ(hero_->EquippedWeapon(&slot), dagger);
    EXPECT_EQ(slot, Slot(hero_, 1));
    EXPECT_EQ(hero_->EquippedWeapon(), dagger);
    EXPECT_EQ(hero_->CountEquipped(Plain("stone")), 0);
    EXPECT_EQ(hero_->CountEquipped(nullptr), 0);
}

TEST_F(EquipmentTest, TheLookFollowsTheFirstLookWhoseClassesAreAllWorn) {
    auto look = [](int32_t set, std::initializer_list<CItemClassData*> classes) {
        auto* entry = new CItemClassEntry;
        entry->graphicSet.value = set;
        if (classes.size() != 0)
            entry->classes = RefChain<CItemClassList, CItemClassList, CItemClassData>(classes);
        return entry;
    };
    // A look without classes never matches, nor one whose class no record has.
    auto* lost = look(9, {});
    lost->classes = RefEntry<CItemClassList>(nullptr);
    data_->looks =
        Chained<CItemClassEntry>({look(7, {}), lost, look(2, {blade_, plate_}), look(1, {blade_})});
    CChara* knight = LooseChara();
    CWeaponData* sword = Weapon("sword", {right_});
    SetClasses(sword, {blade_});
    CArmorData* mail = Armor("mail", {body_});
    SetClasses(mail, {plate_, bowClass_});
    ASSERT_EQ(knight->Equip(mail, knight->inventory), 0);
    EXPECT_EQ(knight->graphicSet, 0);
    ASSERT_EQ(knight->Equip(sword, knight->inventory), 0);
    EXPECT_EQ(knight->graphicSet, 2);
    knight->chosenSlot = Slot(knight, 4);
    ASSERT_EQ(knight->Equip(nullptr, knight->inventory), 0);
    EXPECT_EQ(knight->graphicSet, 1);
    knight->chosenSlot = Slot(knight, 0);
    ASSERT_EQ(knight->Equip(nullptr, knight->inventory), 0);
    EXPECT_EQ(knight->graphicSet, 0);
}

TEST_F(EquipmentTest, ThePlaceListShowsWhichPlacesTheWearerHas) {
    std::vector<std::string> trace;
    SetTraceSink([&](const std::string& line) { trace.push_back(line); });
    CMessageWindow window;
    window.Init(0, 0, 20, 4, 0);
    auto* places = RefChain<CItemEquipPlaceList, CCharaEquipPlaceList, CEquipPlaceData>(
        {right_, back_, right_, left_});
    // The fit test's marks from before do not count.
    ASSERT_EQ(hero_->CanFitPlaces(false, places), 4);
    ListEquipPlaces(places, &window, "/", hero_->equipSlots);
    ListEquipPlaces(nullptr, &window, "/", hero_->equipSlots);
    SetTraceSink(nullptr);
    EXPECT_EQ(trace,
              (Strings{"push #00FF00 \"right hand\"", "push #FFFFFF \"/\"", "push #808080 \"back\"",
                       "push #FFFFFF \"/\"", "push #808080 \"right hand\"", "push #FFFFFF \"/\"",
                       "push #00FF00 \"left hand\"", "push #808080 \"-\""}));
    delete places;
}

}  // namespace
}  // namespace worldtest
