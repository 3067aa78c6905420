// A small game the project writer makes, loaded in-process the way start-up and the play phase
// load one, for built-in rows that need a world: a 6 x 6 map of two surface kinds with a wall,
// two character definitions, two groups, faces and item pictures, window skins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/app/BuiltinRows.h"
#include "tools/pack/Check.h"
#include "tools/pack/TempFolder.h"

namespace apptest {

// The world of the row project, in the colours of its pictures.
namespace rowworld {

constexpr const char* kKey = "ROWTEST001";  // the scenario key: pictures are scrambled with it
constexpr int32_t kSide = 6;                // the map "A.map" is kSide x kSide cells
// Surface kinds: 1 grass (the fill, height 0), 2 stone; object kind 1 a wall of height 3 that
// nobody stands on, at cell (kWallX, kWallY) on stone.
constexpr int32_t kGrass = 1;
constexpr int32_t kStone = 2;
constexpr int32_t kWall = 1;
constexpr int32_t kWallX = 0;
constexpr int32_t kWallY = 5;
constexpr uint32_t kGrassColour = 0x40A040;
constexpr uint32_t kStoneColour = 0x909090;
constexpr uint32_t kWallColour = 0xB04020;
// Character definitions 1 "勇者" and 2 "魔物": life 100 (constant curves), speed 7 steps a
// second, highest level 20; one standing frame of height 2 per direction, all of one colour.
constexpr int32_t kHero = 1;
constexpr int32_t kBeast = 2;
constexpr int32_t kHighestLevel = 20;
constexpr uint32_t kHeroColour = 0x2040E0;
constexpr uint32_t kBeastColour = 0xE0C020;
// Groups 1 and 2: 1 hostile toward 2, 2 friendly toward 1.
constexpr int32_t kGroupA = 1;
constexpr int32_t kGroupB = 2;
// "_Face.bmp": ten faces of 128 x 128, five to a row, face n (from 1) of FaceColour(n).
constexpr uint32_t FaceColour(int face) {
    return 0x102030u + uint32_t(face) * 0x0A1408u;
}
// "_Item.bmp": 256 x 64, the left half kItemColourA, the right kItemColourB.
constexpr uint32_t kItemColourA = 0xC08040;
constexpr uint32_t kItemColourB = 0x4080C0;
// "_Frame.bmp" (128 x 96, 16-pixel cells): the frame pieces (columns 2-4) kFrameColour, the
// back pieces (columns 5-7) kBackColour, the marks (columns 0-1) kMarkColour.
constexpr uint32_t kFrameColour = 0xE0E0E0;
constexpr uint32_t kBackColour = 0x203060;
constexpr uint32_t kMarkColour = 0xF0F000;

}  // namespace rowworld

// Adds the row world to a project description: the scenario's kinds, characters and groups,
// the map "A.map" (replacing any map of that file) and the pictures, scrambled with `key`.
void AddRowWorld(kestu::pack::Json& project, const std::string& key);

// Built-in rows on the row project: the host with a main window and screen buffers, the
// project written into a TempFolder and loaded with LoadScenarioData and LoadSystemResources,
// the world reset as a new game resets it (ResetGameState over the row's module), then
// "A.map" loaded. Rows run through RunMain.
class ProjectRowTest : public BuiltinRowTest {
public:
    kestu::pack::TempFolder temp_;
    std::filesystem::path game_ = temp_.Path() / "game";
    // The description; a test changes it and calls LoadProject again.
    kestu::pack::Json project_;

    // Writes project_ into game_ afresh and loads it as SetUp does (the old world gone).
    void LoadProject();
    // ResetGameState with the current module as the game's script: its variables are made
    // again, every character goes, the map is the empty one.
    void ResetWorld();
    // LoadMapFile of the project's map (default "A.map").
    bool LoadMap(const char* name = "A.map");

protected:
    void SetUp() override;
    void TearDown() override;

private:
    void UnloadProject();
};

}  // namespace apptest
