// The small world of the game-state section fuzz target and its seed writer: a scenario of
// three items, three groups and one character definition, and the sections it reads.
#pragma once

#include <cstdint>

#include "scenario/CharaData.h"
#include "scenario/GroupData.h"
#include "scenario/ItemData.h"
#include "scenario/ScenarioData.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"

// The section an input reads, picked by its first byte.
enum StateSection : uint8_t {
    kContainerSection,  // one container record
    kItemBoxSection,
    kGroupSection,
    kPartySection,
    kStateSectionCount
};

// Made once and kept for the whole run as g_scenarioData: items 1 "stone" (weight 1), 2 "sword"
// (a weapon, weight 3) and 4 "feather" (weight 0); groups 1-3, the first with relations to
// the second and to a group no record has; the definition "hero".
inline CScenarioData* StateSectionsScenario() {
    static CScenarioData* root = [] {
        auto* r = new CScenarioData;
        auto item = [](CItemData* record, int32_t id, const char* name, int32_t weight) {
            record->id = id;
            record->name.Assign(name);
            record->size.value = weight;
            return record;
        };
        const CItemData plain;
        CItemData* stone = item(new CItemData, 1, "stone", 1);
        stone->next = item(new CWeaponData(plain), 2, "sword", 3);
        stone->next->next = item(new CItemData, 4, "feather", 0);
        r->itemList = stone;
        CGroupData* groups[3] = {new CGroupData, new CGroupData, new CGroupData};
        for (int i = 0; i < 3; ++i) {
            groups[i]->id = i + 1;
            groups[i]->name.Assign("group");
            if (i > 0) groups[i - 1]->next = groups[i];
        }
        auto* hostile = new CGroupRelationNode;
        hostile->ref.value = 2;
        hostile->ref.record = groups[1];
        hostile->relation.value = CGroupRelationNode::kHostile;
        hostile->next = new CGroupRelationNode;
        static_cast<CGroupRelationNode*>(hostile->next)->ref.value = 9;
        groups[0]->relations = hostile;
        r->groupList = groups[0];
        auto* hero = new CCharaData("hero");
        hero->id = 1;
        r->charaList = hero;
        g_scenarioData = r;
        return r;
    }();
    g_scenarioData = root;
    return root;
}

// Registered characters 1 and 3 of the definition, as a save's character section leaves
// them: waiting for the parties 1 and 2 to re-link them.
inline void RegisterStateSectionCharas() {
    auto* hero = static_cast<CCharaData*>(StateSectionsScenario()->charaList);
    const int32_t ids[2] = {1, 3};
    for (int i = 0; i < 2; ++i) {
        auto* chara = new CChara(hero, 1);
        chara->partyId = i + 1;
        if (!RegisterChara(ids[i], chara)) delete chara;
    }
}
