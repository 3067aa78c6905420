// The view of the map: its direction, where the map's origin lies on the screen, the cell the
// view is centred on while it follows the current character, and the margin it follows by.
#pragma once

#include <cstdint>

constexpr int32_t kDefaultScrollMargin = 3;

// 0 to 3 as the game sets it; a save may bring any value, so every use masks it.
extern int32_t g_renderDir;
// Set by the FixRenderDir built-in: the view keeps its direction.
extern bool g_fixRenderDir;
// The screen position of the map origin that every projection uses.
extern int32_t g_renderOriginX;
extern int32_t g_renderOriginY;
// The cell and height the view is centred on while it follows the current character.
extern int32_t g_renderCenterX;
extern int32_t g_renderCenterY;
extern int32_t g_renderCenterZ;
// How many cells the current character may move away from the view centre before the view
// follows (a setting of the settings file, which the application loads, clamps and saves).
extern int32_t g_scrollMargin;

// The origin moves so that the top face of cell (x, y) at height h is centred at (320, 240).
void SetRenderCenterCell(int32_t x, int32_t y, int32_t h);
// The origin moves so that the point (fx, fy, fz) in cell units shows at (320, 240).
void SetRenderCenterPoint(float fx, float fy, float fz);
// g_renderDir := d & 3. With `recentre` the view is centred on the current character.
void ChangeRenderDir(int32_t d, bool recentre);
