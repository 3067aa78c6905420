// Items and magic: the kind factories, byte-exact stored forms of every kind, the old summon
// layout, damaged kind words.
#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>

#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/OwnedList.h"
#include "tests/scenario/ScenarioFileSupport.h"

namespace kestu::test {
namespace {

using ItemMagicTest = ScenarioTest;

// ---- Kinds ------------------------------------------------------------------------------

struct ItemKindRow {
    // The row keeps a reference to the type because std::type_info cannot be copied. The objects
    // that typeid yields live until the program ends, so the reference stays valid.
    int32_t kind;
    const std::type_info& type;
    bool equipment;
    bool ammunition;
};

TEST_F(ItemMagicTest, ItemKindsMakeTheirClassesCarryingTheBase) {
    // One row per kind word from 0 to 7. Equipment is true for weapon and armour alone, ammunition
    // for kind 3 alone; a new kind needs a row here and moves the first rejected number below.
    const ItemKindRow rows[] = {
        {0, typeid(CItemData), false, false},      {1, typeid(CWeaponData), true, false},
        {2, typeid(CArmorData), true, false},      {3, typeid(CAmmoData), false, true},
        {4, typeid(CMedicineData), false, false},  {5, typeid(CMagicBookData), false, false},
        {6, typeid(CSkillBookData), false, false}, {7, typeid(CCharmData), false, false},
    };
    // A plain item filled with recognisable values. Each kind is made from this same object, so a
    // field lost in one conversion shows up in that row.
    CItemData base;
    FillItemBase(base, 9, "sword");
    for (const ItemKindRow& row : rows) {
        SCOPED_TRACE(row.kind);
        // CreateByKind returns a new object that the caller owns, hence the unique_ptr, which also
        // frees it when an ASSERT leaves the test early.
        std::unique_ptr<CItemData> made(base.CreateByKind(row.kind));
        ASSERT_TRUE(made);
        EXPECT_EQ(TypeOf(*made), row.type);
        // The kind word belongs to the new class and is not copied from the source; otherwise the
        // object would be saved under the kind of the item it was made from.
        EXPECT_EQ(made->kind.value, row.kind);
        EXPECT_EQ(made->IsEquipment(), row.equipment);
        EXPECT_EQ(made->IsAmmunition(), row.ammunition);
        EXPECT_EQ(Text(made->name), "sword");
        EXPECT_EQ(made->price.value, 120);
        EXPECT_EQ(made->requiredLevel.value, 7);
        EXPECT_EQ(Text(made->useSound), "use.wav");
        ASSERT_TRUE(made->classes);
        EXPECT_NE(made->classes, base.classes);  // a copy, not shared
        EXPECT_EQ(made->classes->ref.value, 2);
        ASSERT_TRUE(made->prerequisites);
        EXPECT_EQ(made->prerequisites->requiredSkillLevel.value, 3);
    }
    // The kinds' own defaults.
    std::unique_ptr<CItemData> weapon(base.CreateByKind(1));
    // The static_cast relies on the loop above, which has shown that kind 1 yields a CWeaponData.
    // The same holds for the other kinds checked here.
    EXPECT_EQ(static_cast<CWeaponData&>(*weapon).hitRate.value, 100);
    EXPECT_EQ(static_cast<CWeaponData&>(*weapon).criticalRate.value, 5);
    std::unique_ptr<CItemData> ammo(base.CreateByKind(3));
    EXPECT_EQ(static_cast<CAmmoData&>(*ammo).consumed.value, 1);
    std::unique_ptr<CItemData> medicine(base.CreateByKind(4));
    EXPECT_EQ(static_cast<CMedicineData&>(*medicine).effectColor1, 0x00FFFFFFu);
    std::unique_ptr<CItemData> skillBook(base.CreateByKind(6));
    EXPECT_EQ(static_cast<CSkillBookData&>(*skillBook).skillLevel.value, 1);
    std::unique_ptr<CItemData> charm(base.CreateByKind(7));
    EXPECT_EQ(static_cast<CCharmData&>(*charm).consumed.value, 1);
    EXPECT_EQ(static_cast<CCharmData&>(*charm).magicLevel.value, 1);

    // 8 is the first number past the table and -1 the last before it. The answer is null rather
    // than a plain item, so callers have to check the result.
    for (int32_t bad : {8, -1, 100}) EXPECT_EQ(base.CreateByKind(bad), nullptr) << bad;
}

TEST_F(ItemMagicTest, WeaponAndArmourCarryTheEquipmentPartBetweenThem) {
    // Starts from a weapon and not a plain item, because the conversion depends on the class of
    // the source: two kinds of equipment share a part that a plain item does not have.
    CWeaponData weapon{CItemData("blade")};
    weapon.onePlace = 1;
    weapon.places = new CItemEquipPlaceList;
    weapon.places->ref.value = 3;
    weapon.attack.value = 40;
    std::unique_ptr<CItemData> armour(weapon.CreateByKind(2));
    // A dynamic_cast to a reference throws std::bad_cast when the class is wrong, so a mistaken
    // kind ends the test here and not in a later read.
    auto& a = dynamic_cast<CArmorData&>(*armour);
    EXPECT_EQ(a.onePlace, 1u);
    ASSERT_TRUE(a.places);
    EXPECT_EQ(a.places->ref.value, 3);
    // Going back to a weapon uses the armour as the source. The equipment part has then passed
    // through two conversions, while the attack value of 40 was lost in the first.
    std::unique_ptr<CItemData> back(a.CreateByKind(1));
    auto& w = dynamic_cast<CWeaponData&>(*back);
    EXPECT_EQ(w.onePlace, 1u);
    EXPECT_EQ(w.attack.value, 0);  // the weapon's own part is not carried
    // Medicine is not equipment, so nothing but the base part has a place in it.
    std::unique_ptr<CItemData> plain(weapon.CreateByKind(4));
    EXPECT_EQ(TypeOf(*plain), typeid(CMedicineData));
}

struct MagicKindRow {
    int32_t kind;
    const std::type_info& type;
};

TEST_F(ItemMagicTest, MagicKindsMakeTheirClassesWithTheirDefaults) {
    // One row per magic kind from 0 to 5. The class is compared by its exact type, since a derived
    // class would also pass a cast to the base.
    const MagicKindRow rows[] = {
        {0, typeid(CMagicData)},
        {1, typeid(CAreaAttackMagicData)},
        {2, typeid(CSingleAttackMagicData)},
        {3, typeid(CAreaHealMagicData)},
        {4, typeid(CSingleHealMagicData)},
        {5, typeid(CSummonMagicData)},
    };
    // The shared source for all the kinds, with values in the base part so that the loop can see
    // them arrive in each new object.
    CMagicData base;
    FillMagicBase(base, 4, "fire");
    for (const MagicKindRow& row : rows) {
        SCOPED_TRACE(row.kind);
        std::unique_ptr<CMagicData> made(base.CreateByKind(row.kind));
        ASSERT_TRUE(made);
        EXPECT_EQ(TypeOf(*made), row.type);
        EXPECT_EQ(made->kind.value, row.kind);
        EXPECT_EQ(Text(made->name), "fire");
        EXPECT_EQ(made->magicCost.value, 6);
        EXPECT_EQ(made->attribute.value, 1);
        EXPECT_EQ(Text(made->effectSound), "hit.wav");
        ASSERT_TRUE(made->prerequisites);
    }
    std::unique_ptr<CMagicData> area(base.CreateByKind(1));
    // Area and single magic keep their ranges and power in a part object. A reference to it is
    // enough here, as the unique_ptr above keeps the record alive.
    const CAreaMagicPart& attackArea = static_cast<CAreaAttackMagicData&>(*area).area;
    EXPECT_EQ(attackArea.minRange.value, 1);
    EXPECT_EQ(attackArea.maxRange.value, 10);
    EXPECT_EQ(attackArea.spreadAngle.value, 360);
    EXPECT_EQ(attackArea.powerRate.value, 100);
    std::unique_ptr<CMagicData> heal(base.CreateByKind(4));
    // A single heal starts with minimum range 0, while the area attack above starts with 1: the
    // default depends on the kind and not on the part's class alone.
    EXPECT_EQ(static_cast<CSingleHealMagicData&>(*heal).single.minRange.value, 0);
    std::unique_ptr<CMagicData> summon(base.CreateByKind(5));
    EXPECT_EQ(static_cast<CSummonMagicData&>(*summon).levelFactor.value, 100);
    EXPECT_EQ(static_cast<CSummonMagicData&>(*summon).lifetime.value, 60);

    // Between area and single the attack (or heal) part travels along.
    auto* attack = static_cast<CAreaAttackMagicData*>(area.get());
    // The pointer borrows the object still owned by area. The disorder list hung on it is then
    // carried into the single attack, which is asked for next.
    attack->disorders = new CDisorderLink;
    attack->disorders->ref.value = 2;
    std::unique_ptr<CMagicData> single(attack->CreateByKind(2));
    auto& s = dynamic_cast<CSingleAttackMagicData&>(*single);
    ASSERT_TRUE(s.disorders);
    EXPECT_EQ(s.disorders->ref.value, 2);
    std::unique_ptr<CMagicData> toHeal(attack->CreateByKind(3));
    // From attack to heal the disorders are dropped, although both classes have such a list: what
    // travels is the attack part or the heal part, and these are distinct.
    EXPECT_EQ(static_cast<CAreaHealMagicData&>(*toHeal).disorders, nullptr);

    for (int32_t bad : {6, -1}) EXPECT_EQ(base.CreateByKind(bad), nullptr) << bad;
}

// ---- Byte-exact item list ---------------------------------------------------------------

// Every item kind once, in kind order, each with its lists, as the stored-form table gives.
Bytes EveryItemKindBytes() {
    // ItemBase takes the kind, the presence word, the id and the name. Presence is 1 for the first
    // seven items and 0 for the charm, which ends the list. Ids run one ahead of the kinds.
    ByteBuilder b;
    b.Raw(ItemBase(0, 1, 1, "plain").Bytes());
    b.Raw(ItemBase(1, 1, 2, "weapon").Bytes());
    b.U32(1).U32(1).U32(0).I32(3);  // one place; places: place 3
    // The weapon's numbers in stored order: attack 11, magic attack 12, AP capacity 13, hit rate
    // 94, critical rate 15, ranged 1, then minimum and maximum range 2 and 9. Nearly all differ,
    // so swapped fields are noticed.
    b.I32(11).I32(12).I32(13).I32(94).I32(15).I32(1).I32(2).I32(9);
    b.I32(2);  // ammunition class
    // Two effects: list present, then for each a presence word, type, float value and reference.
    // The first is type 4 with 1.5 and reference 1, the second type 6 with 25.0 and reference 9.
    b.U32(1).U32(1).I32(4).F32(1.5f).I32(1).U32(0).I32(6).F32(25.0f).I32(9);
    b.Raw(ItemBase(2, 1, 3, "armour").Bytes());
    // The same equipment part as in the weapon, with the one-place word at 0, followed by a list
    // holding place 3.
    b.U32(0).U32(1).U32(0).I32(3);
    b.I32(21).I32(22).I32(23);
    b.U32(1).U32(0).I32(5).F32(30.0f).I32(1);
    b.Raw(ItemBase(3, 1, 4, "ammo").Bytes());
    b.I32(31).I32(32).I32(0);
    b.U32(1).U32(0).I32(1).F32(50.0f).I32(1);
    b.Raw(ItemBase(4, 1, 5, "medicine").Bytes());
    // Life amount, magic amount, percent, revive, consumed and effect pattern, then two colours.
    // Consumed is 0 here, unlike its default of 1, so a value that was not stored would be
    // noticed.
    b.I32(41).I32(42).I32(1).I32(1).I32(0).I32(3).U32(0x112233).U32(0x445566);
    // One disorder with a negative chance, -60, which must survive as a signed number.
    b.U32(1).U32(0).I32(1).I32(-60);
    b.Raw(ItemBase(5, 1, 6, "magic book").Bytes());
    b.I32(2).I32(1);
    b.Raw(ItemBase(6, 1, 7, "skill book").Bytes());
    b.I32(1).I32(2).I32(1).I32(1);
    b.Raw(ItemBase(7, 0, 8, "charm").Bytes());
    b.I32(2).I32(3).I32(77).I32(0);
    return b.Bytes();
}

template <class T>
T* Effect(int32_t type, float value, int32_t ref) {
    // Fits any effect class with type, value and reference, which spares a copy for weapon, armour
    // and ammunition. The value goes in as a float because the stored word holds float bits.
    auto* e = new T;
    e->type.value = type;
    e->value.SetFloat(value);
    e->reference.value = ref;
    return e;
}

// The same list built in code.
CItemData* EveryItemKindRecords() {
    // Builds the records for the bytes of EveryItemKindBytes, so both must be changed together.
    // Fields not set here rest on constructor defaults, such as the armour's one-place word, which
    // the bytes give as 0.
    auto* plain = new CItemData;
    FillItemBase(*plain, 1, "plain");

    // Serves merely as a constructor argument. FillItemBase then writes the base fields into each
    // new item, so nothing depends on what this object holds.
    CItemData base;
    auto* weapon = new CWeaponData(base);
    FillItemBase(*weapon, 2, "weapon");
    weapon->onePlace = 1;
    weapon->places = new CItemEquipPlaceList;
    weapon->places->ref.value = 3;
    weapon->attack.value = 11;
    weapon->magicAttack.value = 12;
    weapon->apCapacity.value = 13;
    weapon->hitRate.value = 94;
    weapon->criticalRate.value = 15;
    weapon->ranged.value = 1;
    weapon->minRange.value = 2;
    weapon->maxRange.value = 9;
    weapon->ammoClass.value = 2;
    weapon->effects = Effect<CWeaponEffect>(4, 1.5f, 1);
    weapon->effects->next = Effect<CWeaponEffect>(6, 25.0f, 9);

    auto* armour = new CArmorData(base);
    FillItemBase(*armour, 3, "armour");
    armour->places = new CItemEquipPlaceList;
    armour->places->ref.value = 3;
    armour->defense.value = 21;
    armour->magicDefense.value = 22;
    armour->apCapacity.value = 23;
    armour->effects = Effect<CArmorEffect>(5, 30.0f, 1);

    auto* ammo = new CAmmoData(base);
    FillItemBase(*ammo, 4, "ammo");
    ammo->attack.value = 31;
    ammo->range.value = 32;
    ammo->consumed.value = 0;
    ammo->effects = Effect<CAmmoEffect>(1, 50.0f, 1);

    auto* medicine = new CMedicineData(base);
    FillItemBase(*medicine, 5, "medicine");
    medicine->lifeAmount.value = 41;
    medicine->magicAmount.value = 42;
    medicine->percent.value = 1;
    medicine->revive.value = 1;
    medicine->consumed.value = 0;
    medicine->effectPattern.value = 3;
    medicine->effectColor1 = 0x112233;
    medicine->effectColor2 = 0x445566;
    medicine->disorders = new CDisorderLink;
    medicine->disorders->ref.value = 1;
    medicine->disorders->chance.value = -60;

    auto* magicBook = new CMagicBookData(base);
    FillItemBase(*magicBook, 6, "magic book");
    magicBook->magic.value = 2;
    magicBook->consumed.value = 1;

    auto* skillBook = new CSkillBookData(base);
    FillItemBase(*skillBook, 7, "skill book");
    skillBook->skill.value = 1;
    skillBook->skillLevel.value = 2;
    skillBook->skipLower.value = 1;
    skillBook->consumed.value = 1;

    auto* charm = new CCharmData(base);
    FillItemBase(*charm, 8, "charm");
    charm->magic.value = 2;
    charm->magicLevel.value = 3;
    charm->power.value = 77;
    charm->consumed.value = 0;

    // Eight records of different classes are joined through their common base. The loop stops one
    // short so that the charm keeps no successor. The returned head is what the caller owns, and
    // the rest hang from it.
    CRecord* list[] = {plain, weapon, armour, ammo, medicine, magicBook, skillBook, charm};
    for (int i = 0; i + 1 < 8; ++i) list[i]->next = list[i + 1];
    return plain;
}

// Loads a kinded list the way the root does: the first record from the factory.
template <class Reader>
Loaded<CRecord> LoadKinded(const Bytes& bytes, Reader read) {
    // For lists whose records differ in class. The reader takes the first kind word and makes the
    // matching object, and LoadList then fills it and loads what follows.
    Loaded<CRecord> out;
    CDataFile file;
    file.OpenMemory(bytes);
    CRecord* first = read(file);
    // Ownership is taken before the list is loaded, so a load that fails halfway still has its
    // records freed with the result.
    out.record.reset(first);
    // A null first record means that the kind word was missing or unknown. The && then keeps
    // LoadList from being called with it.
    out.ok = first && CRecord::LoadList(first, file);
    out.consumed = file.GetPosition();
    return out;
}

TEST_F(ItemMagicTest, EveryItemKindLoadsAndSavesByteExact) {
    const Bytes bytes = EveryItemKindBytes();
    std::unique_ptr<CItemData> built(EveryItemKindRecords());
    // The built records are saved first, so the write side is proven against handwritten bytes
    // independently of the load below.
    EXPECT_EQ(SaveChain(built.get()), bytes);

    auto loaded = LoadKinded(bytes, ReadItemRecord);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.consumed, bytes.size());
    ASSERT_EQ(CRecord::Count(loaded.record.get()), 8);
    CRecord* r = loaded.record.get();
    // The list was written in kind order, so position, kind and id move together: the record at
    // index 3 has kind 3 and id 4. The base fields checked inside are the same for all eight.
    for (int kind = 0; kind < 8; ++kind, r = r->next) {
        auto* item = static_cast<CItemData*>(r);
        EXPECT_EQ(item->kind.value, kind);
        EXPECT_EQ(item->id, kind + 1);
        EXPECT_EQ(item->pictureX, 3u);
        EXPECT_EQ(item->pictureY, 4u);
        EXPECT_EQ(item->pictureSize, 2u);
        EXPECT_EQ(item->size.value, 5);
        EXPECT_EQ(Text(item->description), "desc");
        EXPECT_EQ(item->prerequisites->ref.value, 1);
    }
    // GetAt counts from 0, so index 1 is the weapon. The dynamic_cast gives null if the factory
    // had picked another class, and the ASSERT stops before it is used.
    auto* weapon = dynamic_cast<CWeaponData*>(CRecord::GetAt(loaded.record.get(), 1));
    ASSERT_TRUE(weapon);
    EXPECT_EQ(weapon->onePlace, 1u);
    EXPECT_EQ(weapon->places->ref.value, 3);
    EXPECT_EQ(weapon->magicAttack.value, 12);
    EXPECT_EQ(weapon->hitRate.value, 94);
    EXPECT_EQ(weapon->maxRange.value, 9);
    EXPECT_EQ(weapon->ammoClass.value, 2);
    ASSERT_EQ(CRecord::Count(weapon->effects), 2);
    // The link is typed as the record base, so it is cast back to reach the effect's fields.
    EXPECT_EQ(static_cast<CItemEffect*>(weapon->effects->next)->type.value, 6);
    EXPECT_EQ(static_cast<CItemEffect*>(weapon->effects->next)->value.AsFloat(), 25.0f);
    auto* medicine = dynamic_cast<CMedicineData*>(CRecord::GetAt(loaded.record.get(), 4));
    ASSERT_TRUE(medicine);
    EXPECT_EQ(medicine->effectPattern.value, 3);
    EXPECT_EQ(medicine->effectColor2, 0x445566u);
    EXPECT_EQ(medicine->disorders->chance.value, -60);
    auto* skillBook = dynamic_cast<CSkillBookData*>(CRecord::GetAt(loaded.record.get(), 6));
    ASSERT_TRUE(skillBook);
    EXPECT_EQ(skillBook->skillLevel.value, 2);
    EXPECT_EQ(skillBook->skipLower.value, 1);
    auto* charm = dynamic_cast<CCharmData*>(CRecord::GetAt(loaded.record.get(), 7));
    ASSERT_TRUE(charm);
    EXPECT_EQ(charm->power.value, 77);
    EXPECT_EQ(charm->consumed.value, 0);

