// A small scenario root built in code: every header field distinct, every list present, one or
// more references of every kind (some of them missing on purpose).
#pragma once

#include <memory>
#include <string>

#include "scenario/AttributeData.h"
#include "scenario/CharaData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/MapKindData.h"
#include "scenario/ScenarioData.h"
#include "scenario/SkillData.h"

namespace kestu::test {

// The pointer comes back with its own static type, so a `new` can be named in place and the fields
// of a derived record can still be set on the result. `next` is not touched here.
template <class T>
T* Named(int32_t id, const char* name, T* record) {
    record->id = id;
    record->name.Assign(name);
    return record;
}

// The id is stored as it is and not looked up, so a node may name a record that is built later or
// one that does not exist.
template <class T>
T* RefTo(int32_t id) {
    auto* node = new T;
    node->ref.value = id;
    return node;
}

// Links the records through `next` in the order given. The `next` of the last one is not written,
// so it must already be null, and the caller still has to hang the first record on the root. An
// empty list does nothing.
inline void Chain(std::initializer_list<CRecord*> records) {
    CRecord* last = nullptr;
    for (CRecord* r : records) {
        if (last) last->next = r;
        last = r;
    }
}

// The value follows from the type, 4 giving 4.5 and 6 giving 6.5. The half is exact in a float, so
// a reader can compare with ==.
template <class T>
T* ItemEffectOf(int32_t type, int32_t ref) {
    auto* e = new T;
    e->type.value = type;
    e->value.SetFloat(float(type) + 0.5f);
    e->reference.value = ref;
    return e;
}

inline void FillHeader(CScenarioData& root) {
    root.scenarioKey.Assign("small key");
    const char* texts[] = {"source",  "title",  "credit 1", "credit 2", "start",
                           "titleFn", "overFn", "extra",    "extraFn"};
    // Paired with `texts` by index, so texts[4], "start", goes to startMap. A new field needs its
    // text at the same position.
    CString* fields[] = {&root.sourceName,
                         &root.title,
                         &root.creditLine1,
                         &root.creditLine2,
                         &root.startMap,
                         &root.titleFunction,
                         &root.gameOverFunction,
                         &root.extraCommandLabel,
                         &root.extraCommandFunction};
    // The 9 is the length of both tables and has to change with them: too small leaves fields
    // unset, too large reads past the end.
    for (int i = 0; i < 9; ++i) fields[i]->Assign(texts[i]);
    root.saveSlotCount.value = 12;
    for (int t = 0; t < kTermCount; ++t)
        root.terms[t].Assign(("term " + std::to_string(t)).c_str());
    root.titleMusic.Assign("opening.mid");
    root.gameOverMusic.Assign("ending.mid");
    for (int s = 0; s < kSystemSoundCount; ++s)
        root.systemSounds[s].Assign(("sound" + std::to_string(s) + ".wav").c_str());
    root.fontName.Assign("font face");
    // Puts c + 1 into each of the three low bytes: 0x010101 for the first colour, 0x020202 for the
    // second. Starting from 1 keeps the first colour from being zero.
    for (int c = 0; c < kSystemColorCount; ++c) root.systemColors[c] = 0x010101u * (c + 1);
    // 0.25, 1.25 and so on, which a float holds exactly.
    for (int r = 0; r < CScenarioData::kRegenCount; ++r) root.regenRates[r].SetFloat(r + 0.25f);
    for (int s = 0; s < CScenarioData::kSettingCount; ++s) root.settings[s].value = 100 + s;
}

// Ids are unique only within one list, and references between lists are plain ids, so the sections
// can be built in any order. The records are made with `new` and are reached from the returned
// root through its list heads.
inline std::unique_ptr<CScenarioData> BuildSmallRoot() {
    auto root = std::make_unique<CScenarioData>();
    FillHeader(*root);

    auto* fire = Named(1, "fire", new CAttributeData);
    // Points at water, which is made two lines below.
    fire->relations = RefTo<CAttributeRelation>(2);
    fire->relations->percent.value = 150;
    // Water has no variable of its own: from here on it is reached only through fire's `next`.
    Chain({fire, Named(2, "water", new CAttributeData)});
    root->attributeList = fire;

    auto* poison = Named(1, "poison", new CDisorderData);
    poison->attributes = RefTo<CAttributeRefList>(1);
    poison->conditions = new CDisorderParam;
    poison->conditions->type.value = CDisorderParam::kAttribute;
    poison->conditions->reference.value = 2;
    root->disorderList = poison;

    // The derived records below are each constructed from this one unnamed record and get their id
    // and name afterwards from Named.
    const CMagicData plainMagic;
    auto* bolt = Named(1, "bolt", new CSingleAttackMagicData(plainMagic));
    bolt->attribute.value = 1;
    bolt->prerequisites = RefTo<CSkillRefNode>(1);
    bolt->disorders = RefTo<CDisorderLink>(1);
    auto* call = Named(3, "call", new CSummonMagicData(plainMagic));
    // Character 2 is the slime, added to the root further down.
    call->character.value = 2;
    auto* mend = Named(2, "mend", new CAreaHealMagicData(plainMagic));
    mend->disorders = RefTo<CDisorderLink>(1);
    mend->disorders->chance.value = -100;
    // The order in this call decides the list order, 1, 2, 3, although the summon was made before
    // mend.
    Chain({bolt, mend, call});  // the summon last: older files read it the same
    root->magicList = bolt;

    auto* blade = Named(1, "blade", new CItemClassData);
    auto* cursed = Named(2, "cursed", new CItemClassData);
    cursed->noSale.value = 1;
    Chain({blade, cursed});
    root->itemClassList = blade;

    auto* hand = Named(1, "hand", new CEquipPlaceData);
    Chain({hand, Named(2, "head", new CEquipPlaceData)});
    root->equipPlaceList = hand;

    const CItemData plainItem;
    auto* sword = Named(1, "sword", new CWeaponData(plainItem));
    sword->classes = RefTo<CItemClassList>(1);
    sword->classes->next = RefTo<CItemClassList>(2);
    sword->places = RefTo<CItemEquipPlaceList>(1);
    sword->ammoClass.value = 1;
    sword->effects = ItemEffectOf<CWeaponEffect>(4, 1);
    // The head is already attached to the sword, so only the rest is linked behind it: types 4, 5,
    // 6 with values 4.5, 5.5, 6.5, each with reference 1.
    Chain({sword->effects, ItemEffectOf<CWeaponEffect>(5, 1), ItemEffectOf<CWeaponEffect>(6, 1)});
    auto* potion = Named(2, "potion", new CMedicineData(plainItem));
    potion->disorders = RefTo<CDisorderLink>(1);
    auto* tome = Named(3, "tome", new CMagicBookData(plainItem));
    tome->magic.value = 1;
    auto* manual = Named(4, "manual", new CSkillBookData(plainItem));
    manual->skill.value = 2;
    auto* charm = Named(5, "charm", new CCharmData(plainItem));
    charm->magic.value = 3;
    auto* helmet = Named(6, "helmet", new CArmorData(plainItem));
    helmet->places = RefTo<CItemEquipPlaceList>(2);
    helmet->effects = ItemEffectOf<CArmorEffect>(4, 2);
    auto* arrow = Named(7, "arrow", new CAmmoData(plainItem));
    arrow->effects = ItemEffectOf<CAmmoEffect>(1, 1);
    auto* stone = Named(8, "stone", new CItemData);
    stone->prerequisites = RefTo<CSkillRefNode>(1);
    stone->classes = RefTo<CItemClassList>(77);  // no such class
    Chain({sword, potion, tome, manual, charm, helmet, arrow, stone});
    root->itemList = sword;

    auto* slash = Named(1, "slash", new CSkillData);
    auto* parry = Named(2, "parry", new CSkillData);
    parry->prerequisites = RefTo<CSkillRefNode>(1);
    Chain({slash, parry});
    root->skillList = slash;

    auto* heroes = Named(1, "heroes", new CGroupData);
    // The two groups name each other, so each side's hostility is stored in its own record.
    heroes->relations = RefTo<CGroupRelationNode>(2);
    heroes->relations->relation.value = CGroupRelationNode::kHostile;
    auto* monsters = Named(2, "monsters", new CGroupData);
    monsters->relations = RefTo<CGroupRelationNode>(1);
    monsters->relations->relation.value = CGroupRelationNode::kHostile;
    Chain({heroes, monsters});
    root->groupList = heroes;

    auto* hero = Named(1, "hero", new CCharaData);
    hero->attributes = RefTo<CCharaAttributeList>(1);
    hero->places = RefTo<CCharaEquipPlaceList>(1);
    hero->places->next = RefTo<CCharaEquipPlaceList>(2);
    hero->items = RefTo<CItemCount>(1);
    // The hero has parry (2) but not slash (1), which parry lists as its prerequisite.
    hero->skills = RefTo<CSkillLevelNode>(2);
    hero->magic = RefTo<CMagicLevel>(1);
    hero->looks = new CItemClassEntry;
    hero->looks->graphicSet.value = 1;
    hero->looks->classes = RefTo<CItemClassList>(1);
    auto* slime = Named(2, "slime", new CCharaData);
    slime->items = RefTo<CItemCount>(2);
    slime->items->reserved.SetFloat(30.0f);
    Chain({hero, slime});
    root->charaList = hero;

    // Id 1 appears here and again in surfaceList under another name, so a mix-up of the two lists
    // shows in the name.
    root->surfaceListCopy = Named(1, "old grass", new CSurfaceData);
    auto* waterA = Named(1, "water a", new CSurfaceData);
    waterA->period.value = 10;
    // Water a leads to 2 and water b back to 1. The chain is a cycle, so code that follows
    // nextKind cannot wait for an end.
    waterA->nextKind.value = 2;
    auto* waterB = Named(2, "water b", new CSurfaceData);
    waterB->nextKind.value = 1;
    Chain({waterA, waterB});
    root->surfaceList = waterA;

    root->objectListCopy = Named(1, "old wall", new CObjectData);
    auto* wall = Named(1, "wall", new CObjectData);
    wall->cutAwayKind.value = 2;
    Chain({wall, Named(2, "wall cut", new CObjectData)});
    root->objectList = wall;
    return root;
}

}  // namespace kestu::test
