// Start-up (WinMain) and shutdown (ShutDownApplication's steps) of the player.
#pragma once

#include <cstddef>

#include "platform/Format.h"

// Exit statuses: 0 every orderly end, 1 a start-up that failed (refused command line, second
// instance, a loader's failure) or a script fault that ended the title.
constexpr int kExitOrderly = 0;
constexpr int kExitFailedStart = 1;

extern char g_projectFolder[kFolderBufferSize];  // host path with its trailing '/'
extern bool g_toolLaunch;
// Set when the run must end without writing "Global.ks": a script fault ended the title, or the
// quit watch ended a script between two pumps.
extern bool g_skipGlobalSave;
// The status the process ends with after an orderly shutdown.
extern int g_exitStatus;
// Applied to the final status just before the process ends (the headless player's checks).
extern int (*g_exitStatusFilter)(int status);

// Runs the player on the system's command line (host UTF-8). Answers only when start-up failed
// (or the main loop returned); an orderly end leaves the process from inside the shutdown.
int WinMain(const char* commandLine);

// Steps 1 to 13 of the shutdown, each safe when its object was never made; the process is not
// ended (ShutDownApplication does that after them).
void RunShutDownSteps();
