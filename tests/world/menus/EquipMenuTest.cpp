// The equipment window and the slot menu on the play harness, by scheduled keys: the rows with
// a multi-slot item's linked slot under its first, the remembered slot preselected, set,
// change and remove (with the shortage when what comes off finds no room), the detail, the
// ammunition of a bow loaded and shot with, cancel at every level, and a wearer without slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "tests/world/ItemFixture.h"
#include "tests/world/MenuFixture.h"
#include "world/menus/ItemMenus.h"
#include "world/model/Equipment.h"
#include "world/model/ItemContainer.h"

namespace {

using namespace worldtest;

constexpr int32_t kKnightDef = 7;
constexpr uint32_t kLinked = 0x8080FF;

class EquipMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        CScenarioData& root = h.Scenario();
        root.terms[2].Assign("Equip");
        root.terms[9].Assign("Lv");
        root.terms[21].Assign("Room");
        root.terms[29].Assign("Ammo");
        root.terms[63].Assign("Detail");
        root.terms[67].Assign("Load");
        root.systemColors[5] = kLinked;
        left_ = NamedRecord<CEquipPlaceData>(1, "left hand");
        body_ = NamedRecord<CEquipPlaceData>(2, "body");
        right_ = NamedRecord<CEquipPlaceData>(3, "right hand");
        root.equipPlaceList = Chained<CEquipPlaceData>({left_, body_, right_});
        arrowClass_ = NamedRecord<CItemClassData>(1, "arrow");
        root.itemClassList = arrowClass_;
        // The knight's slots in the order left hand, body, right hand; room for 100.
        CharaSpec spec = WalkerSpec();
        spec.id = kKnightDef;
        spec.name = "Knight";
        CCharaData* def = h.AddDef(spec);
        def->places = RefChain<CCharaEquipPlaceList, CCharaEquipPlaceList, CEquipPlaceData>(
            {left_, body_, right_});
        def->itemCapacity.value = 100;
        knight_ = h.Spawn(kKnightDef, 3, 3, 0);
        ASSERT_NE(knight_, nullptr);
        knight_->SetName("knight", nullptr);
        knight_->SetGroup(a_.get());
        h.Operate(knight_);
    }

    template <class T>
    T* Add(T* item, const char* name, int32_t weight = 1) {
        CScenarioData& root = h.Scenario();
        item->id = CRecord::Count(root.itemList) + 1;
        item->name.Assign(name);
        item->size.value = weight;
        root.itemList = CRecord::Append(root.itemList, item);
        return item;
    }
    template <class T>
    T* Wearable(const char* name, std::initializer_list<CEquipPlaceData*> places,
                int32_t weight = 1) {
        const CItemData base;
        T* item = Add(new T(base), name, weight);
        item->places = RefChain<CItemEquipPlaceList, CCharaEquipPlaceList, CEquipPlaceData>(places);
        return item;
    }
    std::vector<std::string> Worn() const {
        std::vector<std::string> worn;
        for (const CEquipSlot* s = knight_->equipSlots; s != nullptr; s = s->Next())
            worn.push_back(s->link != nullptr
                               ? std::string("+").append(std::to_string(s->link->index))
                           : s->item != nullptr ? s->item->name.text
                                                : "-");
        return worn;
    }
    // The rows of the last equipment window: option texts and what follows them on the line.
    std::vector<std::string> LastRows() const {
        const std::vector<std::string> lines = WindowLines();
        size_t start = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == "push #FFFFFF \"Equip\"") start = i + 1;
        std::vector<std::string> rows;
        for (size_t i = start; i < lines.size() && lines[i].rfind("window ", 0) != 0; ++i)
            rows.push_back(lines[i]);
        return rows;
    }

    CEquipPlaceData* left_ = nullptr;
    CEquipPlaceData* body_ = nullptr;
    CEquipPlaceData* right_ = nullptr;
    CItemClassData* arrowClass_ = nullptr;
    CChara* knight_ = nullptr;
};

