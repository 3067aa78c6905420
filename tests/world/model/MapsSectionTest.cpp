// The writer's "maps" section: the files it writes, as the player's map loader reads them, and
// the descriptions it refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ProjectLoading.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/ScenarioData.h"
#include "scenario/Sheets.h"
#include "tests/scenario/ByteBuilder.h"
#include "tests/world/Fixtures.h"
#include "tests/world/StackText.h"
#include "tools/pack/BitmapsSection.h"
#include "tools/pack/FilesSection.h"
#include "tools/pack/MapsSection.h"
#include "tools/pack/Project.h"
#include "tools/pack/ScenarioSection.h"
#include "tools/pack/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace kestu::pack;
using kestu::test::ByteBuilder;

// Surface kind 1 (heights 0-3), object kinds 1 (height 1) and 2 (height 4).
const char kScenario[] = R"("scenario": {
        "scenarioKey": "鍵",
        "surfaces": [ { "lowestHeight": 0, "highestHeight": 3,
                        "frames": [[0, 0], [40, 0], [80, 0], [120, 0]] } ],
        "objects": [ { "height": 1, "frames": [[0, 0]] }, { "height": 4, "frames": [[40, 0]] } ]
    })";

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The 1 x 1 map "T": a surface of kind 1, height 1, dir 4, carrying an object of kind 2,
// height 3; the whole payload, its empty leading text first.
std::vector<uint8_t> MapTPayload() {
    return ByteBuilder()
        .Str("")
        .U32(203)
        .Str("T")
        .Str("")
        .Str("_Map.bmp")
        .U32(128)
        .U32(128)
        .U32(1)
        .U32(1)
        .U32(0)
        .I32(0)
        .I32(1)
        .I32(4)
        .I32(0)
        .U32(1)
        .U32(1)
        .U32(0)
        .I32(0)
        .I32(3)
        .I32(4)
        .I32(0)
        .U32(2)
        .Bytes();
}

class MapsSectionTest : public ::testing::Test {
protected:
    kestu::HeadlessHost host_;
    kestu::ScopedHost scoped_{host_};
    TempFolder temp_;
    fs::path game_ = temp_.Path() / "game";

    void TearDown() override {
        delete g_currentMap;
        g_currentMap = new CMap(0, 0);
        delete g_scenarioData;
        g_scenarioData = nullptr;
    }

    bool Pack(const std::string& json, std::vector<std::string>& errors) {
        const fs::path description = temp_.Path() / "d.json";
        std::ofstream(description) << json;
        return PackDescription(description, game_, errors);
    }
    void PackOrFail(const std::string& json) {
        std::vector<std::string> errors;
        ASSERT_TRUE(Pack(json, errors)) << Joined(errors);
    }
    // The payload of a written map file, its envelope removed.
    std::vector<uint8_t> Payload(const std::string& file) const {
        std::ifstream in(game_ / "MAP" / file, std::ios::binary);
        const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
        std::vector<uint8_t> payload;
        EXPECT_TRUE(CDataFile::UnscrambleBytes(image.data(), image.size(), kMapFileKey, payload));
        return payload;
    }
    // The written project as the player has it: its scenario loaded.
    void LoadScenario() {
        GetPathResolver().SetProjectFolder(game_.string() + "/");
        ASSERT_TRUE(LoadScenarioData("Main.ks2"));
    }
    std::string LastBox() const { return host_.BoxLines().empty() ? "" : host_.BoxLines().back(); }
};

