// The main menu's map page: the current map's picture with a ring around its marker, then the
// map's name.
#pragma once

#include <cstdint>

// The page at (x + 1, y + 1) beside the main menu at (x, y); waits for a key.
void ShowMapPage(int32_t x, int32_t y);
