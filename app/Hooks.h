// Steps of start-up, reset and shutdown that belong to the game world, still to come. Each is
// null until its piece installs it; a null step is skipped. The script module, the global save
// and the map are part of the program and are called directly.
#pragma once

struct AppHooks {
    // The world's part of a reset: groups made from the scenario, the script window and the
    // transit values (steps 3 to 5; the view globals are reset beside it); the ten common
    // hotkey slots (the last step).
    void (*resetWorld)() = nullptr;
    void (*clearHotkeys)() = nullptr;
};

extern AppHooks g_appHooks;
