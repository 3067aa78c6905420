// The game state's reset.
#include "world/rules/GameState.h"

#include "world/rules/CharaList.h"

void ClearGameState() {
    ClearRegisteredCharas();
}
