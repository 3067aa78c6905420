// CScenarioData: reading and writing the scenario data file, resolving, and destruction.
#include "scenario/ScenarioData.h"

#include "platform/DataFile.h"
#include "platform/MessageBox.h"
#include "scenario/AttributeData.h"
#include "scenario/CharaData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "scenario/ListIndex.h"
#include "scenario/MagicData.h"
#include "scenario/MapKindData.h"
#include "scenario/ScenarioTexts.h"
#include "scenario/SkillData.h"

CScenarioData* g_scenarioData = nullptr;

namespace {

// A version as the messages show it: hundredths, in double, whatever the word's size.
double VersionNumber(uint32_t version) {
    return version * 0.01;
}

}  // namespace

void ReportDataVersion(uint32_t version, uint32_t current) {
    // Unsigned: a word of 0x80000000 or more is a newer version, never an older one.
    if (version > current) {
        MessageBoxF(kNewerVersionMessage, VersionNumber(version));
        throw CVersionErrorHandler();
    }
    if (version < current) MessageBoxF(kOlderVersionMessage, VersionNumber(version));
}

namespace {

// A list of one record class: a first default record that loads the whole chain.
template <class T, class Head>
bool LoadPlainList(Head*& head, CDataFile& file) {
    T* first = new T;
    head = first;
    return CRecord::LoadList(first, file);
}

// A kinded list: the first record comes from the kind factory, which reads the kind word.
template <class Head, class Reader>
bool LoadKindedList(Head*& head, CDataFile& file, Reader read) {
    CRecord* first = read(file);
    head = first;
    return first != nullptr && CRecord::LoadList(first, file);
}

// Every list on disk holds at least one record: an empty one is stored as a default
// record with id 0.
template <class T>
bool SaveList(CRecord* head, CDataFile& file) {
    if (!file.Write32(CRecord::kLinkWord)) return false;
    if (head) return CRecord::SaveList(head, file);
    T stand;
    return stand.Save(file);
}

bool LoadText(CString& s, CDataFile& file) {
    return s.Load(file);
}

}  // namespace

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

void CScenarioData::Clear() {
    delete attributeList;
    attributeList = nullptr;
    delete disorderList;
    disorderList = nullptr;
    delete magicList;
    magicList = nullptr;
    delete itemClassList;
    itemClassList = nullptr;
    delete equipPlaceList;
    equipPlaceList = nullptr;
    delete itemList;
    itemList = nullptr;
    delete skillList;
    skillList = nullptr;
    delete groupList;
    groupList = nullptr;
    delete charaList;
    charaList = nullptr;
    delete surfaceListCopy;
    surfaceListCopy = nullptr;
    delete surfaceList;
    surfaceList = nullptr;
    delete objectListCopy;
    objectListCopy = nullptr;
    delete objectList;
    objectList = nullptr;
    for (uint32_t& word : listWords) word = 0;
    for (CString* s : {&sourceName, &title, &creditLine1, &creditLine2, &startMap, &titleFunction,
                       &gameOverFunction, &extraCommandLabel, &extraCommandFunction, &titleMusic,
                       &gameOverMusic, &fontName})
        s->Assign("");
    for (CString& s : terms) s.Assign("");
    for (CString& s : systemSounds) s.Assign("");
    saveSlotCount.value = 0;
    for (uint32_t& c : systemColors) c = 0;
    for (CDataValue& r : regenRates) r.Clear();
    for (CDataField& f : settings) f.value = 0;
}

