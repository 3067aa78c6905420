// The world's end-to-end runs: one shared world (tests/app/e2e/world.json: the scenario, its
// pictures and sounds) and, per run, a folder of its own beside it with the maps ("run.json"),
// the script sources (every "*.ks") and the headless schedules ("*.txt"). The run is packed into
// one project, written into a scratch folder and played by the headless player as the
// authoring tool launches it; its results come back as the globalsave values of Global.ks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/app/PlayFixture.h"

namespace e2e {

using apptest::RunResult;
using Lines = std::vector<std::string>;

// The schedule lines that take the built-in title to a new game (the start map "A.map").
extern const char* const kNewGame;

using apptest::Slot;

class WorldRun : public apptest::PlayRun {
public:
    // The world and the run's folder made into the description: "run.json" may hold "maps" (added),
    // "bitmaps" and "sounds" (added, replacing entries of the same path) and "scenario" (merged
    // into the world's as a JSON merge patch); every "*.ks" of the folder is a source.
    void Load(const std::string& run);
    // Plays the written project with the run's schedule file (a name in the run's folder),
    // kNewGame before it unless `fromTitle` is false; the scripts compile without a message and
    // every built-in they call runs as itself (none is a stand-in).
    RunResult Play(const std::string& schedule = "schedule.txt", bool fromTitle = true,
                   std::vector<std::string> options = {});
    // The text of a file in the run's folder.
    std::string RunFile(const std::string& name) const;
    // The globalsave values of Global.ks (as Saved), every name required: a missing one fails
    // the test and reads as -99999.
    std::map<std::string, double> Results(const std::vector<std::string>& names);
    // Slot `slot` ("Local%04d.ks") of the game folder.
    Slot ReadSlot(int slot) const;
    // A run that failed tells its steps (the trace without presents and sounds) and its output.
    static std::string Story(const RunResult& r);

    std::string runFolder_;
};

}  // namespace e2e
