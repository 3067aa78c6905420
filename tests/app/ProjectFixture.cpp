// The row project: its description, writing and loading, the world reset and the teardown.
#include "tests/app/ProjectFixture.h"

#include "app/AppState.h"
#include "app/MainLoop.h"
#include "app/ProjectLoading.h"
#include "app/builtins/CharaBuiltins.h"
#include "platform/DisplayMode.h"
#include "platform/FrameStep.h"
#include "platform/Input.h"
#include "platform/MainWindow.h"
#include "platform/NativeWindow.h"
#include "platform/PathResolver.h"
#include "platform/ScreenBuffers.h"
#include "platform/host/Font.h"
#include "scenario/ScenarioData.h"
#include "scenario/Sheets.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "tools/pack/Project.h"
#include "world/model/CharaList.h"
#include "world/model/GameState.h"
#include "world/model/Map.h"
#include "world/model/TargetOrigin.h"
#include "world/model/UseLog.h"
#include "world/view/MapRender.h"
#include "world/view/Particles.h"
#include "world/view/View.h"
#include "world/window/SystemResources.h"

namespace apptest {

using kestu::pack::Json;
using namespace rowworld;

namespace {

constexpr uint32_t kSheetKey = 0xFF00FF;  // the scenario's colour key (the default)

Json Area(int x, int y, int w, int h, uint32_t colour) {
    return Json::object({{"x", x}, {"y", y}, {"w", w}, {"h", h}, {"color", colour}});
}

Json Picture(const std::string& name, const std::string& key, int w, int h, uint32_t fill,
             Json areas = Json::array()) {
    return Json::object({{"path", "DATA/" + name},
                         {"key", key},
                         {"width", w},
                         {"height", h},
                         {"fill", fill},
                         {"areas", std::move(areas)}});
}

// Equal start and end give a flat curve, so a value expected by a row does not depend on the
// character's level.
Json Curve(int value) {
    return Json::object({{"start", value}, {"end", value}, {"exponent", 1.0}});
}

// Two character definitions of one standing frame per direction (the hero at sheet column 0,
// the beast at 160), two groups, two surface kinds and a wall; the 6 x 6 map of grass with
// stone at (2, 2) and under the wall at (0, 5).
constexpr const char* kWorldText = R"({
    "groups": [
        {"name": "旅人", "relations": [{"id": 2, "relation": 2}]},
        {"name": "魔物", "relations": [{"id": 1, "relation": 0}]}
    ],
    "charas": [
        {"name": "勇者", "graphicSets": [{"slots": [[{"duration": 8, "height": 2,
            "sheetX": [0, 40, 80, 120], "sheetY": [0, 0, 0, 0]}]]}]},
        {"name": "魔物", "graphicSets": [{"slots": [[{"duration": 8, "height": 2,
            "sheetX": [160, 200, 240, 280], "sheetY": [0, 0, 0, 0]}]]}]}
    ],
    "surfaces": [
        {"name": "草原", "lowestHeight": 0, "highestHeight": 0, "frames": [[0, 0]]},
        {"name": "石畳", "lowestHeight": 0, "highestHeight": 0, "frames": [[40, 0]]}
    ],
    "objects": [{"name": "壁", "height": 3, "frames": [[0, 0]], "standable": 0}],
    "map": {"file": "A.map", "name": "試しの原", "mapFunction": "MapA", "width": 6, "height": 6,
        "fill": [{"kind": 1}],
        "cells": [{"x": 0, "y": 5, "stack": [{"kind": 2, "objects": [{"kind": 1}]}]},
                  {"x": 2, "y": 2, "stack": [{"kind": 2}]}]}
})";

}  // namespace