bool CScenarioData::Load(CDataFile& file) {
    Clear();
    uint32_t version = 0;
    if (!file.Read32(version)) return false;
    g_dataVersion = version;
    ReportDataVersion(version, kScenarioVersion);

    bool ok = true;
    for (CString* s : {&sourceName, &title, &creditLine1, &creditLine2, &startMap, &titleFunction,
                       &gameOverFunction, &extraCommandLabel, &extraCommandFunction})
        ok = ok && LoadText(*s, file);
    ok = ok && saveSlotCount.Load(file);
    for (CString& s : terms) ok = ok && LoadText(s, file);
    ok = ok && LoadText(titleMusic, file) && LoadText(gameOverMusic, file);
    for (CString& s : systemSounds) ok = ok && LoadText(s, file);
    ok = ok && LoadText(fontName, file) && file.Read(systemColors, sizeof systemColors);
    for (CDataValue& r : regenRates) ok = ok && r.Load(file);
    for (CDataField& f : settings) ok = ok && f.Load(file);

    // The 13 lists in file order, each behind its word.
    ok = ok && file.Read32(listWords[0]) && LoadPlainList<CAttributeData>(attributeList, file);
    ok = ok && file.Read32(listWords[1]) && LoadPlainList<CDisorderData>(disorderList, file);
    ok = ok && file.Read32(listWords[2]) && LoadKindedList(magicList, file, ReadMagicRecord);
    ok = ok && file.Read32(listWords[3]) && LoadPlainList<CItemClassData>(itemClassList, file);
    ok = ok && file.Read32(listWords[4]) && LoadPlainList<CEquipPlaceData>(equipPlaceList, file);
    ok = ok && file.Read32(listWords[5]) && LoadKindedList(itemList, file, ReadItemRecord);
    ok = ok && file.Read32(listWords[6]) && LoadPlainList<CSkillData>(skillList, file);
    ok = ok && file.Read32(listWords[7]) && LoadPlainList<CGroupData>(groupList, file);
    ok = ok && file.Read32(listWords[8]) && LoadPlainList<CCharaData>(charaList, file);
    ok = ok && file.Read32(listWords[9]) && LoadPlainList<CSurfaceData>(surfaceListCopy, file);
    ok = ok && file.Read32(listWords[10]) && LoadPlainList<CSurfaceData>(surfaceList, file);
    ok = ok && file.Read32(listWords[11]) && LoadPlainList<CObjectData>(objectListCopy, file);
    ok = ok && file.Read32(listWords[12]) && LoadPlainList<CObjectData>(objectList, file);
    if (!ok) {
        // A payload cut or damaged anywhere is no scenario: nothing of it is kept.
        Clear();
        return false;
    }

    if (version < kFirstHotkeyVersion) terms[kHotkeyTerm].Assign(kTermDefaults[kHotkeyTerm].text);
    return true;
}

bool CScenarioData::Save(CDataFile& file) {
    bool ok = scenarioKey.Save(file) && file.Write32(kScenarioVersion);
    for (CString* s : {&sourceName, &title, &creditLine1, &creditLine2, &startMap, &titleFunction,
                       &gameOverFunction, &extraCommandLabel, &extraCommandFunction})
        ok = ok && s->Save(file);
    ok = ok && saveSlotCount.Save(file);
    for (CString& s : terms) ok = ok && s.Save(file);
    ok = ok && titleMusic.Save(file) && gameOverMusic.Save(file);
    for (CString& s : systemSounds) ok = ok && s.Save(file);
    ok = ok && fontName.Save(file) && file.Write(systemColors, sizeof systemColors);
    for (CDataValue& r : regenRates) ok = ok && r.Save(file);
    for (CDataField& f : settings) ok = ok && f.Save(file);
    return ok && SaveList<CAttributeData>(attributeList, file) &&
           SaveList<CDisorderData>(disorderList, file) && SaveList<CMagicData>(magicList, file) &&
           SaveList<CItemClassData>(itemClassList, file) &&
           SaveList<CEquipPlaceData>(equipPlaceList, file) && SaveList<CItemData>(itemList, file) &&
           SaveList<CSkillData>(skillList, file) && SaveList<CGroupData>(groupList, file) &&
           SaveList<CCharaData>(charaList, file) && SaveList<CSurfaceData>(surfaceListCopy, file) &&
           SaveList<CSurfaceData>(surfaceList, file) &&
           SaveList<CObjectData>(objectListCopy, file) && SaveList<CObjectData>(objectList, file);
}

void CScenarioData::ResolveReferences() {
    // The resolvers find their target lists through g_scenarioData.
    CScenarioData* const before = g_scenarioData;
    g_scenarioData = this;
    // Lookups by id go through one index per list: the walks of FindById would make the
    // pass quadratic in the list lengths.
    const CResolveIndexes indexes{attributeList,  disorderList, magicList, itemClassList,
                                  equipPlaceList, itemList,     skillList, groupList,
                                  charaList,      surfaceList,  objectList};
    CAttributeData::Resolve(attributeList);
    CDisorderData::Resolve(disorderList);
    CMagicData::ResolveList(magicList);
    // Item classes and equipment places hold no references.
    CItemData::ResolveList(itemList);
    CSkillData::Resolve(skillList);
    CGroupData::Resolve(groupList);
    CCharaData::Resolve(static_cast<CCharaData*>(charaList));
    CSurfaceData::Resolve(static_cast<CSurfaceData*>(surfaceList));
    CObjectData::Resolve(static_cast<CObjectData*>(objectList));
    g_scenarioData = before;
}
