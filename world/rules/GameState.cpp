// The game state's reset.
#include "world/rules/GameState.h"

#include "world/rules/CharaList.h"
#include "world/rules/ItemContainer.h"

void ClearGameState() {
    ClearRegisteredCharas();
    ClearItemBoxes();
}
