// The title phase's work and the game over: the scenario's own title or game-over function,
// or the built-in title (two pictures, a reveal, a shimmer and the title menu) and the built-in
// game-over screen.
#pragma once

// Runs the title. It leaves by a game-flow exception (new game, quit, or a load from the load
// menu) or, for a scenario title function, by returning: the player then ends.
void RunTitle();
// Ends a lost game: the scenario's game-over function when it runs (GameOver then returns),
// else the built-in screen until decide or cancel, then back to the title (CInitHandler).
void GameOver();
