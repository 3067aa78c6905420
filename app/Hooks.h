// Steps of start-up, reset and shutdown that belong to the game world, still to come. Each is
// null until its piece installs it; a null step is skipped. The script module and the global
// save are part of the program and are called directly.
#pragma once

class CDataFile;

struct AppHooks {
    // World: the sprite, line and text particle lists; the characters on the map.
    void (*clearParticles)() = nullptr;
    void (*clearMapCharas)() = nullptr;
    // Deletes the current map, when there is one.
    void (*deleteCurrentMap)() = nullptr;
    // Item boxes, registered characters, parties and groups.
    void (*clearGameState)() = nullptr;
    // The world's part of a reset: groups made from the scenario, the script window and the
    // view globals (steps 3 to 5); the ten common hotkey slots (the last step).
    void (*resetWorld)() = nullptr;
    void (*clearHotkeys)() = nullptr;
    // LoadMapFile's world step: a new, empty current map that reads the rest of the open file
    // (false after its newer-version message; the partly read map stays current).
    bool (*loadMap)(CDataFile& file) = nullptr;
};

extern AppHooks g_appHooks;