TEST_F(MapsSectionTest, AWrittenMapIsTheOneCellMapByteForByteAndLoadsAsTheCurrentMap) {
    PackOrFail(std::string("{") + kScenario + R"(,
        "maps": [
            { "file": "T.map", "name": "T", "width": 1, "height": 1,
              "fill": [ { "height": 1, "kind": 1, "objects": [ { "kind": 2, "height": 3 } ] } ] },
            { "file": "村.map", "mapFunction": "村の関数", "markerX": -5, "markerY": 7,
              "width": 3, "height": 2,
              "fill": [ { "kind": 1, "dir": 2, "effect": 16 } ],
              "cells": [ { "x": 2, "y": 1, "stack": [
                  { "height": 2, "kind": 1, "objects": [ { "kind": 1 }, { "gap": 1 } ] },
                  { "gap": 3, "dir": -1 } ] } ] }
        ]
    })");
    EXPECT_EQ(Payload("T.map"), MapTPayload());

    LoadScenario();
    ASSERT_TRUE(LoadMapFile("T.map"));
    EXPECT_STREQ(g_currentMap->name.text, "T");
    EXPECT_EQ(worldtest::CellText(*g_currentMap, 0, 0), "1:0+1[2:0+3]");
    EXPECT_EQ(g_currentMap->GetCell(0, 0)->kind,
              static_cast<CSurfaceData*>(g_scenarioData->surfaceList));

    ASSERT_TRUE(LoadMapFile("村.map"));
    const CMap& village = *g_currentMap;
    EXPECT_STREQ(village.name.text, "\x96\xa2\x92\xe8");  // the new map's "未定"
    EXPECT_STREQ(village.mapFunction.text, "\x91\xba\x82\xcc\x8a\xd6\x90\x94");
    EXPECT_EQ(village.markerX.value, -5);
    EXPECT_EQ(village.markerY.value, 7);
    EXPECT_EQ(village.width, 3);
    EXPECT_EQ(worldtest::CellText(village, 0, 0), "1:0+0d2e16");
    // An object's height is its kind's unless given.
    EXPECT_EQ(worldtest::CellText(village, 2, 1), "1:0+2[1:0+1,0:1+0] | 0:3+0d-1");
    EXPECT_TRUE(host_.BoxLines().empty()) << LastBox();
}

TEST_F(MapsSectionTest, EntriesFromCodeWithAnotherVersion) {
    Project project;
    std::vector<std::string> errors;
    Checker check;
    ASSERT_TRUE(ParseDescription(std::string("{") + kScenario + "}", project, check));
    MapsSection::Entry entry;
    entry.file = "Old.map";
    entry.width = 2;
    entry.height = 1;
    entry.version = 202;
    entry.fill = {{0, 1, 4, 0, 1, {}}};
    entry.cells.push_back({1, 0, {{0, 2, 4, 0, 1, {{0, 9, 4, 0, 2}}}}});
    project.Get<MapsSection>().entries.push_back(entry);
    ASSERT_TRUE(project.Write(game_, errors)) << Joined(errors);

    LoadScenario();
    ASSERT_TRUE(LoadMapFile("Old.map"));
    EXPECT_NE(LastBox().find("古いバージョン 2.02 のデータファイルです。"), std::string::npos)
        << LastBox();
    EXPECT_EQ(worldtest::CellText(*g_currentMap, 1, 0), "1:0+2[2:0+9]");
}

// Damaged files through the files section's envelope: each is refused with the map message and
// leaves a consistent map current.
TEST_F(MapsSectionTest, CutAndForeignFilesShowTheMapMessage) {
    const std::vector<uint8_t> whole = MapTPayload();
    Project project;
    auto& files = project.Get<FilesSection>();
    // Inside the leading text's length, after it, after the version, the name, the sides,
    // inside the surface and inside the object.
    const size_t cuts[] = {0, 3, 5, 9, 15, 41, 49, 60, 77, 90, 100};
    for (size_t cut : cuts)
        files.AddEnveloped("MAP/Cut" + std::to_string(cut) + ".map", kMapFileKey,
                           std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
    files.AddEnveloped("MAP/Foreign.map", "NotTheMapEnvelopeKey", whole);
    project.Get<ScenarioSection>().root->scenarioKey.Assign("key");
    std::vector<std::string> errors;
    ASSERT_TRUE(project.Write(game_, errors)) << Joined(errors);
    LoadScenario();
    std::vector<std::string> names;
    for (size_t cut : cuts) names.push_back("Cut" + std::to_string(cut) + ".map");
    names.push_back("Foreign.map");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(LoadMapFile(name.c_str()));
        EXPECT_NE(LastBox().find("\\\"" + name + "\\\"\\nKestu II マップファイルではありません。"),
                  std::string::npos)
            << LastBox();
        const CMap& map = *g_currentMap;
        for (int32_t i = 0; i < map.width * map.height; ++i) EXPECT_NE(map.cells[i], nullptr);
    }
}