// Lays the row world into a description that may already hold other things: the four scenario
// lists are replaced whole, the map and pictures only where file or path match, and the rest
// stays. Calling it twice therefore gives the same world as calling it once.
void AddRowWorld(Json& project, const std::string& key) {
    const Json world = Json::parse(kWorldText);
    Json& scenario = project["scenario"];
    // The lists are replaced, not extended, because the map and the relations refer to entries by
    // their place, counted from 1: kind 2 at (2, 2) is the second surface. Entries left in front
    // would shift those numbers.
    for (const char* list : {"groups", "charas", "surfaces", "objects"})
        scenario[list] = world[list];
    // Both characters get the same figures, so hero and beast differ only in name, group relations
    // and sheet column.
    for (Json& chara : scenario["charas"]) {
        chara["highestLevel"] = kHighestLevel;
        chara["growth"] = Json::object({{"actionGauge", Curve(10)},
                                        {"life", Curve(100)},
                                        {"magicGauge", Curve(20)},
                                        {"attack", Curve(10)},
                                        {"defense", Curve(5)},
                                        {"walkSpeed", Curve(7)},
                                        {"hitRate", Curve(90)},
                                        {"magicHitRate", Curve(80)}});
    }

    Json& maps = project["maps"];
    // A missing key reads as null and becomes an empty list; maps already there are kept.
    if (!maps.is_array()) maps = Json::array();
    for (size_t i = 0; i < maps.size(); ++i) {
        // An "A.map" of another size, such as the 4 x 4 one of PlayRun, gives way to this 6 x 6
        // one. The loop ends at once because the erase shifted the indices.
        if (maps[i]["file"] == "A.map") {
            maps.erase(i);
            break;
        }
    }
    maps.push_back(world["map"]);

    Json& pictures = project["bitmaps"];
    if (!pictures.is_array()) pictures = Json::array();
    Json faces = Json::array();
    // Ten faces of 128 x 128 in two rows of five, which fills the 640 x 256 sheet. Face 7 is
    // column 6 % 5 = 1 and row 6 / 5 = 1, so it starts at (128, 128).
    for (int face = 1; face <= 10; ++face)
        faces.push_back(
            Area(128 * ((face - 1) % 5), 128 * ((face - 1) / 5), 128, 128, FaceColour(face)));
    // The areas have to agree with the sheet positions in kWorldText. The hero's four directions
    // at x 0 to 120, each 40 wide, fill the area 0 to 159, and the beast's begin at 160; grass is
    // surface column 0 and stone column 40. What no area covers on these two sheets keeps the
    // colour key.
    const Json added[] = {
        Picture(
            "_Character.bmp", key, 320, 61, kSheetKey,
            Json::array({Area(0, 0, 160, 41, kHeroColour), Area(160, 0, 160, 41, kBeastColour)})),
        Picture(
            "_Surface.bmp", key, 80, 100, kSheetKey,
            Json::array({Area(0, 0, 40, 100, kGrassColour), Area(40, 0, 40, 100, kStoneColour)})),
        Picture("_Object.bmp", key, 40, 100, kWallColour),
        Picture("_Face.bmp", key, 640, 256, 0, faces),
        Picture("_Item.bmp", key, 256, 64, kItemColourA,
                Json::array({Area(128, 0, 128, 64, kItemColourB)})),
        Picture("_Compass.bmp", key, 256, 64, 0x808080),
        Picture("_Frame.bmp", key, 128, 96, kMarkColour,
                Json::array({Area(32, 0, 48, 96, kFrameColour), Area(80, 0, 48, 96, kBackColour)})),
        Picture("_Graph.bmp", key, 128, 64, 0x40C040),
    };
    for (const Json& picture : added) {
        for (size_t i = 0; i < pictures.size(); ++i) {
            // Matched by path, so a picture of the same name is replaced and others in the
            // description stay.
            if (pictures[i]["path"] == picture["path"]) {
                pictures.erase(i);
                break;
            }
        }
        pictures.push_back(picture);
    }
}

void ProjectRowTest::SetUp() {
    // The base comes first here and last in TearDown, so what this class makes lives wholly within
    // the base's set-up.
    BuiltinRowTest::SetUp();
    host_.SetBoxSink(nullptr);
    ASSERT_NE(RegisterMainWindowClass(nullptr), 0);
    g_mainWindow = new CMainWindow(nullptr);
    InitDisplayMode(g_mainWindow->hwnd);
    CreateScreenBuffers();
    // Points into the window object, so it is valid only as long as g_mainWindow lives.
    g_screen = &g_mainWindow->backBuffer;
    SetFrameRate(30);
    // The frame clock, the rate and the key states are globals shared by all tests in the process.
    // Without clearing them, a time or a held key from the test before would reach into this one.
    g_lastFrameTime = g_fpsMarkTime = g_measuredFPS = 0;
    g_fpsFrameCount = 0;
    std::fill(std::begin(g_keyNow), std::end(g_keyNow), 0);
    std::fill(std::begin(g_keyPrev), std::end(g_keyPrev), 0);
    SetDefaultActionBindings();
    project_ = Json::parse(R"({
        "scenario": {"scenarioKey": "ROWTEST001", "title": "行の試し", "startMap": "A.map"},
        "maps": [],
        "bitmaps": []
    })");
    AddRowWorld(project_, kKey);
    // Has to be set before LoadProject, which performs this test's first reset.
    g_firstReset = true;
    // A fatal failure in there returns only from LoadProject, but gtest then skips the test body.
    LoadProject();
}

