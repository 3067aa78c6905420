// Steps of start-up, reset and shutdown that belong to the game world, still to come. Each is
// null until its piece installs it; a null step is skipped. The script module, the global save
// and the map are part of the program and are called directly.
#pragma once

struct AppHooks {
    // The ten common hotkey slots (the last step of a reset).
    void (*clearHotkeys)() = nullptr;
};

extern AppHooks g_appHooks;
