// The typed reference lists: their target lists in the scenario root.
#include "scenario/RefLists.h"

#include "platform/DataFile.h"
#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ScenarioData.h"
#include "scenario/SkillData.h"

// Without a root every reference resolves to nothing.
CRecord* CAttributeRefList::GetList() {
    // The root is read anew at each call. CScenarioData::ResolveReferences relies on this: it
    // points g_scenarioData at itself for the pass, so ids are looked up in the scenario being
    // resolved.
    return g_scenarioData ? g_scenarioData->attributeList : nullptr;
}

// Returning a CDisorderData* as CRecord* needs the full class, so DisorderData.h must stay
// included; the forward declaration in ScenarioData.h does not show the base.
CRecord* CDisorderRefList::GetList() {
    return g_scenarioData ? g_scenarioData->disorderList : nullptr;
}

CRecord* CMagicRefList::GetList() {
    return g_scenarioData ? g_scenarioData->magicList : nullptr;
}

CRecord* CItemClassList::GetList() {
    return g_scenarioData ? g_scenarioData->itemClassList : nullptr;
}

// CItemEquipPlaceList inherits this, so an item's first place node and its successors search the
// same list.
CRecord* CCharaEquipPlaceList::GetList() {
    return g_scenarioData ? g_scenarioData->equipPlaceList : nullptr;
}

CRecord* CItemRefList::GetList() {
    return g_scenarioData ? g_scenarioData->itemList : nullptr;
}

CRecord* CSkillRefList::GetList() {
    return g_scenarioData ? g_scenarioData->skillList : nullptr;
}

CRecord* CGroupRefList::GetList() {
    return g_scenarioData ? g_scenarioData->groupList : nullptr;
}