TEST_F(MapsSectionTest, Refusals) {
    struct Case {
        const char* label;
        std::string maps;  // the "maps" value
        bool withScenario;
        const char* fault;  // a line of the report begins with it
    };
    const Case cases[] = {
        {"a surface kind the scenario lacks",
         R"([{"file": "a.map", "width": 1, "height": 1, "fill": [{"kind": 7}]}])", true,
         "maps[0].fill[0].kind: names no surface kind of the \"scenario\" section: 7"},
        {"an object kind the scenario lacks",
         R"([{"file": "a.map", "width": 2, "height": 1,
              "cells": [{"x": 1, "y": 0, "stack": [{"objects": [{}, {"kind": 3}]}]}]}])",
         true, "maps[0].cells[0].stack[0].objects[1].kind: names no object kind"},
        {"kinds without a scenario",
         R"([{"file": "a.map", "width": 1, "height": 1, "fill": [{"kind": 1}]}])", false,
         "maps[0].fill[0].kind: names a surface kind, but the project has no \"scenario\""},
        {"a side beyond the cap", R"([{"file": "a.map", "width": 1025, "height": 1}])", true,
         "maps[0].width: must be from 0 to 1024"},
        {"a negative side", R"([{"file": "a.map", "width": 1, "height": -1}])", true,
         "maps[0].height: must be from 0 to 1024"},
        {"a cell outside the grid",
         R"([{"file": "a.map", "width": 2, "height": 2, "cells": [{"x": 2, "y": 0, "stack": [{}]}]}])",
         true, "maps[0].cells[0]: lies outside the 2 x 2 grid: (2, 0)"},
        {"an empty stack",
         R"([{"file": "a.map", "width": 2, "height": 2, "cells": [{"x": 1, "y": 1, "stack": []}]}])",
         true, "maps[0].cells[0].stack: is an empty stack"},
        {"an empty fill", R"([{"file": "a.map", "width": 2, "height": 2, "fill": []}])", true,
         "maps[0].fill: is an empty stack"},
        {"a version beyond 32 bits",
         R"([{"file": "a.map", "width": 1, "height": 1, "version": 4294967296}])", true,
         "maps[0].version: must be a whole number"},
        {"a field nobody reads",
         R"([{"file": "a.map", "width": 1, "height": 1, "fill": [{"colour": 1}]}])", true,
         "maps[0].fill[0].colour: unknown field"},
        {"a map without its size", R"([{"file": "a.map"}])", true, "maps[0].width: missing"},
        {"the same file twice",
         R"([{"file": "a.map", "width": 1, "height": 1}, {"file": "A.MAP", "width": 1, "height": 1}])",
         true, "maps[1].file: names the same file as maps[0].file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string json = "{";
        if (c.withScenario) json += std::string(kScenario) + ",";
        json += "\"maps\": " + c.maps + "}";
        std::vector<std::string> errors;
        EXPECT_FALSE(Pack(json, errors));
        bool found = false;
        for (const std::string& e : errors) found = found || e.rfind(c.fault, 0) == 0;
        EXPECT_TRUE(found) << Joined(errors);
        EXPECT_FALSE(fs::exists(game_));  // nothing written
    }
}

// The renderer on sheets the writer scrambled and the player's sheet loaders restored draws
// what it draws on the harness's own sheets.
TEST_F(MapsSectionTest, WriterMadeSheetsDrawAsTheHarnessSheets) {
    std::vector<uint32_t> own;
    std::vector<uint32_t> loaded;
    {
        worldtest::WorldHarness h;
        const worldtest::Fixture room = worldtest::RoomFixture(h);
        worldtest::RenderFixture(room, 1, {});
        own.assign(h.screen.pixels, h.screen.pixels + 640 * 480);

        Project project;
        auto& bitmaps = project.Get<BitmapsSection>();
        for (const auto& [path, sheet] : {std::pair{"DATA/_Surface.bmp", &g_surfaceSheet},
                                          {"DATA/_Object.bmp", &g_objectSheet}}) {
            auto& entry = bitmaps.Add(path, sheet->width, sheet->height);
            entry.pixels.assign(sheet->pixels,
                                sheet->pixels + size_t(sheet->width) * sheet->height);
            entry.key = h.Scenario().scenarioKey.text;
        }
        std::vector<std::string> errors;
        ASSERT_TRUE(project.Write(game_, errors)) << Joined(errors);

        h.Scenario().systemColors[0] = worldtest::kSheetKey;
        g_surfaceSheet.Free();
        g_objectSheet.Free();
        GetPathResolver().SetProjectFolder(game_.string() + "/");
        ASSERT_TRUE(GetPathResolver().ChangeDirectory("DATA"));
        ASSERT_TRUE(LoadSurfaceSheet(true));
        ASSERT_TRUE(LoadObjectSheet(true));
        worldtest::RenderFixture(room, 1, {});
        loaded.assign(h.screen.pixels, h.screen.pixels + 640 * 480);
    }
    EXPECT_TRUE(own == loaded);
}

}  // namespace
