// CScenarioData: the root of the scenario database, its header values and its 13 record lists.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "scenario/DataField.h"
#include "scenario/ScenarioDefaults.h"
#include "scenario/ScenarioTexts.h"

class CDataFile;
class CRecord;
class CAttributeData;
class CDisorderData;
class CItemClassData;
class CEquipPlaceData;
class CSkillData;
class CGroupData;

// The load failure of the scenario and map readers for a file of a newer version; thrown by
// value after the reader's own message, carrying nothing.
class CVersionErrorHandler {};

// The version messages of the data readers (scenario and map files), for a file whose version
// word is `version` read by a reader of `current`: a newer file shows its message and throws
// CVersionErrorHandler; an older one shows its message and is read on; the current is silent.
void ReportDataVersion(uint32_t version, uint32_t current);

// The version this reader writes and reads in full.
constexpr uint32_t kScenarioVersion = 203;
// Files older than this have no hotkey term; they get its default.
constexpr uint32_t kFirstHotkeyVersion = 201;

// One root per run (g_scenarioData). Built empty; Load fills it from an open file whose
// envelope is removed and whose scenario key the loader has read into `scenarioKey`.
// Every list head owns its whole chain; the destructor deletes list 1 to list 13, then the
// fields go in reverse order.
class CScenarioData {
public:
    static constexpr int kListCount = 13;
    static constexpr int kRegenCount = 6;
    static constexpr int kSettingCount = 6;

    // Header texts, in stored order.
    CString scenarioKey;  // key of the unscrambler and of the script and save envelopes
    CString sourceName;   // replaced by the loader with the opened file's path
    CString title;
    CString creditLine1;
    CString creditLine2;
    CString startMap;
    CString titleFunction;
    CString gameOverFunction;
    CString extraCommandLabel;
    CString extraCommandFunction;
    CDataField saveSlotCount;
    CString terms[kTermCount];
    CString titleMusic;
    CString gameOverMusic;
    CString systemSounds[kSystemSoundCount];  // decide, cancel, menu open, cursor, level up, miss
    CString fontName;
    uint32_t systemColors[kSystemColorCount] = {};  // 0x00RRGGBB
    // Gauge gain per frame (f32): action standing, walking, dashing; magic the same.
    CDataValue regenRates[kRegenCount];
    // Unarmed critical %, critical damage %, damage % from the front, side, behind, item range.
    CDataField settings[kSettingCount];

    // The word stored before each list, in file order; kept, never used.
    uint32_t listWords[kListCount] = {};

    // The list heads, in file order.
    CAttributeData* attributeList = nullptr;
    CDisorderData* disorderList = nullptr;
    CRecord* magicList = nullptr;  // CMagicData kinds
    CItemClassData* itemClassList = nullptr;
    CEquipPlaceData* equipPlaceList = nullptr;
    CRecord* itemList = nullptr;  // CItemData kinds
    CSkillData* skillList = nullptr;
    CGroupData* groupList = nullptr;
    CRecord* charaList = nullptr;        // CCharaData
    CRecord* surfaceListCopy = nullptr;  // first copy: read and kept, never resolved or used
    CRecord* surfaceList = nullptr;      // CSurfaceData
    CRecord* objectListCopy = nullptr;   // first copy: read and kept, never resolved or used
    CRecord* objectList = nullptr;       // CObjectData

    CScenarioData() = default;
    CScenarioData(const CScenarioData&) = delete;
    CScenarioData& operator=(const CScenarioData&) = delete;
    ~CScenarioData();

    // Reads from the version word to the end of the payload. A newer version shows its
    // message and throws CVersionErrorHandler before reading more. Any other failed read
    // answers false and leaves the root empty.
    bool Load(CDataFile& file);
    // Writes the whole payload as this reader reads it: the key, version 203, the header
    // values, then each list as the word 1 and its records. An empty list is stored as one
    // default record with id 0, which no reference can name.
    bool Save(CDataFile& file);
    // Turns the stored ids of every list into record pointers.
    void ResolveReferences();

    // Deletes every list and empties every field, as a new root.
    void Clear();
};

extern CScenarioData* g_scenarioData;
