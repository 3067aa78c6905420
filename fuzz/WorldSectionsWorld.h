// The small world of the world-sections fuzz target and its seed writer: a scenario of two
// equipment places, four items (a two-handed pike among them), a disorder, a skill, a magic, two
// groups and a definition that wears both places; and the reset a load starts from.
#pragma once

#include <cstdint>

#include "scenario/CharaData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/RefLists.h"
#include "scenario/ScenarioData.h"
#include "scenario/SkillData.h"
#include "world/menus/Hotkeys.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"

// Made once and kept for the whole run as g_scenarioData.
inline CScenarioData* WorldSectionsScenario() {
    static CScenarioData* root = [] {
        auto* r = new CScenarioData;
        auto named = [](auto* record, int32_t id, const char* name) {
            record->id = id;
            record->name.Assign(name);
            return record;
        };
        CEquipPlaceData* right = named(new CEquipPlaceData, 1, "right");
        CEquipPlaceData* left = named(new CEquipPlaceData, 2, "left");
        right->next = left;
        r->equipPlaceList = right;
        auto placeRef = [](auto* entry, CEquipPlaceData* place) {
            entry->ref.value = place->id;
            entry->ref.record = place;
            return entry;
        };
        const CItemData plain;
        CItemData* stone = named(new CItemData, 1, "stone");
        auto* pike = named(new CWeaponData(plain), 2, "pike");
        pike->places = placeRef(new CItemEquipPlaceList, right);
        pike->places->next = placeRef(new CCharaEquipPlaceList, left);
        auto* sword = named(new CWeaponData(plain), 3, "sword");
        sword->places = placeRef(new CItemEquipPlaceList, right);
        CItemData* herb = named(new CItemData, 5, "herb");
        stone->next = pike;
        pike->next = sword;
        sword->next = herb;
        r->itemList = stone;
        r->disorderList = named(new CDisorderData, 1, "poison");
        r->skillList = named(new CSkillData, 1, "slash");
        r->magicList = named(new CMagicData, 1, "bolt");
        CGroupData* a = named(new CGroupData, 1, "A");
        a->next = named(new CGroupData, 2, "B");
        r->groupList = a;
        auto* hero = named(new CCharaData, 1, "hero");
        hero->highestLevel.value = 5;
        hero->itemCapacity.value = 50;
        hero->places = placeRef(new CCharaEquipPlaceList, right);
        hero->places->next = placeRef(new CCharaEquipPlaceList, left);
        r->charaList = hero;
        return r;
    }();
    g_scenarioData = root;
    return root;
}

// What a new game's reset leaves of the world's sections: no characters, parties, boxes or
// common hotkeys, the scenario's groups.
inline void ResetWorldSections() {
    ClearMapCharas();
    ClearRegisteredCharas();
    ClearParties();
    ClearItemBoxes();
    ClearGroups();
    ClearCommonHotkeys();
    g_currentChara = nullptr;
    InitGroups();
}

// The world the seeds save: a box with two herbs, a changed relation, a party of two registered
// characters, the first with a disorder, a skill, a magic, the pike worn, a herb carried and
// hotkeys of both kinds, operated. Answers that first character; null when one could not be
// registered.
inline CChara* SeedWorld(CScenarioData* root) {
    auto* hero = static_cast<CCharaData*>(root->charaList);
    auto* pike = static_cast<CItemData*>(root->itemList->next);
    auto* herb = static_cast<CItemData*>(pike->next->next);
    InitItemBox(3, "chest", 30);
    FindItemBox(3)->AddItem(herb, 2);
    SetGroupRelation(1, 2, 2, 1);
    auto* party = new CParty("band");
    AddParty(1, party);
    for (int32_t id = 1; id <= 2; ++id) {
        auto* chara = new CChara(hero, id);
        if (!RegisterChara(id, chara)) {
            delete chara;
            return nullptr;
        }
        chara->SetGroup(FindGroup(id));
        chara->SetParty(party, true);
    }
    CChara* first = GetRegisteredChara(1);
    first->AddDisorder(root->disorderList);
    first->GainSkill(root->skillList, 1, true);
    first->GainMagic(static_cast<CMagicData*>(root->magicList));
    first->Equip(pike, first->inventory);
    first->inventory->AddItem(herb, 1);
    first->hotkeys[0] = {CHotkeySlot::kItem, herb};
    g_commonHotkeys[1] = {CHotkeySlot::kMagic, static_cast<CMagicData*>(root->magicList)};
    g_currentChara = first;
    return first;
}
