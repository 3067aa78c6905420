// The play harness: the world running on the headless host as a map function runs it. A main
// window, the map kinds and sheets of WorldHarness, character definitions built in code from the
// scenario records with a character sheet of their own, characters put on a map, and play
// frames in the order of one frame of ordinary play. Every frame folds a digest of the
// characters' state and the shared generator into a run hash. No test framework inside, so the
// frame benchmark compiles it in too.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/headless/HeadlessHost.h"
#include "scenario/CharaData.h"
#include "tests/world/WorldHarness.h"

class CChara;
class CGroup;

namespace worldtest {

// One frame of a motion chain.
struct FrameSpec {
    uint32_t duration = 8;  // drawing passes
    uint32_t height = 2;
    bool large = false;
};

// A motion slot: its chain and the count stored beside it (the chain's length unless given).
struct MotionSpec {
    std::vector<FrameSpec> frames;
    std::optional<uint32_t> count;
};

// A character definition: graphic sets, the stored set count (the sets held unless given),
// constant growth curves and the other fields the world reads.
struct CharaSpec {
    int32_t id = 0;
    std::string name;
    std::vector<std::vector<MotionSpec>> sets;  // per set, up to seven motion slots
    std::optional<uint32_t> setCount;
    int32_t dash = 200;              // percent
    CGrowthParam speed{7, 7, 1.0f};  // steps a second
    int32_t actionMax = 10;          // the gauges' maxima, constant curves
    int32_t lifeMax = 100;
    int32_t magicMax = 20;
    int32_t maxLevel = 99;
    std::string deathText;  // Shift-JIS; empty for none
    bool halfTransparent = false;
};

// Definitions of the harness scenario.
enum CharaDefId : int32_t {
    // Standing 2 frames of 8 passes; no action frames (it lunges); walking 2 frames per foot;
    // dashing 1 frame per foot; speed 7, dash 200 %; death text "down".
    kWalker = 1,
    // As the walker with an action of 3 frames of 2 passes, a second graphic set of other
    // colours and a large standing frame in set 1; speed 10.
    kFighter = 2,
};

// The regeneration rates of the harness scenario (exact in binary).
constexpr float kApStand = 0.5f, kApWalk = 0.25f, kApDash = 0.125f;
constexpr float kMpStand = 0.0625f, kMpWalk = 0.03125f, kMpDash = 0.015625f;
constexpr uint32_t kDeathTextColour = 0xF0F0A0;

// The walker and fighter specs, for tests that change one field.
CharaSpec WalkerSpec();
CharaSpec FighterSpec();
// The colour of a character frame's body: every (definition, set, motion, element) its own.
uint32_t CharaFrameColour(int32_t def, int set, int motion, int element);

class PlayHarness {
public:
    // Host (its limits throw std::runtime_error), main window, screen buffers, 30 frames a
    // second, default key bindings, the harness scenario with the walker and the fighter and
    // the character sheet, a 16-pixel system font, an 8 x 8 map of ground at height 1, the view
    // direction 0 centred on (4, 4, 1). The generator is seeded with 1.
    PlayHarness();
    // Every character, particle and list gone; the host, window and globals as before.
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    kestu::HeadlessHost host;

    WorldHarness& World() { return *world_; }
    CScenarioData& Scenario() { return world_->Scenario(); }
    CCharaData* Def(int32_t id) const;
    // Adds a definition (replacing one of that id) and rebuilds the character sheet.
    CCharaData* AddDef(const CharaSpec& spec);

    // The map characters go (ClearMapCharas), then `map` becomes current.
    CMap& UseMap(CMap* map);
    // width x height cells of ground of that height.
    CMap& UseFlatMap(int32_t width, int32_t height, int32_t groundHeight = 1);

    // A new character of the definition (null for a definition id that none has) put on the
    // map at (x, y) (height -1: any) facing dir in placement mode `mode`. Answers it, or null
    // (the character deleted) when it could not be put there.
    CChara* Spawn(int32_t def, int32_t x, int32_t y, int32_t dir = 3, int32_t level = 1,
                  int mode = 3, int32_t z = -1);
    // The operated character: g_currentChara := chara, the view centred on it.
    void Operate(CChara* chara);

    // The phases of a frame: Update (PeekAllMessage, ClearUseRecords, UpdateMapCharas), Render
    // (CMap::Render of the current map at the origin, in g_renderDir, animated), Particles
    // (sprite, line and text updates), Present (SyncFrame, FlipScreen); Fold folds the digest
    // into the run hash.
    void Update();
    void Render();
    void Particles();
    void Present();
    void Fold();
    // One frame of play as a map function runs it: PeekAllMessage, then the application's play
    // frame NormalProcess(1), then Fold. Without an operated character that is the way into the
    // game over.
    void Frame();
    void Frames(int count);
    // The world's frame alone, phase by phase, then Fold: for characters nobody operates.
    void WorldFrame();
    void WorldFrames(int count);

    // Holds or lets go an action's key from the next pump on.
    void Hold(int action);
    void Release(int action);
    // Presses an action's key for the next pump only.
    void Tap(int action);

