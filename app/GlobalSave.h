// The global save "Global.ks": the globalsave script variables kept across games, and its backup.
#pragma once

#include <cstdint>

// Written into every save file; never compared when one is read.
constexpr uint32_t kSaveFileVersion = 203;

// Part of every reset of the game state, after the variables were made. A missing file
// changes nothing. One that does not unscramble or does not fit the scripts gives the
// damaged-file message; after a misfit every script variable starts again from its initial
// value, since those read before the misfit already hold values from the file.
void LoadGlobalSave();
// Writes the version and the globalsave section under the scenario key, replacing the old
// file only once the new one is whole. After a load of this run failed, the old file is
// first kept byte for byte as "Global.ks.bak", so that a game update that no longer fits it
// does not destroy the progress it holds. Nothing happens before the script variables exist.
// Failure: the cannot-open message, and the old file stays.
void SaveGlobalSave();
