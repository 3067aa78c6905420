// Seeds for the scenario file target: writer-made payloads, from a minimal one to one with every
// record kind, and an old-layout version.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/ScenarioData.h"

namespace {

// Builds scenarios in memory, has the scenario code itself serialise them, and writes the bytes as
// seed files. Every payload goes through one scratch file: the data file opens it by relative name
// under the project folder and it is read back by full path, so main must set the project folder
// to the output folder first. An empty vector stands for a failed save.
std::vector<uint8_t> Payload(const std::string& folder, CScenarioData& root) {
    CDataFile file;
    if (!file.Open("seed.tmp", true) || !root.Save(file) || !file.Close()) return {};
    std::ifstream in(folder + "/seed.tmp", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // The scratch file lies in the seed folder itself, so it is removed before it can count as a
    // seed.
    std::remove((folder + "/seed.tmp").c_str());
    return bytes;
}

void Put(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    GetPathResolver().SetProjectFolder(folder + "/");

    CScenarioData empty;
    empty.scenarioKey.Assign("seed");
    const std::vector<uint8_t> minimal = Payload(folder, empty);
    Put(folder, "minimal", minimal);

    CScenarioData full;
    full.scenarioKey.Assign("seed");
    CItemData base;
    CRecord* last = nullptr;
    // The base object serves only as the factory. The first item becomes the list head and each
    // later one hangs on the previous one's next; ids start at 1, so kind 0 gets id 1.
    for (int kind = 0; kind < CItemData::kKindCount; ++kind) {
        CItemData* item = base.CreateByKind(kind);
        item->id = kind + 1;
        (last ? last->next : full.itemList) = item;
        last = item;
    }
    CMagicData magicBase;
    last = nullptr;
    for (int kind = 0; kind < CMagicData::kKindCount; ++kind) {
        CMagicData* magic = magicBase.CreateByKind(kind);
        magic->id = kind + 1;
        (last ? last->next : full.magicList) = magic;
        last = magic;
    }
    const std::vector<uint8_t> kinds = Payload(folder, full);
    Put(folder, "kinds", kinds);

    // The same bytes as a version-202 file (its summon is last, so the layouts agree).
    std::vector<uint8_t> old = kinds;
    const uint32_t version = 202;
    // The version word follows the key text: a 4-byte length, the characters and one terminator.
    // For "seed" that is offset 4 + 4 + 1 = 9.
    std::memcpy(old.data() + 4 + full.scenarioKey.length + 1, &version, 4);
    Put(folder, "old", old);
    return minimal.empty() || kinds.empty() ? 1 : 0;
}