    EXPECT_EQ(SaveChain(loaded.record.get()), bytes);
    // A clone of every record saves the same (ids aside, which a named copy drops).
    std::unique_ptr<CRecord> copy(CloneEach(built.get()));
    // Ids are given again from 1 in list order, just as in the original, which leaves the other
    // fields and lists as the sole possible differences.
    int id = 1;
    for (CRecord* c = copy.get(); c; c = c->next) static_cast<CItemData*>(c)->id = id++;
    EXPECT_EQ(SaveChain(copy.get()), bytes);
}

TEST_F(ItemMagicTest, WeaponThenMedicineStoresTwoKindWords) {
    CItemData base;
    // Both items keep their defaults, so the expected bytes below also pin down what a new weapon
    // and a new medicine store.
    std::unique_ptr<CWeaponData> weapon(new CWeaponData(base));
    weapon->id = 1;
    weapon->next = new CMedicineData(base);
    static_cast<CMedicineData*>(weapon->next)->id = 2;
    ByteBuilder b;
    // The kind word comes before the presence word and the rest of the record, because a reader
    // must know the class before it can make the object to load into.
    b.I32(1).Named(1, 1, "").U32(0).U32(0).U32(0).I32(0).I32(0).I32(1).Str(".wav").Str("");
    b.U32(0).U32(0);  // no classes, no prerequisites
    b.U32(0).U32(0);  // all places at once; no places
    // The default weapon: hit rate 100 and critical rate 5, all else 0, closed by the word for an
    // empty effect list.
    b.I32(0).I32(0).I32(0).I32(100).I32(5).I32(0).I32(0).I32(0).I32(0).U32(0);
    b.I32(4).Named(0, 2, "").U32(0).U32(0).U32(0).I32(0).I32(0).I32(1).Str(".wav").Str("");
    b.U32(0).U32(0);
    // The default medicine: four zeros, consumed 1, effect pattern 0, both colours white and no
    // disorders.
    b.I32(0).I32(0).I32(0).I32(0).I32(1).I32(0).U32(0xFFFFFF).U32(0xFFFFFF).U32(0);
    EXPECT_EQ(SaveChain(weapon.get()), b.Bytes());
    auto loaded = LoadKinded(b.Bytes(), ReadItemRecord);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.consumed, b.Size());
    EXPECT_EQ(TypeOf(*loaded.record), typeid(CWeaponData));
    EXPECT_EQ(TypeOf(*loaded.record->next), typeid(CMedicineData));
}