// Can be called again after a change to project_: it drops the loaded world, writes the folder
// anew and loads from it. The order matters: the resolver must know the folder before files are
// asked for by bare name, and the scenario is loaded before the resources, the reset and the map.
void ProjectRowTest::LoadProject() {
    UnloadProject();
    std::filesystem::remove_all(game_);
    kestu::pack::Project project;
    kestu::pack::Checker check;
    project.Parse(project_, check);
    ASSERT_FALSE(check.HasErrors()) << check.Errors().front();
    std::vector<std::string> errors;
    ASSERT_TRUE(project.Write(game_, errors)) << errors.front();
    GetPathResolver().SetProjectFolder(game_.string() + "/");
    ASSERT_TRUE(LoadScenarioData("Main.ks2"));
    ASSERT_TRUE(LoadSystemResources());
    ResetWorld();
    ASSERT_TRUE(LoadMap());
}

void ProjectRowTest::ResetWorld() {
    // A module lays its variables out once: before the first row has compiled into it, the
    // reset runs over a module of its own, so the row's variables are laid out afresh.
    CScript scratch;
    // The variable "r" serves as the sign that a row has been compiled into the module. If it is
    // found, the reset runs over the module itself; if not, over the scratch one.
    const bool built = module->FindVariable(CString("r")) != nullptr;
    g_script = built ? module : &scratch;
    ResetGameState();
    // Only the scratch module's variables are freed; those of a compiled row stay for it to use.
    if (!built) scratch.FreeVariables();
    // g_script is set only while the reset runs. It must not outlast this function, as it may
    // point at the local scratch module.
    g_script = nullptr;
}

bool ProjectRowTest::LoadMap(const char* name) {
    return LoadMapFile(name);
}

// Works on an empty world as well as a loaded one, since LoadProject calls it before the first
// load and TearDown calls it at the end. The pointers to single characters are cleared before the
// characters are freed, so none of them is left dangling.
void ProjectRowTest::UnloadProject() {
    g_currentChara = nullptr;
    g_targetOrigin = nullptr;
    ClearTargetCharas();
    ClearMapCharas();
    FreeUnownedCharas();
    ClearGameState();
    ClearUseRecords();
    ClearSpriteParticles();
    ClearLineParticles();
    ClearTextParticles();
    delete g_currentMap;
    // A 0 x 0 map takes the place of the old one, so g_currentMap points at a map even between
    // projects, while g_scenarioData stays null until the next load.
    g_currentMap = new CMap(0, 0);
    delete g_scenarioData;
    g_scenarioData = nullptr;
}

void ProjectRowTest::TearDown() {
    DeleteCallFrames();
    UnloadProject();
    g_systemFont.reset();
    g_bitmapFont.reset();
    g_charaSheet.Free();
    g_surfaceSheet.Free();
    g_objectSheet.Free();
    // The handle is copied out because the object holding it is deleted before the window is
    // destroyed.
    const WindowHandle window = g_mainWindow->hwnd;
    delete g_mainWindow;  // unlinked first, so destroying the window runs no shutdown
    g_mainWindow = nullptr;
    DestroyWindow(window);
    g_uiFont.reset();
    // The view's direction, origin and centre outlive the test as globals; a row that turned or
    // moved the view would otherwise change what the next one draws.
    g_renderDir = 0;
    g_renderOriginX = g_renderOriginY = 0;
    g_renderCenterX = g_renderCenterY = g_renderCenterZ = 0;
    g_animateFlag = 0;
    BuiltinRowTest::TearDown();
}

}  // namespace apptest
