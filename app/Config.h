// The settings file "Config.dat": the player's settings and the action bindings, and ResetFPS.
#pragma once

#include <cstdint>

#include "platform/Input.h"        // ACTION_COUNT
#include "world/view/Particles.h"  // g_showBlood
#include "world/view/View.h"       // g_scrollMargin and its default

class CDataFile;

constexpr uint32_t kConfigVersion = 203;
constexpr uint32_t kConfigFileSize = 312;  // version, five settings, 36 keys, 36 pad flags
constexpr int kGameSpeedCount = 3;
constexpr int kScrollMarginCount = 6;  // 0 narrow to 5 wide
constexpr int kDefaultGameSpeed = 1;   // 30 frames per second

extern int32_t g_gameSpeed;
extern int32_t g_showFPS;
extern const int32_t g_speedFrameRates[kGameSpeedCount];

// Reads "Config.dat" from the project folder (which becomes the resolver's current folder).
void LoadConfig();
// Writes "Config.dat" into the project folder; a failure is silent.
void SaveConfig();
// The settings from an open plain settings file; what LoadConfig does once the file is open.
void ReadConfig(CDataFile& file);
// Whether item selection up and down, command and cancel have four different keys that the
// keyboard can press: every menu, the option menu's among them, needs all four, so a table
// without them is never stored and a file's is mended with their default keys.
bool MenuKeysUsable(const int32_t (&keys)[ACTION_COUNT]);
// The frame rate of the game-speed setting.
void ResetFPS();
