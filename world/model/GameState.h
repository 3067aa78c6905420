// The game state that lives from a new game (or a load) to the next new game, load or shutdown.
#pragma once

// Deletes that state in this order: the item boxes, the registered characters (they may still
// stand in g_mapCharas, which lets them go; each leaves its party), the parties, the groups.
void ClearGameState();
