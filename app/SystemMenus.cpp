// The load and option menus, until the save files and the settings menu come: each is left
// at once, as a player who cancels it leaves it.
#include "app/SystemMenus.h"

void RunLoadMenu(int, int) {}

void RunOptionMenu(int, int) {}
