// Fuzz target: one scenario record class (picked by the first byte) loaded from the rest of
// the bytes, then resolved, copied, saved and deleted.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/Record.h"
#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/GrowthParam.h"
#include "scenario/ItemClassData.h"
#include "scenario/RefLists.h"
#include "scenario/ScenarioData.h"
#include "scenario/SkillData.h"

namespace {

// A root whose list of the loaded kind is the loaded chain, so that resolving finds records.
template <class T>
void ResolveAsOwnList(T* CScenarioData::*list, CRecord* head, void (*resolve)(T*)) {
    // The cast is unchecked, so the list member and the resolver must both belong to the class
    // that the same table row makes.
    g_scenarioData->*list = static_cast<T*>(head);
    resolve(static_cast<T*>(head));
    // The global root outlives the input while the chain is freed at its end, so the list is
    // detached here to leave no dangling head for the next input.
    g_scenarioData->*list = nullptr;
}

// Fits only rows whose class derives from CRecordRef, since the downcast is not checked.
void ResolveRefs(CRecord* head) {
    static_cast<CRecordRef*>(head)->Resolve();
}

struct Kind {
    CRecord* (*make)();
    void (*resolve)(CRecord*);
};

// The row order is part of the input format: the first byte of an input indexes this table, and
// the seed writer uses the same numbers. A row inserted in the middle would make existing seeds
// load as another class.
const Kind kKinds[] = {
    {[]() -> CRecord* { return new CGroupData; },
     [](CRecord* h) { ResolveAsOwnList(&CScenarioData::groupList, h, CGroupData::Resolve); }},
    {[]() -> CRecord* { return new CSkillData; },
     [](CRecord* h) { ResolveAsOwnList(&CScenarioData::skillList, h, CSkillData::Resolve); }},
    {[]() -> CRecord* { return new CAttributeData; },
     [](CRecord* h) {
         ResolveAsOwnList(&CScenarioData::attributeList, h, CAttributeData::Resolve);
     }},
    {[]() -> CRecord* { return new CDisorderData; },
     [](CRecord* h) { ResolveAsOwnList(&CScenarioData::disorderList, h, CDisorderData::Resolve); }},
    {[]() -> CRecord* { return new CItemClassData; }, [](CRecord*) {}},
    {[]() -> CRecord* { return new CEquipPlaceData; }, [](CRecord*) {}},
    {[]() -> CRecord* { return new CSkillLevelNode; }, ResolveRefs},
    {[]() -> CRecord* { return new CDisorderLink; }, ResolveRefs},
    {[]() -> CRecord* { return new CCharaAttributeList; }, ResolveRefs},
    {[]() -> CRecord* { return new CItemEquipPlaceList; }, ResolveRefs},
    {[]() -> CRecord* { return new CItemClassList; }, ResolveRefs},
    {[]() -> CRecord* { return new CMagicRefList; }, ResolveRefs},
    {[]() -> CRecord* { return new CItemRefList; }, ResolveRefs},
};
constexpr size_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

// Saves go to a scratch folder and are never committed.
bool SaveDropped(CRecord* head) {
    CDataFile out;
    // A scratch file that cannot be opened stops the run, so that saving is not silently left
    // untested.
    if (!out.Open("out.bin", true)) __builtin_trap();
    return CRecord::SaveList(head, out);
}

}  // namespace

static std::string g_scratch;  // removed at exit

static void RemoveScratch() {
    std::error_code ec;
    std::filesystem::remove_all(g_scratch, ec);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/kestu-fuzz-records-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    g_scratch = pattern;
    // Exit handlers run in reverse order of registration. This one is registered after g_scratch
    // was constructed, so it runs before that string is destroyed.
    atexit(RemoveScratch);
    GetPathResolver().SetProjectFolder(g_scratch + "/");
    // One root serves all inputs; ResolveAsOwnList dereferences it, so it must exist before the
    // first one.
    g_scenarioData = new CScenarioData;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // One value beyond the table selects the growth curve. With 13 rows, byte 13 picks the curve
    // and byte 14 wraps to row 0.
    const size_t pick = data[0] % (kKindCount + 1);
    CDataFile file;
    file.OpenMemory(std::vector<uint8_t>(data + 1, data + size));

    if (pick == kKindCount) {
        CGrowthParam growth;
        if (growth.Load(file)) {
            // The result is dropped; the call only runs the lookup on loaded values, with the
            // payload size as a varying argument.
            growth.ValueAt(static_cast<int32_t>(file.GetSize()), 7);
            CDataFile out;
            if (!out.Open("out.bin", true) || !growth.Save(out)) __builtin_trap();
        }
        return 0;
    }

    const Kind& kind = kKinds[pick];
    std::unique_ptr<CRecord> head(kind.make());
    const bool ok = CRecord::LoadList(head.get(), file);
    // Every record of a chain takes at least its presence word.
    if (static_cast<size_t>(CRecord::Count(head.get())) > size / 4 + 1) __builtin_trap();
    // A chain that did not load whole is only freed, never resolved or copied.
    if (!ok) return 0;
    kind.resolve(head.get());
    // Cloned after resolving, so the copy is taken from a chain in its resolved state. It is
    // declared after the original and therefore destroyed before it.
    std::unique_ptr<CRecord> copy(head->Clone());
    if (!SaveDropped(head.get()) || !SaveDropped(copy.get())) __builtin_trap();
    return 0;
}