TEST_F(ItemMagicTest, ItemCountStoresQuantityAndReservedWord) {
    // Each entry is presence, item id, quantity and the reserved word. That last word holds the
    // float 12.5 in the first entry and plain zero in the second, so it must be kept as raw bits.
    const Bytes bytes =
        ByteBuilder().U32(1).I32(5).I32(3).F32(12.5f).U32(0).I32(6).I32(1).U32(0).Bytes();
    auto loaded = LoadChain<CItemCount>(bytes);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.consumed, bytes.size());
    EXPECT_EQ(loaded.record->ref.value, 5);
    EXPECT_EQ(loaded.record->quantity.value, 3);
    EXPECT_EQ(loaded.record->reserved.AsFloat(), 12.5f);
    auto* second = static_cast<CItemCount*>(loaded.record->next);
    EXPECT_EQ(second->ref.value, 6);
    EXPECT_EQ(second->reserved.bits, 0u);
    EXPECT_EQ(SaveChain(loaded.record.get()), bytes);
    std::unique_ptr<CRecord> copy(loaded.record->Clone());  // the tail comes along
    EXPECT_EQ(SaveChain(copy.get()), bytes);
}

// ---- Byte-exact magic list --------------------------------------------------------------

Bytes EveryMagicKindBytes() {
    // MagicBase takes kind, presence, id and name in the same order as ItemBase. The summon comes
    // last with presence 0, so nothing follows it that the older layout could nest.
    ByteBuilder b;
    b.Raw(MagicBase(0, 1, 1, "plain").Bytes());
    b.Raw(MagicBase(1, 1, 2, "area attack").Bytes());
    b.U32(1).U32(0).I32(1).I32(40);  // disorders
    // The area part: power rate 110, range 2 to 12, range factor 5, spread angle 90, target 1,
    // effect pattern 2 and two colours.
    b.I32(110).I32(2).I32(12).I32(5).I32(90).I32(1).I32(2).U32(0x010203).U32(0x040506);
    b.Raw(MagicBase(2, 1, 3, "single attack").Bytes());
    // An attack or heal without disorders still stores the list word, as 0, before its area or
    // single part.
    b.U32(0);
    // The single part starts with the same four numbers as the area part, but then has a special
    // word and a float rate where the area part has angle and target.
    b.I32(120).I32(3).I32(13).I32(6).I32(1).F32(33.0f).I32(1).U32(0x070809).U32(0x0A0B0C);
    b.Raw(MagicBase(3, 1, 4, "area heal").Bytes());
    b.U32(1).U32(0).I32(1).I32(-100);
    b.I32(130).I32(0).I32(14).I32(7).I32(180).I32(0).I32(3).U32(0x0D0E0F).U32(0x101112);
    b.Raw(MagicBase(4, 1, 5, "single heal").Bytes());
    b.U32(0);
    b.I32(140).I32(0).I32(15).I32(8).I32(3).F32(0.5f).I32(0).U32(0x131415).U32(0x161718);
    b.Raw(MagicBase(5, 0, 6, "summon").Bytes());
    b.I32(2).I32(150).I32(45).I32(2).U32(0x191A1B).U32(0x1C1D1E);
    return b.Bytes();
}

