// Benchmark: open, unscramble, read and resolve a writer-made scenario file of 10,000 and of
// 20,000 records (every list, random references, fixed seed); compare the two for the doubling.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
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

namespace {

// BuildRoot fills this many lists and divides the record count by it: 10,000 gives 909 per list,
// 9,999 in all. Adding a list there means raising this number.
constexpr int kLists = 11;  // the lists in use, the first copies aside

// Makes the records and their references from one random sequence, so the ids drawn depend on the
// order of the calls.
class Maker {
public:
    explicit Maker(int perList) : perList_(perList) {}

    int32_t Id() {
        // With 909 records per list the ids run from 1 to 999, and the 90 above 909 name no
        // record. Resolving therefore meets failed lookups too.
        return int32_t(random_() % uint32_t(perList_ + perList_ / 10)) + 1;
    }  // ~9% miss

    template <class T>
    T* RefTo() {
        // Makes a one-node list with a random id. The caller must attach the raw pointer to a
        // record.
        auto* node = new T;
        node->ref.value = Id();
        return node;
    }

    // Builds `perList_` records of one class, made by `make(id)`, in ascending id order.
    template <class T, class Make>
    T* List(Make make) {
        // Appends at the tail, so the list order is the id order. The head stays null when
        // perList_ is 0.
        T* head = nullptr;
        CRecord* last = nullptr;
        for (int id = 1; id <= perList_; ++id) {
            T* record = make();
            record->id = id;
            if (last)
                last->next = record;
            else
                head = record;
            last = record;
        }
        return head;
    }

private:
    int perList_;
    // The fixed seed gives the same references each time a root of the same size is built.
    std::mt19937 random_{20261215};
};

void BuildRoot(CScenarioData& root, int records) {
    Maker m(records / kLists);
    root.scenarioKey.Assign("bench key");
    root.attributeList = m.List<CAttributeData>([&] {
        auto* a = new CAttributeData;
        a->relations = m.RefTo<CAttributeRelation>();
        return a;
    });
    root.disorderList = m.List<CDisorderData>([&] {
        auto* d = new CDisorderData;
        d->attributes = m.RefTo<CAttributeRefList>();
        return d;
    });
    const CMagicData plainMagic;
    int magicKind = 0;
    root.magicList = m.List<CMagicData>([&] {
        // Called on a plain record that serves only as a factory; the kinds cycle through 1, 2, 3,
        // 4.
        CMagicData* magic = plainMagic.CreateByKind(1 + magicKind++ % 4);  // no summons: 203 only
        magic->attribute.value = m.Id();
        magic->prerequisites = m.RefTo<CSkillRefNode>();
        return magic;
    });
    root.itemClassList = m.List<CItemClassData>([] { return new CItemClassData; });
    root.equipPlaceList = m.List<CEquipPlaceData>([] { return new CEquipPlaceData; });
    const CItemData plainItem;
    int itemKind = 0;
    root.itemList = m.List<CItemData>([&] {
        // Cycles from 0 to kKindCount - 1, so the item kinds appear in nearly equal numbers.
        CItemData* item = plainItem.CreateByKind(itemKind++ % CItemData::kKindCount);
        item->classes = m.RefTo<CItemClassList>();
        item->prerequisites = m.RefTo<CSkillRefNode>();
        // The cast gives null for items that are not equipment, and those get no places.
        if (auto* e = dynamic_cast<CEquipItemData*>(item))
            e->places = m.RefTo<CItemEquipPlaceList>();
        return item;
    });
    root.skillList = m.List<CSkillData>([&] {
        auto* s = new CSkillData;
        s->prerequisites = m.RefTo<CSkillRefNode>();
        return s;
    });
    root.groupList = m.List<CGroupData>([&] {
        auto* g = new CGroupData;
        g->relations = m.RefTo<CGroupRelationNode>();
        return g;
    });
    root.charaList = m.List<CCharaData>([&] {
        auto* c = new CCharaData;
        c->attributes = m.RefTo<CCharaAttributeList>();
        c->places = m.RefTo<CCharaEquipPlaceList>();
        c->items = m.RefTo<CItemCount>();
        c->skills = m.RefTo<CSkillLevelNode>();
        c->magic = m.RefTo<CMagicLevel>();
        return c;
    });
    root.surfaceList = m.List<CSurfaceData>([&] {
        auto* s = new CSurfaceData;
        s->nextKind.value = m.Id();
        return s;
    });
    root.objectList = m.List<CObjectData>([&] {
        auto* o = new CObjectData;
        o->nextKind.value = m.Id();
        o->cutAwayKind.value = m.Id();
        return o;
    });
}

// Writes the file once per size into a scratch folder.
std::string WrittenFile(int records) {
    // Static, so both sizes share one folder and later calls find the files already written.
    static std::string folder;
    if (folder.empty()) {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // picks.
        char pattern[] = "/tmp/kestu-bench-scenario-XXXXXX";
        if (!mkdtemp(pattern)) abort();
        folder = pattern;
        // Data files are opened by bare name, so the project folder must be set before the first
        // Open.
        GetPathResolver().SetProjectFolder(folder + "/");
    }
    const std::string name = "Main" + std::to_string(records) + ".ks2";
    // The library may call the benchmark function several times while it settles the iteration
    // count; only the first call for a size writes the file.
    if (!std::filesystem::exists(folder + "/" + name)) {
        CScenarioData root;
        BuildRoot(root, records);
        CDataFile file;
        // The order matters: the records are saved, then scrambled, then the file is closed. A
        // failure at any step aborts, so an incomplete file is never timed.
        if (!file.Open(name.c_str(), true) || !root.Save(file) ||
            !file.Scramble(kScenarioFileKey) || !file.Close())
            abort();
    }
    return name;
}

void BM_ScenarioFileLoad(benchmark::State& state) {
    // Writing happens before the loop and stays out of the measured time.
    const std::string name = WrittenFile(int(state.range(0)));
    for (auto _ : state) {
        // A new file and root for each iteration, so no load starts from filled lists. Their
        // destruction at the end of the body is timed as well.
        CDataFile file;
        CScenarioData root;
        // Unscrambling must come before any read, and the scenario key is read before the rest of
        // the root.
        if (!file.Open(name.c_str(), false) || !file.Unscramble(kScenarioFileKey) ||
            !root.scenarioKey.Load(file) || !root.Load(file)) {
            state.SkipWithError("the written file does not load");
            break;
        }
        // Runs after the whole root is loaded, when the records that the stored ids name are in
        // memory.
        root.ResolveReferences();
        benchmark::DoNotOptimize(root.itemList);
    }
}
// If the work grows linearly, the second time is about twice the first; a search through the whole
// list for each reference would push it towards four times.
BENCHMARK(BM_ScenarioFileLoad)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
