// The item tests' shell: the character shell with equipment places, item classes and items made
// in code (their references resolved by hand), a definition that wears six places, the bytes a
// record saves, and no item box or text particle left after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "tests/world/RulesFixture.h"
#include "tools/pack/TempFolder.h"
#include "world/model/Equipment.h"
#include "world/model/ItemContainer.h"
#include "world/view/Particles.h"

namespace worldtest {

// The first and further nodes of a reference list, already resolved.
template <class First, class Rest, class Record>
First* RefChain(std::initializer_list<Record*> records) {
    First* first = nullptr;
    CRecord* last = nullptr;
    for (Record* record : records) {
        CRecordRef* entry = last == nullptr ? static_cast<CRecordRef*>(RefEntry<First>(record))
                                            : static_cast<CRecordRef*>(RefEntry<Rest>(record));
        if (last == nullptr)
            first = static_cast<First*>(entry);
        else
            last->next = entry;
        last = entry;
    }
    return first;
}

template <class Effect>
Effect* EffectEntry(int32_t type, float value, CNamedRecord* reference = nullptr) {
    auto* e = new Effect;
    e->type.value = type;
    e->value.SetFloat(value);
    e->reference.value = reference != nullptr ? reference->id : 0;
    e->reference.record = reference;
    return e;
}

class ItemTest : public CharaTest {
protected:
    void SetUp() override {
        CharaTest::SetUp();
        CScenarioData& root = harness_.Scenario();
        root.terms[23].Assign("Money");  // the money and currency terms
        root.terms[24].Assign("G");
        root.systemColors[1] = 0xFFFFFF;   // text
        root.systemColors[3] = 0x00FF00;   // enabled
        root.systemColors[4] = 0x808080;   // disabled
        root.systemColors[12] = 0xFFD700;  // money
        right_ = NamedRecord<CEquipPlaceData>(1, "right hand");
        left_ = NamedRecord<CEquipPlaceData>(2, "left hand");
        leftFinger_ = NamedRecord<CEquipPlaceData>(3, "left finger");
        rightFinger_ = NamedRecord<CEquipPlaceData>(4, "right finger");
        body_ = NamedRecord<CEquipPlaceData>(5, "body");
        back_ = NamedRecord<CEquipPlaceData>(6, "back");  // no slot of the hero's
        root.equipPlaceList =
            Chained<CEquipPlaceData>({right_, left_, leftFinger_, rightFinger_, body_, back_});
        blade_ = NamedRecord<CItemClassData>(1, "blade");
        bowClass_ = NamedRecord<CItemClassData>(2, "bow");
        arrowClass_ = NamedRecord<CItemClassData>(3, "arrow");
        plate_ = NamedRecord<CItemClassData>(4, "plate");
        root.itemClassList = Chained<CItemClassData>({blade_, bowClass_, arrowClass_, plate_});
        // The hero's slots, in this order, and room for 100.
        data_->places = RefChain<CCharaEquipPlaceList, CCharaEquipPlaceList, CEquipPlaceData>(
            {right_, left_, leftFinger_, rightFinger_, body_});
        data_->itemCapacity.value = 100;
    }
    void TearDown() override {
        ClearItemBoxes();
        CharaTest::TearDown();
    }

    // Appends `item` to the scenario's item list under the next id.
    template <class T>
    T* Add(T* item, const char* name, int32_t weight) {
        item->id = ++lastItemId_;
        item->name.Assign(name);
        item->size.value = weight;
        CScenarioData& root = harness_.Scenario();
        root.itemList = CRecord::Append(root.itemList, item);
        return item;
    }
    CItemData* Plain(const char* name, int32_t weight = 1) {
        return Add(new CItemData, name, weight);
    }
    template <class T>
    T* Equipment(const char* name, std::initializer_list<CEquipPlaceData*> places,
                 bool onePlace = false, int32_t weight = 1) {
        const CItemData base;
        T* item = Add(new T(base), name, weight);
        if (places.size() != 0)
            item->places =
                RefChain<CItemEquipPlaceList, CCharaEquipPlaceList, CEquipPlaceData>(places);
        item->onePlace = onePlace ? 1 : 0;
        return item;
    }
    CWeaponData* Weapon(const char* name, std::initializer_list<CEquipPlaceData*> places,
                        bool onePlace = false, int32_t weight = 1) {
        return Equipment<CWeaponData>(name, places, onePlace, weight);
    }
    CArmorData* Armor(const char* name, std::initializer_list<CEquipPlaceData*> places,
                      bool onePlace = false, int32_t weight = 1) {
        return Equipment<CArmorData>(name, places, onePlace, weight);
    }
    CAmmoData* Ammo(const char* name, CItemClassData* itemClass) {
        const CItemData base;
        CAmmoData* ammo = Add(new CAmmoData(base), name, 1);
        ammo->classes = RefChain<CItemClassList, CItemClassList, CItemClassData>({itemClass});
        return ammo;
    }
    static void SetClasses(CItemData* item, std::initializer_list<CItemClassData*> classes) {
        item->classes = RefChain<CItemClassList, CItemClassList, CItemClassData>(classes);
    }

    // The slot of the character at `index`.
    static CEquipSlot* Slot(const CChara* chara, int index) {
        return static_cast<CEquipSlot*>(CRecord::GetAt(chara->equipSlots, index));
    }
    // Per slot the name of the item it holds, "+n" for a link to slot n, "-" when empty.
    static std::vector<std::string> Worn(const CChara* chara) {
        std::vector<std::string> worn;
        for (const CEquipSlot* s = chara->equipSlots; s != nullptr; s = s->Next()) {
            if (s->link != nullptr)
                worn.push_back(std::string("+").append(std::to_string(s->link->index)));
            else
                worn.push_back(s->item != nullptr ? s->item->name.text : "-");
        }
        return worn;
    }
    // "name x count" per stack, in list order.
    static std::vector<std::string> Stacks(const CItemContainer& c) {
        std::vector<std::string> stacks;
        for (const CItemStack* s = c.stacks; s != nullptr; s = s->Next())
            stacks.push_back(std::string(s->Item() != nullptr ? s->Item()->name.text : "?") + " x" +
                             std::to_string(s->count));
        return stacks;
    }

    // The bytes `save` writes into a data file.
    template <class Save>
    std::vector<uint8_t> Saved(Save save) {
        GetPathResolver().SetProjectFolder(temp_.Path().string() + "/");
        CDataFile out;
        EXPECT_TRUE(out.Open("saved.dat", true));
        EXPECT_TRUE(save(out));
        EXPECT_TRUE(out.Close());
        std::ifstream in(temp_.Path() / "saved.dat", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    CEquipPlaceData* right_ = nullptr;
    CEquipPlaceData* left_ = nullptr;
    CEquipPlaceData* leftFinger_ = nullptr;
    CEquipPlaceData* rightFinger_ = nullptr;
    CEquipPlaceData* body_ = nullptr;
    CEquipPlaceData* back_ = nullptr;
    CItemClassData* blade_ = nullptr;
    CItemClassData* bowClass_ = nullptr;
    CItemClassData* arrowClass_ = nullptr;
    CItemClassData* plate_ = nullptr;
    int32_t lastItemId_ = 0;
    kestu::pack::TempFolder temp_;
};

}  // namespace worldtest
