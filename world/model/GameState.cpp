// The game state's reset.
#include "world/model/GameState.h"

#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"

// Empties the four registries in a fixed order, characters going before the parties and groups.
void ClearGameState() {
    ClearItemBoxes();
    ClearRegisteredCharas();
    ClearParties();
    ClearGroups();
}
