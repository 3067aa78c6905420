// The menus of the system: the load menu and the option menu, opened from the title menu, the
// system menu and the LoadMenu and OptionMenu built-ins at the cell (x, y).
#pragma once

// Lets the player choose a save; a save that loads throws CLoadHandler, one whose script
// variables do not load CInitHandler. Returns when the menu is left without loading.
void RunLoadMenu(int x, int y);
// Lets the player change the settings; returns when the menu is left.
void RunOptionMenu(int x, int y);