TEST_F(EquipMenuTest, ALinkedSlotStandsUnderItsFirstAndTheRememberedSlotIsPreselected) {
    auto* greatsword = Wearable<CWeaponData>("Greatsword", {right_, left_});
    auto* plate = Wearable<CArmorData>("Plate", {body_});
    ASSERT_EQ(knight_->Equip(greatsword, knight_->inventory), 0);
    ASSERT_EQ(knight_->Equip(plate, knight_->inventory), 0);
    ASSERT_EQ(Worn(), (std::vector<std::string>{"Greatsword", "Plate", "+0"}));
    // The remembered slot 2 (the right hand) is the second row: deciding at once opens it.
    knight_->equipCursor = 2;
    Schedule(Pick("Equip", 0) + Pick("right hand: Greatsword", 0, true) + Pick("Equip", 0, true));
    knight_->EquipMenu(1, 1, knight_->inventory);
    EXPECT_EQ(LastRows(), (std::vector<std::string>{
                              "option #FFFFFF \"left hand: Greatsword\"",
                              "option #FFFFFF \"+right hand: \"",
                              "push #8080FF \"Greatsword\"",
                              "option #FFFFFF \"body: Plate\"",
                              "option #FFFFFF \"Cancel\"",
                          }));
    EXPECT_EQ(CountPrefix("window select \"Equip\" 4"), 2);
    EXPECT_EQ(CountPrefix("window select \"right hand: Greatsword\" 4"), 1);
    EXPECT_EQ(knight_->equipCursor, 2);
    EXPECT_EQ(knight_->chosenSlot,
              static_cast<CEquipSlot*>(CRecord::GetAt(knight_->equipSlots, 2)));
    // A remembered index no slot has: the first row.
    trace_.clear();
    knight_->equipCursor = 9;
    Schedule(Pick("Equip", 0) + Pick("left hand: Greatsword", 0, true) + Pick("Equip", 0, true));
    knight_->EquipMenu(1, 1, knight_->inventory);
    EXPECT_EQ(knight_->equipCursor, 0);
    EXPECT_EQ(Worn(), (std::vector<std::string>{"Greatsword", "Plate", "+0"}));
}

TEST_F(EquipMenuTest, SlotsOfOneStoredIndexOpenTheSlotChosen) {
    // A save may give two slots one index: the first row of it is preselected, and the row
    // chosen opens its own slot.
    static_cast<CEquipSlot*>(CRecord::GetAt(knight_->equipSlots, 1))->index = 0;
    knight_->equipCursor = 0;
    Schedule(Pick("Equip", 1) + Pick("body: -", 0, true) + Pick("Equip", 0, true));
    knight_->EquipMenu(1, 1, knight_->inventory);
    EXPECT_EQ(CountPrefix("window select \"body: -\""), 1);
    EXPECT_EQ(knight_->chosenSlot, CRecord::GetAt(knight_->equipSlots, 1));
    EXPECT_EQ(knight_->equipCursor, 0);
}

TEST_F(EquipMenuTest, SetChangeAndRemoveThroughTheSlotMenu) {
    auto* sword = Wearable<CWeaponData>("Sword", {left_});
    auto* club = Wearable<CWeaponData>("Club", {left_});
    auto* cap = Wearable<CArmorData>("Cap", {body_});
    auto* bread = Add(new CItemData, "Bread");
    for (CItemData* item : {static_cast<CItemData*>(sword), static_cast<CItemData*>(club),
                            static_cast<CItemData*>(cap), bread})
        ASSERT_EQ(knight_->inventory->AddItem(item, 1), 0);
    // Set: only equipment is listed (the cap, the club, the sword by name); the sword's equip
    // ends the item window and, the slot showing another item, the slot menu.
    Schedule(Pick("Equip", 0) + Pick("left hand: -", 0) + Pick("Cap", 2) + Pick("Sword", 0) +
             Pick("Equip", 0, true));
    knight_->EquipMenu(1, 1, knight_->inventory);
    EXPECT_TRUE(HasLine("option #FFFFFF \"Equip設定\""));
    EXPECT_FALSE(HasLine("option #FFFFFF \"Bread\""));
    EXPECT_EQ(CountPrefix("window select \"left hand: -\" 2"), 1);
    EXPECT_EQ(Worn(), (std::vector<std::string>{"Sword", "-", "-"}));
    EXPECT_EQ(knight_->inventory->CountItem(sword), 0);
    EXPECT_EQ(LastRows()[0], "option #FFFFFF \"left hand: Sword\"");
    // Change: the club for the sword, which goes back into the inventory.
    trace_.clear();
    knight_->inventory->listCursor = 0;
    Schedule(Pick("Equip", 0) + Pick("left hand: Sword", 0) + Pick("Cap", 1) + Pick("Club", 0) +
             Pick("Equip", 0, true));
    knight_->EquipMenu(1, 1, knight_->inventory);
    EXPECT_TRUE(HasLine("option #FFFFFF \"Equip変更\""));
    EXPECT_TRUE(HasLine("option #FFFFFF \"Equip解除\""));
    EXPECT_TRUE(HasLine("option #FFFFFF \"Detail\""));
    EXPECT_FALSE(HasLine("option #FFFFFF \"Ammo: \""));  // no ranged weapon
    EXPECT_EQ(Worn(), (std::vector<std::string>{"Club", "-", "-"}));
    EXPECT_EQ(knight_->inventory->CountItem(sword), 1);
    EXPECT_EQ(knight_->inventory->CountItem(club), 0);
    // Remove: the club back, the slot menu closed at once.
    trace_.clear();
    g_slotMenuCursor = 1;
    Schedule(Pick("Equip", 0) + Pick("left hand: Club", 0) + Pick("Equip", 0, true));
    knight_->EquipMenu(1, 1, knight_->inventory);
    EXPECT_EQ(Worn(), (std::vector<std::string>{"-", "-", "-"}));
    EXPECT_EQ(knight_->inventory->CountItem(club), 1);
    EXPECT_EQ(CountPrefix("window select \"left hand: Club\""), 1);
    EXPECT_EQ(LastRows()[0], "option #FFFFFF \"left hand: -\"");
}

