// The end of the player: the exception that asks for it and the routine that carries it out.
#pragma once

// Game-flow exception: end the player. Thrown by value, carries nothing; only the main loop
// catches it (the main window throws it on Escape).
class CShutDownHandler {};

// What closing the main window runs. It saves, frees and ends the process, so it never returns.
[[noreturn]] void ShutDownApplication();

// The application installs its own shutdown (saves, frees, leaves full screen, exits 0); tests
// install one that throws. A routine that returns anyway is followed by the default end.
using ShutDownRoutine = void (*)();
ShutDownRoutine SetShutDownRoutine(ShutDownRoutine routine);
