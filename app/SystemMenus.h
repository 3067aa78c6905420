// The menus of the system: the load, save, option and system menus, opened from the title menu, the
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

// Lets the player save the game into a slot; one save ends the menu. A save that fails shows
// the cannot-open message and keeps the old slot.
void RunSaveMenu(int x, int y);
// Options, load, back to the title (CInitHandler) and quit (CShutDownHandler, after a fade
// and with the music stopped); returns when cancelled. Opens on the entry chosen last.
void RunSystemMenu(int x, int y);
// The slot last chosen in the load or the save menu, and the system menu's last entry.
extern int32_t g_saveSlotCursor;
extern int32_t g_systemMenuCursor;