TEST_F(EquipMenuTest, ARefusedEquipOrRemoveKeepsTheSlotMenuOpen) {
    // A sword above the knight's level: the refusal, the item window lists again (cancelled),
    // and the slot, still empty, shows its menu again.
    auto* sword = Wearable<CWeaponData>("Sword", {left_});
    sword->requiredLevel.value = 5;
    ASSERT_EQ(knight_->inventory->AddItem(sword, 1), 0);
    Schedule(Pick("Equip", 0) + Pick("left hand: -", 0) + Pick("Sword", 0) + Pick("Sword", 0) +
             Dismiss() + Pick("Sword", 0, true) + Pick("left hand: -", 0, true) +
             Pick("Equip", 0, true));
    knight_->EquipMenu(1, 1, knight_->inventory);
    EXPECT_TRUE(HasLine("push #FFFFFF \"Sword\\n必要Lvに達していません。\""));
    EXPECT_EQ(CountPrefix("window select \"left hand: -\""), 2);
    EXPECT_EQ(Worn(), (std::vector<std::string>{"-", "-", "-"}));

    // A pack that gives 20 of room cannot come off over a full inventory: the shortage, and
    // the slot menu again with the pack.
    trace_.clear();
    auto* pack = Wearable<CArmorData>("Pack", {body_}, 3);
    pack->effects = EffectEntry<CArmorEffect>(7, 20.0f);
    knight_->chosenSlot = nullptr;  // the window leaves the slot it chose last
    ASSERT_EQ(knight_->Equip(pack, knight_->inventory), 0);
    auto* stone = Add(new CItemData, "Stone", 110);
    ASSERT_EQ(knight_->inventory->AddItem(stone, 1), 0);
    knight_->equipCursor = 1;
    g_slotMenuCursor = 1;
    Schedule(Pick("Equip", 0) + Pick("body: Pack", 0) + Dismiss() + Pick("body: Pack", 0, true) +
             Pick("Equip", 0, true));
    knight_->EquipMenu(1, 1, knight_->inventory);
    EXPECT_TRUE(HasLine("push #FFFFFF \"Roomが不足しています。\""));
    EXPECT_EQ(CountPrefix("window select \"body: Pack\""), 2);
    EXPECT_EQ(Worn(), (std::vector<std::string>{"-", "Pack", "-"}));
    EXPECT_EQ(knight_->inventory->load, 111);  // the stone and the sword
}

TEST_F(EquipMenuTest, TheDetailOfTheItemShown) {
    auto* plate = Wearable<CArmorData>("Plate", {body_});
    ASSERT_EQ(knight_->Equip(plate, knight_->inventory), 0);
    knight_->equipCursor = 1;
    Schedule(Pick("Equip", 0) + Pick("body: Plate", 2) +
             "on \"window message \\\"Plate\" tap 0xFF\n+2 tap Z\n" + Pick("body: Plate", 0, true) +
             Pick("Equip", 0, true));
    knight_->EquipMenu(1, 1, knight_->inventory);
    EXPECT_EQ(CountPrefix("window message \"Plate"), 1);
    EXPECT_EQ(CountPrefix("window select \"body: Plate\""), 2);
    EXPECT_EQ(Worn(), (std::vector<std::string>{"-", "Plate", "-"}));
}

