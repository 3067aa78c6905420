// A save slot written in process through the player's own slot writer, for runs of the
// headless player that load it: the project's scenario and scripts loaded as the player loads
// them, the world a new game starts from, then the state a test makes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "tools/pack/Check.h"

namespace apptest {

// Adds to a project description what a saved game needs: character definition 1 "勇者" (one
// standing frame, highest level 20, constant growth), groups 1 and 2, and the surface kind 1
// of height 0 that "fill": [{"kind": 1}] lays on a map.
void AddSlotWorld(kestu::pack::Json& project);

// Writes slot `slot` ("Local%04d.ks") into the project folder `game`: the scenario "Main.ks2"
// and the scripts are loaded, the script variables made, the groups laid out and the next map
// set to the start map as a new game has them, with the empty map current; then `prepare` runs
// (it sets the state to save: characters, g_nextMapName, script variables, ...) and the slot is
// written. Everything is unloaded again. False when the project does not load or the slot is
// not written. The headless host's clock: 2003-01-02 04:05:06.
bool WriteFixtureSlot(const std::filesystem::path& game, int32_t slot,
                      const std::function<void()>& prepare);

}  // namespace apptest
