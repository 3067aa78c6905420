// The load menu, until the save files come: it is left at once, as a player who cancels it
// leaves it.
#include "app/SystemMenus.h"

void RunLoadMenu(int, int) {}