CMagicData* EveryMagicKindRecords() {
    // As with the items, this object is a mere constructor argument, and the records built here
    // must match EveryMagicKindBytes value by value.
    CMagicData base;
    auto* plain = new CMagicData;
    FillMagicBase(*plain, 1, "plain");

    auto* areaAttack = new CAreaAttackMagicData(base);
    FillMagicBase(*areaAttack, 2, "area attack");
    areaAttack->disorders = new CDisorderLink;
    areaAttack->disorders->ref.value = 1;
    areaAttack->disorders->chance.value = 40;
    areaAttack->area.powerRate.value = 110;
    areaAttack->area.minRange.value = 2;
    areaAttack->area.maxRange.value = 12;
    areaAttack->area.rangeFactor.value = 5;
    areaAttack->area.spreadAngle.value = 90;
    areaAttack->area.target.value = 1;
    areaAttack->area.effectPattern.value = 2;
    areaAttack->area.effectColor1 = 0x010203;
    areaAttack->area.effectColor2 = 0x040506;

    auto* singleAttack = new CSingleAttackMagicData(base);
    FillMagicBase(*singleAttack, 3, "single attack");
    CSingleMagicPart& sa = singleAttack->single;
    sa.powerRate.value = 120;
    sa.minRange.value = 3;
    sa.maxRange.value = 13;
    sa.rangeFactor.value = 6;
    sa.special.value = 1;
    sa.specialRate.SetFloat(33.0f);
    sa.effectPattern.value = 1;
    sa.effectColor1 = 0x070809;
    sa.effectColor2 = 0x0A0B0C;

    auto* areaHeal = new CAreaHealMagicData(base);
    FillMagicBase(*areaHeal, 4, "area heal");
    areaHeal->disorders = new CDisorderLink;
    areaHeal->disorders->ref.value = 1;
    areaHeal->disorders->chance.value = -100;
    // The minimum range and the target are not set, since the bytes expect 0 for both and the
    // constructor supplies it. A changed heal default would show up as a byte difference here.
    CAreaMagicPart& ah = areaHeal->area;
    ah.powerRate.value = 130;
    ah.maxRange.value = 14;
    ah.rangeFactor.value = 7;
    ah.spreadAngle.value = 180;
    ah.effectPattern.value = 3;
    ah.effectColor1 = 0x0D0E0F;
    ah.effectColor2 = 0x101112;

    auto* singleHeal = new CSingleHealMagicData(base);
    FillMagicBase(*singleHeal, 5, "single heal");
    // Minimum range and effect pattern are likewise left to the constructor, matching the two
    // zeros in the stored single heal.
    CSingleMagicPart& sh = singleHeal->single;
    sh.powerRate.value = 140;
    sh.maxRange.value = 15;
    sh.rangeFactor.value = 8;
    sh.special.value = 3;
    sh.specialRate.SetFloat(0.5f);
    sh.effectColor1 = 0x131415;
    sh.effectColor2 = 0x161718;

    auto* summon = new CSummonMagicData(base);
    FillMagicBase(*summon, 6, "summon");
    summon->character.value = 2;
    summon->levelFactor.value = 150;
    summon->lifetime.value = 45;
    summon->effectPattern.value = 2;
    summon->effectColor1 = 0x191A1B;
    summon->effectColor2 = 0x1C1D1E;

    // Links the six records in kind order. The summon stays last, as its presence word 0 in the
    // bytes requires.
    CRecord* list[] = {plain, areaAttack, singleAttack, areaHeal, singleHeal, summon};
    for (int i = 0; i + 1 < 6; ++i) list[i]->next = list[i + 1];
    return plain;
}

