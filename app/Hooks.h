// Steps of start-up, reset and shutdown that belong to pieces still to come (the world, the
// script runtime, the save files). Each is null until its piece installs it; a null step is
// skipped.
#pragma once

#include <cstdint>

class CDataFile;
class CScript;
class CString;

struct AppHooks {
    // Script runtime: drop every live call frame; free and make the variables' storage.
    void (*deleteCallFrames)() = nullptr;
    void (*freeVariables)(CScript& script) = nullptr;
    void (*initVariables)(CScript& script) = nullptr;
    // Script module: read, check and compile "DATA\Script.dat" (shows its own messages).
    bool (*loadScriptData)(CScript& script) = nullptr;
    // Runs a non-static void function without parameters by name; false after its message.
    bool (*runFunction)(CScript& script, const CString& name) = nullptr;
    // The global save "Global.ks".
    void (*saveGlobalSave)() = nullptr;
    void (*loadGlobalSave)() = nullptr;

    // World: the sprite, line and text particle lists; the characters on the map.
    void (*clearParticles)() = nullptr;
    void (*clearMapCharas)() = nullptr;
    // Deletes the current map, when there is one.
    void (*deleteCurrentMap)() = nullptr;
    // Item boxes, registered characters, parties and groups.
    void (*clearGameState)() = nullptr;
    // The world's part of the system resources: skins, sheets, shade sprites, compass window.
    void (*loadWorldResources)() = nullptr;
    // The world's part of a reset: groups made from the scenario, the script window and the
    // view globals (steps 3 to 5); the ten common hotkey slots (the last step).
    void (*resetWorld)() = nullptr;
    void (*clearHotkeys)() = nullptr;
    // LoadMapFile's world steps: the item and magic use records; then a new, empty current map
    // that reads the rest of the open file (false after its newer-version message; the partly
    // read map stays current).
    void (*clearUseRecords)() = nullptr;
    bool (*loadMap)(CDataFile& file) = nullptr;
};

extern AppHooks g_appHooks;
