// A helper thread beside the game's own, for work that never calls game code.
#pragma once

#include <functional>

namespace kestu {

// Starts a detached thread that runs `body`. It takes no signal: those stay with the thread that
// runs the game, whose mask is back as it was on every path. Answers 0, or the error of a start
// the system refused (a machine out of threads, or of memory for their stacks), after which
// `body` never runs.
int StartBackgroundThread(std::function<void()> body);

}  // namespace kestu