TEST_F(ItemMagicTest, EveryMagicKindLoadsAndSavesByteExact) {
    // How a summon is read depends on this global, so it is set before the list is loaded and does
    // not rest on what an earlier test left in it.
    g_dataVersion = kScenarioVersion;
    const Bytes bytes = EveryMagicKindBytes();
    std::unique_ptr<CMagicData> built(EveryMagicKindRecords());
    EXPECT_EQ(SaveChain(built.get()), bytes);

    auto loaded = LoadKinded(bytes, ReadMagicRecord);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.consumed, bytes.size());
    ASSERT_EQ(CRecord::Count(loaded.record.get()), 6);
    CRecord* r = loaded.record.get();
    // Kind equals position here, and the base fields were filled alike for all six, so one loop
    // can check them. The screen effect of -1 shows that a negative word is kept.
    for (int kind = 0; kind < 6; ++kind, r = r->next) {
        auto* magic = static_cast<CMagicData*>(r);
        EXPECT_EQ(magic->kind.value, kind);
        EXPECT_EQ(magic->lifeCost.value, 4);
        EXPECT_EQ(magic->requiredLevel.value, 8);
        EXPECT_EQ(Text(magic->castSound), "cast.wav");
        EXPECT_EQ(magic->screenEffect.value, -1);
        EXPECT_EQ(magic->trailBlend.value, 2);
        EXPECT_EQ(Text(magic->description), "about");
    }
    // Position 1 is simply the successor of the head; later positions are fetched with GetAt.
    auto* areaAttack = dynamic_cast<CAreaAttackMagicData*>(loaded.record->next);
    ASSERT_TRUE(areaAttack);
    EXPECT_EQ(areaAttack->disorders->chance.value, 40);
    EXPECT_EQ(areaAttack->area.spreadAngle.value, 90);
    EXPECT_EQ(areaAttack->area.effectColor2, 0x040506u);
    auto* singleAttack =
        dynamic_cast<CSingleAttackMagicData*>(CRecord::GetAt(loaded.record.get(), 2));
    ASSERT_TRUE(singleAttack);
    EXPECT_EQ(singleAttack->single.specialRate.AsFloat(), 33.0f);
    EXPECT_EQ(singleAttack->single.effectPattern.value, 1);
    auto* singleHeal = dynamic_cast<CSingleHealMagicData*>(CRecord::GetAt(loaded.record.get(), 4));
    ASSERT_TRUE(singleHeal);
    EXPECT_EQ(singleHeal->single.special.value, 3);  // kept as stored
    auto* summon = dynamic_cast<CSummonMagicData*>(CRecord::GetAt(loaded.record.get(), 5));
    ASSERT_TRUE(summon);
    EXPECT_EQ(summon->character.value, 2);
    EXPECT_EQ(summon->lifetime.value, 45);
    EXPECT_EQ(SaveChain(loaded.record.get()), bytes);
}

