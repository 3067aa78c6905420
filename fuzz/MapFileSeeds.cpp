// Seeds for the map file target: payloads that the project writer's "maps" section writes, from
// one cell to a room of walls and animated kinds, in the current and an older version.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SeedFile.h"
#include "app/ProjectLoading.h"
#include "platform/DataFile.h"
#include "tests/world/WorldHarness.h"
#include "tools/pack/MapsSection.h"
#include "tools/pack/Project.h"
#include "tools/pack/ScenarioSection.h"
#include "tools/pack/TempFolder.h"

namespace {

using kestu::pack::MapsSection;

MapsSection::Entry Entry(const std::string& file, int32_t width, int32_t height) {
    MapsSection::Entry e;
    e.file = file;
    e.width = width;
    e.height = height;
    e.fill = {{0, 1, 4, 0, worldtest::kGround, {}}};
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    kestu::pack::TempFolder temp;
    kestu::pack::Project project;
    project.Get<kestu::pack::ScenarioSection>().root = worldtest::MakeKindScenario();
    auto& maps = project.Get<MapsSection>().entries;

    MapsSection::Entry one = Entry("one.map", 1, 1);
    one.name = "T";
    one.fill = {{0, 1, 4, 0, 1, {{0, 3, 4, 0, 2}}}};
    maps.push_back(one);

    // A room: walls along two sides with an opening, a floor above a gap, boxes, trees,
    // animated water and flags, kinds without record, effects and directions of every kind.
    MapsSection::Entry room = Entry("room.map", 6, 5);
    room.mapFunction = "Room";
    for (int32_t y = 0; y < room.height; ++y) {
        for (int32_t x = 0; x < room.width; ++x) {
            MapsSection::Stack stack = {
                {0, 1 + (x + y) % 3, (x + y) % 5, 0, worldtest::kFloor, {}}};
            if ((x == 0 || y == 0) && y != 2)
                stack[0].objects.push_back({0, {}, x == 0 ? 0 : 1, 0, worldtest::kWall});
            if (x == 3 && y == 3) {
                stack[0].objects.push_back({0, {}, 4, 16, worldtest::kBox});
                stack.push_back(
                    {2, 1, 2, 1, worldtest::kWaterA, {{0, {}, 4, 2, worldtest::kFlagA}}});
            }
            if (x == 4 && y == 1) stack[0].objects.push_back({1, {}, 4, 0, worldtest::kTree});
            if (x == 5 && y == 4) stack = {{0, 2, -1, 0x20, worldtest::kLost, {{0, 1, 7, 0, 0}}}};
            room.cells.push_back({x, y, stack});
        }
    }
    maps.push_back(room);

    MapsSection::Entry old = room;
    old.file = "old.map";
    old.version = 202;
    maps.push_back(old);

    std::vector<std::string> errors;
    if (!project.Write(temp.Path() / "game", errors)) return 1;
    for (const char* name : {"one.map", "room.map", "old.map"}) {
        std::ifstream in(temp.Path() / "game" / "MAP" / name, std::ios::binary);
        const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
        std::vector<uint8_t> payload;
        if (!CDataFile::UnscrambleBytes(image.data(), image.size(), kMapFileKey, payload)) return 1;
        WriteSeed(folder, name, payload);
    }
    return 0;
}