    // The digest of now: for every map character in list order its cell, height, facing, step
    // and action state, fade, gauges and whether it stands on a cell, its level, kills, deaths,
    // experience, gauge changes, money, load and stack count; the sounds requested so far and
    // the particles alive; the generator's state; the view origin. FNV-1a over the values' bytes.
    uint64_t Digest() const;
    uint64_t RunHash() const { return runHash_; }
    int FramesRun() const { return frames_; }

private:
    kestu::ScopedHost scoped_{host};
    std::unique_ptr<WorldHarness> world_;
    uint64_t runHash_ = 0;
    int frames_ = 0;
};

// Builds the character sheet of every definition of `root`: each frame gets a slot per view
// direction, a figure of CharaFrameColour with a mark toward the direction, and the frame's
// sheet positions point at them. The sheet's colour key is kSheetKey.
void BuildCharaSheet(CScenarioData& root);

// ---- The walkers of the determinism run and of the frame benchmark -----------------------

// Every map character whose animation queue ran dry gets a new walk from the shared generator:
// one to three steps in a direction (a dash one time in four), a turn, or a wait of 1 to 15
// passes. Run before each frame's update, so no queue is empty when the characters update.
// With `only`, just the characters of that definition.
void QueueWalks(const CCharaData* only = nullptr);

// The walker run's set-up: the benchmark map of side x side cells (seed 2024) current, the
// generator seeded with kWalkerRunSeed, `count` walkers put on it from the generator (cells and
// facings, placement mode 0, so no two share a place), the first operated.
void SetUpWalkerRun(PlayHarness& h, int32_t side, int count);
// One frame of the run: QueueWalks, then the play frame; without `present` the world's phases
// without SyncFrame and FlipScreen, which the run hash does not see.
void WalkerFrame(PlayHarness& h, bool present);

// The determinism run: 600 frames of 30 walkers on the 32 x 32 map, the typical case of the
// frame benchmark.
constexpr int kWalkerRunFrames = 600;
constexpr int32_t kWalkerRunSide = 32;
constexpr int kWalkerRunCount = 30;
constexpr uint32_t kWalkerRunSeed = 99;

// ---- The fight run of the soak and of the frame benchmark ----------------------------------

// The fight's scenario records: groups A and B hostile to each other, F friendly towards A (A
// holds no entry for it: neutral back), made into the groups of the running game
// (InitGroups); an unarmed critical rate of 5 %, criticals of 150 %, and the facing factors
// front 100 %, side 125 %, back 150 %.
constexpr int32_t kFightGroupA = 1;
constexpr int32_t kFightGroupB = 2;
constexpr int32_t kFightGroupF = 3;
void MakeFightScenario(CScenarioData& root);

// The fighters' definitions: kFightDefBase + behaviour type for the types 0, 1, 2 and 4, the
// walker's pictures at the fighter's speed, sight 10; experience for the levels from 0 to
// 2000 over the 99 levels, a reward of 30 experience and 3 in money.
constexpr int32_t kFightDefBase = 20;
constexpr int32_t kFightTypes[] = {0, 1, 2, 4};
constexpr int32_t kFightSight = 10;

// While one lives: the fight's groups and definitions, and the generator seeded with
// kFightRunSeed; `perGroup` fighters of each group (the types in turn) on free cells of an
// open field of side x side cells of ground, A left of the centre, B right of it (over rows
// of a quarter of the field either way, at least 5), the type-4 fighters at the front. Nobody is
// operated. Its end takes the characters, then the groups.
class FightRun {
public:
    FightRun(PlayHarness& h, int32_t side, int perGroup);
    ~FightRun();
    FightRun(const FightRun&) = delete;
    FightRun& operator=(const FightRun&) = delete;

    // A fallen fighter whose fade is done is taken off the map and deleted; a new one of its
    // definition and group takes a free cell of its side. Answers how many were replaced.
    int ReplaceFallen();
    // One frame: ReplaceFallen, then the world's phases without SyncFrame and FlipScreen, then
    // Fold.
    void Frame();

private:
    CChara* Enter(CCharaData* def, CGroup* group);

    PlayHarness& h_;
    int32_t side_;
};

// The fight's groups (MakeFightScenario) and its fighters' definitions, in the harness scenario.
void AddFightDefs(PlayHarness& h);

// ---- The crowd of the frame benchmark and the crowd tests ----------------------------------

// While one lives: a side x side field of ground with the fight's groups and definitions, and
// the generator seeded with `seed`. Populate puts `count` characters on it, `fighters` of them
// fighters of the groups A and B in turn (the types 0, 1, 2 and 4 in turn; their highest level
// is 1, since each level reached draws and presents the whole map) and the rest walkers in no
// group; each takes a random cell, and where four cells were refused it shares the fifth's
// place (placement mode 2). Nobody is operated. Its end takes the characters, then the
// groups.
class CrowdRun {
public:
    CrowdRun(PlayHarness& h, int32_t side, uint32_t seed);
    ~CrowdRun();
    CrowdRun(const CrowdRun&) = delete;
    CrowdRun& operator=(const CrowdRun&) = delete;

    // Answers how many were put on the map.
    int Populate(int count, int fighters);
    // A horde: `count` fighters of the group (the types in turn) on random cells of the square
    // of `size` x `size` cells from (x, y), sharing places (placement mode 2). Answers how many
    // were put on the map.
    int Horde(int count, CGroup* group, int32_t x, int32_t y, int32_t size);
    // A fallen fighter whose fade is done is taken off the map and deleted; a new one of its
    // definition and group takes a random cell. Answers how many were replaced.
    int ReplaceFallen();
    // The walkers whose animation queue ran dry get a new walk (QueueWalks).
    void QueueWalks();
    // One frame: ReplaceFallen, QueueWalks, then the world's phases without SyncFrame and
    // FlipScreen, then Fold.
    void Frame();
    // A new character of the definition in the group (null: none) on a random cell; null when
    // it found no place.
    CChara* Enter(CCharaData* def, CGroup* group);

private:
    PlayHarness& h_;
    int32_t side_;
};

constexpr uint32_t kFightRunSeed = 77;
constexpr int kFightRunFrames = 3000;
constexpr int32_t kFightRunSide = 16;
constexpr int kFightRunPerGroup = 6;

}  // namespace worldtest