TEST_F(ItemMagicTest, MagicLevelStoresLearnLevelAndOrdersByIt) {
    const Bytes bytes = ByteBuilder().U32(1).I32(3).I32(20).U32(0).I32(4).I32(5).Bytes();
    auto loaded = LoadChain<CMagicLevel>(bytes);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.consumed, bytes.size());
    EXPECT_EQ(loaded.record->ref.value, 3);
    EXPECT_EQ(loaded.record->learnLevel.value, 20);
    EXPECT_EQ(SaveChain(loaded.record.get()), bytes);
    const auto* second = static_cast<CMagicLevel*>(loaded.record->next);
    // Learn level 20 against 5 gives 1, and the other way round -1, so lower learn levels come
    // first.
    EXPECT_EQ(loaded.record->Compare(second), 1);
    EXPECT_EQ(second->Compare(loaded.record.get()), -1);
    CMagicLevel same;
    same.learnLevel.value = 5;
    // For equal learn levels the answer is -1, not 0, so code that uses Compare cannot rely on 0
    // to recognise a tie.
    EXPECT_EQ(second->Compare(&same), -1);
}

// ---- The old summon layout ----------------------------------------------------------------

// A version-202 list: a summon that is followed by the rest of its list nests that rest after
// its base part, then its own fields, then the rest again.
void SaveOldLayout(CMagicData* magic, CDataFile& file) {
    // Writes the old form by recursion. For summon 1, summon 2, attack 3, the nested call writes
    // summon 2 with its own nested attack and then the attack again, and the loop goes on to write
    // all of that a second time. The attack ends up stored four times.
    for (; magic; magic = static_cast<CMagicData*>(magic->next)) {
        // Kind word and base part come first for any magic; the base part holds the presence word,
        // which tells the reader whether a rest follows.
        ASSERT_TRUE(magic->kind.Save(file) && magic->SaveBasePart(file));
        // A summon at the end of its list has no rest to nest, so it is stored just as in the
        // newer form.
        if (magic->kind.value == CMagicData::kSummon && magic->next)
            SaveOldLayout(static_cast<CMagicData*>(magic->next), file);
        ASSERT_TRUE(magic->SaveOwnPart(file));
    }
}

