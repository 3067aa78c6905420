// Steps of the reset and of the play frame that belong to parts of the game still to come.
// Each is null until its piece installs it; a null step is skipped. Everything else is called
// directly.
#pragma once

#include <cstdint>

class CChara;

struct AppHooks {
    // The play frame's menu and hotkeys: the field menu at the cell (x, y) on the menu action,
    // otherwise the hotkeys of the operated character.
    void (*openMainMenu)(int32_t x, int32_t y) = nullptr;
    void (*handleHotkeys)(CChara* chara) = nullptr;
};

extern AppHooks g_appHooks;
