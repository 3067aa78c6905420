// The world test harness: a scenario of map kinds, synthetic sheets whose chips are coloured by
// (kind, variant, height) and carry an orientation mark, the screen surface, the current map,
// and the generated maps of the frame benchmark. No test framework inside, so the benchmark
// compiles it in too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "scenario/MapKindData.h"
#include "scenario/ScenarioData.h"
#include "world/model/Map.h"

namespace worldtest {

// Surface kinds of the harness scenario.
enum SurfaceKindId : int32_t {
    kGround = 1,  // heights 0-3, one picture for every direction
    kFloor = 2,   // heights 0-3, a picture per direction
    kWaterA = 3,  // animated: after 2 passes it turns into kWaterB, and back
    kWaterB = 4,
    kNarrow = 5,   // pictures for heights 2-4 only
    kLost = 6,     // after 1 pass it turns into a kind no record has
    kBlocked = 7,  // not walkable
};

// Object kinds.
enum ObjectKindId : int32_t {
    kWall = 1,        // height 3, a picture per direction, cut away into kCutWall
    kCutWall = 2,     // height 1, four variants
    kBox = 3,         // height 2, standable
    kTree = 4,        // large, height 4
    kFlagA = 5,       // height 1, after 1 pass it turns into kFlagB
    kFlagB = 6,       // height 5, after 1 pass back into kFlagA
    kLostWall = 7,    // a wall whose cut-away kind no record has
    kFlat = 8,        // height 0, standable
    kLostObject = 9,  // after 1 pass it turns into a kind no record has
};

// An id that no record of either list has.
constexpr int32_t kMissingKind = 99;

constexpr uint32_t kSheetKey = 0xFF00FF;  // the colour key of both sheets
constexpr uint32_t kMarkColor = 0x202020;

// The colour of a chip's top face; its sides are darker shades of it.
uint32_t ChipColor(bool object, int32_t kind, int variant, int32_t height);

// The harness scenario: its kind lists, resolved against each other.
std::unique_ptr<CScenarioData> MakeKindScenario();

// Draws every chip of the root's kinds into the two sheets and points the kinds' frame tables
// at them.
void BuildSheets(CScenarioData& root);

// While one lives: g_scenarioData is its scenario, g_screen its screen, the sheets are its own,
// the render and view globals start from 0. The destructor puts back the screen and the
// scenario, frees the sheets and leaves a 0 x 0 map current.
class WorldHarness {
public:
    WorldHarness();
    ~WorldHarness();
    WorldHarness(const WorldHarness&) = delete;
    WorldHarness& operator=(const WorldHarness&) = delete;

    CScenarioData& Scenario() { return *root_; }
    CSurfaceData* Surface(int32_t id) const;
    CObjectData* Object(int32_t id) const;

    // Makes `map` the current map (deleting the one before); answers it.
    CMap& UseMap(CMap* map);
    // Centres the view on (cx, cy, h) in direction d and renders the current map.
    void RenderCentered(int d, int32_t cx, int32_t cy, int32_t h, int32_t animate = 0);

    CBitmap screen{640, 480};

private:
    std::unique_ptr<CScenarioData> root_;
    CBitmap* savedScreen_;
    CScenarioData* savedScenario_;
};

// Stacks of the harness kinds, built from code.
CMapSurface* NewSurface(const WorldHarness& h, int32_t x, int32_t y, int32_t gap, int32_t height,
                        int32_t kind, int32_t dir = kNoDirection);
CMapObject* NewObject(const WorldHarness& h, int32_t x, int32_t y, int32_t gap, int32_t kind,
                      int32_t dir = kNoDirection);
// Replaces the stack of cell (x, y) by `bottom` (its chain).
void PutStack(CMap& map, int32_t x, int32_t y, CMapSurface* bottom);

// The frame benchmark's map: side x side cells of heights 1-3, a quarter with a second surface
// above a gap, a fifth with objects, walled rooms of 8 x 8 cells with an opening, effects 70 %
// plain, 20 % half-transparent, 10 % dark or light, a tenth animated.
CMap* GenerateBenchMap(const WorldHarness& h, int32_t side, uint32_t seed);

}  // namespace worldtest