CMagicData* Summon(int32_t id) {
    // The character id equals the record id, so two summons differ in their own fields as well as
    // in their base parts.
    auto* summon = new CSummonMagicData(CMagicData{});
    summon->id = id;
    summon->character.value = id;
    return summon;
}

CMagicData* Attack(int32_t id) {
    // A single attack with default values serves as the ordinary record that follows the summons.
    auto* attack = new CSingleAttackMagicData(CMagicData{});
    attack->id = id;
    return attack;
}

TEST_F(ItemMagicTest, OldLayoutSummonsReadTheirNestedCopiesAndKeepOneList) {
    std::unique_ptr<CMagicData> summonAttack(Summon(1));
    summonAttack->next = Attack(2);
    std::unique_ptr<CMagicData> twoSummons(Summon(1));
    twoSummons->next = Summon(2);
    twoSummons->next->next = Attack(3);

    // 202 [summon, attack]: the attack record twice, around the summon's own fields.
    const Bytes oldBytes =
        WrittenBytes(project_, [&](CDataFile& f) { SaveOldLayout(summonAttack.get(), f); });
    // The attack is last both in the nested copy and in the outer list, so its presence word is 0
    // in both places and the same bytes can be used twice.
    const Bytes attackAlone = SaveChain(summonAttack->next);
    Bytes expected;
    {
        CMagicData* s = summonAttack.get();
        const Bytes summonAll = SaveChain(s);  // 203 form: summon, then the attack once
        const size_t ownPart = 24;             // character id, three values, two colours
        // The base part contains texts of varying length, so its size is found by taking the known
        // parts away from the whole.
        const size_t basePart = summonAll.size() - attackAlone.size() - ownPart;
        // Pieced together as base part, nested attack, own part, attack again, without using
        // SaveOldLayout, so that the helper itself is checked before other cases rely on it.
        expected.assign(summonAll.begin(), summonAll.begin() + basePart);
        expected.insert(expected.end(), attackAlone.begin(), attackAlone.end());
        expected.insert(expected.end(), summonAll.begin() + basePart,
                        summonAll.begin() + basePart + ownPart);
        expected.insert(expected.end(), attackAlone.begin(), attackAlone.end());
    }
    EXPECT_EQ(oldBytes, expected);

    struct Row {
        CMagicData* list;
        uint32_t version;
        int records;
    };
    // Version 200 is tried as well as 202, since both use the nested form. The two-summon list
    // must come back as 3 records although its bytes hold seven: the nested copies are read past
    // and not kept.
    for (const Row& row : {Row{summonAttack.get(), 202, 2}, Row{twoSummons.get(), 202, 3},
                           Row{twoSummons.get(), 200, 3}}) {
        SCOPED_TRACE(row.records);
        const Bytes bytes =
            WrittenBytes(project_, [&](CDataFile& f) { SaveOldLayout(row.list, f); });
        // Must be set before the load, because the reader takes the layout from this global and
        // the bytes themselves do not say which one they use.
        g_dataVersion = row.version;
        auto loaded = LoadKinded(bytes, ReadMagicRecord);
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.consumed, bytes.size());
        ASSERT_EQ(CRecord::Count(loaded.record.get()), row.records);
        // Walks the loaded and the original list side by side. Their lengths were asserted equal
        // just before, so b does not run out while a still has a record.
        for (CRecord *a = loaded.record.get(), *b = row.list; a; a = a->next, b = b->next) {
            EXPECT_EQ(typeid(*a), typeid(*b));
            EXPECT_EQ(static_cast<CMagicData*>(a)->id, static_cast<CMagicData*>(b)->id);
        }
    }

    // The same list in 203 stores the attack once, and the old reading of it fails.
    g_dataVersion = 203;
    const Bytes newBytes = SaveChain(summonAttack.get());
    auto current = LoadKinded(newBytes, ReadMagicRecord);
    ASSERT_TRUE(current.ok);
    EXPECT_EQ(current.consumed, newBytes.size());
    EXPECT_EQ(CRecord::Count(current.record.get()), 2);
    // Read the old way, the bytes after the summon's base part are taken for a nested list. The
    // character id, here 1, then stands where a kind word is expected, and the reading is out of
    // step from there on.
    g_dataVersion = 202;
    EXPECT_FALSE(LoadKinded(newBytes, ReadMagicRecord).ok);
}

