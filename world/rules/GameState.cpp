// The game state's reset.
#include "world/rules/GameState.h"

#include "world/rules/CharaList.h"
#include "world/rules/Group.h"
#include "world/rules/ItemContainer.h"
#include "world/rules/Party.h"

// Clears item boxes first, then registered characters ahead of the parties and groups they point
// to.
void ClearGameState() {
    ClearItemBoxes();
    ClearRegisteredCharas();
    ClearParties();
    ClearGroups();
}
