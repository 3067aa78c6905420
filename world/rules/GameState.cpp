// The game state's reset.
#include "world/rules/GameState.h"

#include "world/rules/CharaList.h"
#include "world/rules/Group.h"
#include "world/rules/Party.h"

void ClearGameState() {
    // The item boxes are cleared here, first of all (ClearItemBoxes).
    ClearRegisteredCharas();
    ClearParties();
    ClearGroups();
}