TEST_F(ItemMagicTest, OldLayoutNestingHasADepthLimit) {
    // k summons before an attack nest k deep and hold 2^k copies of the attack.
    auto build = [](int summons) {
        // Built from the end: the attack gets the highest id, and each summon is put in front, so
        // ids run from 1 upwards in list order.
        CMagicData* head = Attack(summons + 1);
        for (int i = summons; i >= 1; --i) {
            CMagicData* s = Summon(i);
            s->next = head;
            head = s;
        }
        return std::unique_ptr<CMagicData>(head);
    };
    // Set for both loads below, since nesting exists in the older layouts alone.
    g_dataVersion = 202;
    {
        // Ten summons store the attack 2^10 = 1024 times, yet the loaded list holds 10 + 1 = 11
        // records. This depth has to stay within the limit.
        auto list = build(10);
        const Bytes bytes =
            WrittenBytes(project_, [&](CDataFile& f) { SaveOldLayout(list.get(), f); });
        auto loaded = LoadKinded(bytes, ReadMagicRecord);
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(CRecord::Count(loaded.record.get()), 11);
    }
    // Deeper than the limit: a hand-made damaged file of nested summon heads only (a genuine
    // one would hold 2^33 copies), refused without following it down.
    ByteBuilder deep;
    // Each head has kind 5 and presence 1, so after its base part the reader expects a nested list
    // and goes one level deeper. No own part is ever written, and the loop makes two more heads
    // than the limit constant.
    for (int i = 0; i < CSummonMagicData::kMaxOldLayoutDepth + 2; ++i)
        deep.Raw(ByteBuilder()
                     .I32(5)
                     .Named(1, i + 1, "")
                     .I32(0)
                     .I32(0)
                     .I32(1)
                     .I32(0)
                     .Str(".wav")
                     .Str(".wav")
                     .I32(0)
                     .I32(0)
                     .Str("")
                     .U32(0)
                     .Bytes());
    EXPECT_FALSE(LoadKinded(deep.Bytes(), ReadMagicRecord).ok);
}

// ---- Damaged kind words -----------------------------------------------------------------

TEST_F(ItemMagicTest, KindWordsOutsideTheTableFailTheLoad) {
    // The newer layout is chosen so that the magic rows are judged by their kind words and not by
    // nested copies.
    g_dataVersion = 203;
    // A complete plain record whose presence word is 1. The reader must therefore look for another
    // kind word directly behind it, which is the word the rows vary or leave out.
    const Bytes plainItem = ItemBase(0, 1, 1, "a").Bytes();
    const Bytes plainMagic = MagicBase(0, 1, 1, "a").Bytes();
    struct Row {
        const char* what;
        bool magic;
        Bytes bytes;
    };
    // Appends a kind word to a copy of the head, leaving the head itself free for other rows.
    auto withKind = [](const Bytes& head, int32_t kind) {
        Bytes b = head;
        ByteBuilder k;
        k.I32(kind);
        // Bytes() returns a reference to the builder's own vector, so both iterators belong to the
        // same container.
        b.insert(b.end(), k.Bytes().begin(), k.Bytes().end());
        return b;
    };
    // A bad kind is placed first, where the reader function meets it, and second, where the list
    // load does. In the two unread rows the data ends exactly where the announced record's kind
    // word should be.
    const Row rows[] = {
        {"item 8 first", false, ByteBuilder().I32(8).Bytes()},
        {"item -1 first", false, ByteBuilder().I32(-1).Bytes()},
        {"item 8 second", false, withKind(plainItem, 8)},
        {"item -1 second", false, withKind(plainItem, -1)},
        {"item kind unread", false, plainItem},
        {"magic 6 first", true, ByteBuilder().I32(6).Bytes()},
        {"magic -1 first", true, ByteBuilder().I32(-1).Bytes()},
        {"magic 6 second", true, withKind(plainMagic, 6)},
        {"magic -1 second", true, withKind(plainMagic, -1)},
        {"magic kind unread", true, plainMagic},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both branches give the same Loaded type, whichever reader is passed, so the choice can
        // be made in one expression.
        auto loaded = row.magic ? LoadKinded(row.bytes, ReadMagicRecord)
                                : LoadKinded(row.bytes, ReadItemRecord);
        EXPECT_FALSE(loaded.ok);
    }
}

}  // namespace
}  // namespace kestu::test
