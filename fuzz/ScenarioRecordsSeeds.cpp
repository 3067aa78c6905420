// Seeds for the scenario records fuzz target: the byte-exact record fixtures, each behind the
// byte that picks its class.
#include <fstream>
#include <string>
#include <vector>

#include "tests/scenario/RecordFixtureBytes.h"

using kestu::test::Bytes;

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    // The first byte: the class's index in the target's table (the growth curve last).
    const std::vector<std::pair<uint8_t, Bytes>> seeds = {
        {0, kestu::test::GroupBytes(false)},    {0, kestu::test::GroupBytes(true)},
        {1, kestu::test::SkillBytes(false)},    {1, kestu::test::SkillBytes(true)},
        {2, kestu::test::AttributeBytes(true)}, {3, kestu::test::DisorderBytes(false)},
        {3, kestu::test::DisorderBytes(true)},  {4, kestu::test::ItemClassBytes()},
        {5, kestu::test::EquipPlaceBytes()},    {6, kestu::test::SkillLevelBytes()},
        {7, kestu::test::DisorderLinkBytes()},  {10, kestu::test::ItemClassListBytes()},
        {13, kestu::test::GrowthBytes()},
    };
    int n = 0;
    for (const auto& [pick, bytes] : seeds) {
        std::ofstream out(std::string(argv[1]) + "/record" + std::to_string(n++), std::ios::binary);
        out.put(static_cast<char>(pick));
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return 0;
}
