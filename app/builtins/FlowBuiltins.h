// Handlers of the game-flow built-ins and the play frame: new game, the load and option
// menus, leaving the map function, back to the title, the end of the player, the next map,
// one frame of play and the game over.
#pragma once

void NewGameHandler();
void LoadMenuHandler();
void OptionMenuHandler();
void ExitMapFuncHandler();
void BackToTitleHandler();
void ForceShutDownHandler();
void SetMapHandler();
void NormalProcessHandler();
void GameOverHandler();
