// CScenarioData: construction and destruction of the root and its lists.
#include "scenario/ScenarioData.h"

#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/ItemClassData.h"
#include "scenario/SkillData.h"

CScenarioData* g_scenarioData = nullptr;

CScenarioData::~CScenarioData() {
    delete attributeList;
    delete disorderList;
    delete magicList;
    delete itemClassList;
    delete equipPlaceList;
    delete itemList;
    delete skillList;
    delete groupList;
    delete charaList;
    delete surfaceListCopy;
    delete surfaceList;
    delete objectListCopy;
    delete objectList;
}