// The bow of the shooting scenario worn and its arrows loaded through the menus, then shot.
TEST_F(EquipMenuTest, ABowAndItsArrowsThroughTheMenusThenAShot) {
    auto* bow = Wearable<CWeaponData>("Bow", {left_});
    bow->ranged.value = 1;
    bow->minRange.value = 2;
    bow->maxRange.value = 5;
    bow->ammoClass.value = arrowClass_->id;
    bow->ammoClass.record = arrowClass_;
    const CItemData base;
    auto* arrow = Add(new CAmmoData(base), "Arrow");
    arrow->classes = RefChain<CItemClassList, CItemClassList, CItemClassData>({arrowClass_});
    ASSERT_EQ(knight_->inventory->AddItem(bow, 1), 0);
    ASSERT_EQ(knight_->inventory->AddItem(arrow, 3), 0);
    // Worn: the equipment rows hold the bow alone; the slot menu shows it again with the
    // ammunition row, which loads the arrows (the only ammunition listed) and comes back.
    Schedule(Pick("Equip", 0) + Pick("left hand: -", 0) + Pick("Bow", 0) + Pick("Bow", 0) +
             Pick("Equip", 0) + Pick("left hand: Bow", 3) + Pick("Arrow", 0) + Pick("Arrow", 0) +
             Pick("left hand: Bow", 0, true) + Pick("Equip", 0, true));
    knight_->EquipMenu(1, 1, knight_->inventory);
    EXPECT_EQ(CountPrefix("window select \"Bow\" 2"), 1);      // the list: the bow and cancel
    EXPECT_EQ(CountPrefix("window select \"Arrow×3\" 2"), 1);  // the arrows alone, and cancel
    EXPECT_EQ(CountPrefix("window select \"left hand: Bow\" 5"), 2);
    std::vector<std::string> ammoRows;
    const std::vector<std::string> lines = WindowLines();
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == "option #FFFFFF \"Ammo: \"") ammoRows.push_back(lines[i + 1]);
    EXPECT_EQ(ammoRows, (std::vector<std::string>{"push #FFFFFF \"-\"", "push #FFFFFF \"Arrow\""}));
    CEquipSlot* slot = nullptr;
    ASSERT_EQ(knight_->EquippedWeapon(&slot), bow);
    EXPECT_EQ(slot->ammunition, arrow);
    EXPECT_EQ(knight_->inventory->CountItem(arrow), 3);  // loading takes none
    // A foe three cells ahead is shot: one arrow goes.
    int32_t fx = 0, fy = 0;
    knight_->GetFrontCell(&fx, &fy);
    CChara* foe = Foe(3 + 3 * (fx - 3), 3 + 3 * (fy - 3));
    ASSERT_NE(foe, nullptr);
    knight_->hitRate = 1000;
    EXPECT_TRUE(knight_->Attack());
    EXPECT_EQ(knight_->inventory->CountItem(arrow), 2);
}

TEST_F(EquipMenuTest, CancelAtEveryLevelChangesNothing) {
    auto* sword = Wearable<CWeaponData>("Sword", {left_});
    auto* plate = Wearable<CArmorData>("Plate", {body_});
    ASSERT_EQ(knight_->Equip(plate, knight_->inventory), 0);
    ASSERT_EQ(knight_->inventory->AddItem(sword, 1), 0);
    const int32_t load = knight_->inventory->load;
    Schedule(Pick("Equip", 0) + Pick("left hand: -", 0) + Pick("Sword", 0, true) +
             Pick("left hand: -", 0, true) + Pick("Equip", 1) + Pick("body: Plate", 0) +
             Pick("Sword", 0) + Pick("Sword", 0, true) + Pick("Sword", 0, true) +
             Pick("body: Plate", 0, true) + Pick("Equip", 0, true));
    knight_->EquipMenu(1, 1, knight_->inventory);
    EXPECT_EQ(CountPrefix("window select \"Sword\" 2"), 3);  // the list thrice
    EXPECT_EQ(CountPrefix("window select \"Sword\" 5"), 1);  // its actions once
    EXPECT_EQ(Worn(), (std::vector<std::string>{"-", "Plate", "-"}));
    EXPECT_EQ(knight_->inventory->CountItem(sword), 1);
    EXPECT_EQ(knight_->inventory->load, load);
}

TEST_F(EquipMenuTest, AWearerWithoutSlotsHasOnlyTheCancel) {
    // The plain walker of the harness has no places.
    Schedule(Pick("Equip", 0));
    hero_->EquipMenu(1, 1, hero_->inventory);
    EXPECT_EQ(CountPrefix("window select \"Equip\" 1"), 1);
    EXPECT_EQ(LastRows(), (std::vector<std::string>{"option #FFFFFF \"Cancel\""}));
}

}  // namespace
