// CScenarioData: the root of the scenario database, with its 13 record lists.
#pragma once

#include <cstdint>

class CRecord;
class CAttributeData;
class CDisorderData;
class CItemClassData;
class CEquipPlaceData;
class CSkillData;
class CGroupData;

// One root per run (g_scenarioData). Built empty; the scenario file's reader fills it.
// Every list head owns its whole chain; the destructor deletes list 1 to list 13.
class CScenarioData {
public:
    static constexpr int kListCount = 13;

    // The word stored before each list, in file order; kept, never used.
    uint32_t listWords[kListCount] = {};

    // The list heads, in file order.
    CAttributeData* attributeList = nullptr;
    CDisorderData* disorderList = nullptr;
    CRecord* magicList = nullptr;
    CItemClassData* itemClassList = nullptr;
    CEquipPlaceData* equipPlaceList = nullptr;
    CRecord* itemList = nullptr;
    CSkillData* skillList = nullptr;
    CGroupData* groupList = nullptr;
    CRecord* charaList = nullptr;
    CRecord* surfaceListCopy = nullptr;  // first copy: read and kept, never resolved or used
    CRecord* surfaceList = nullptr;
    CRecord* objectListCopy = nullptr;  // first copy: read and kept, never resolved or used
    CRecord* objectList = nullptr;

    CScenarioData() = default;
    CScenarioData(const CScenarioData&) = delete;
    CScenarioData& operator=(const CScenarioData&) = delete;
    ~CScenarioData();
};

extern CScenarioData* g_scenarioData;
