// The menus of the system: the load menu and the option menu, opened from the title menu, the
// system menu and the LoadMenu and OptionMenu built-ins at the cell (x, y).
#pragma once

#include <cstdint>

#include "platform/Input.h"

// Lets the player choose a save; a save that loads throws CLoadHandler, one whose script
// variables do not load CInitHandler. Returns when the menu is left without loading.
void RunLoadMenu(int x, int y);
// Lets the player change the settings; returns when the menu is left. The menu opens on the
// entry chosen last.
void RunOptionMenu(int x, int y);
extern int32_t g_optionMenuCursor;
// The actions' names as the option menu shows them, and the names of their default keys
// (kDefaultActionKeys), both in action order.
extern const char* const kActionNames[ACTION_COUNT];
extern const char* const kDefaultKeyNames[ACTION_COUNT];
