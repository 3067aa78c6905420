// The three picture sheets of characters, surfaces and objects, and their loaders.
#pragma once

#include "platform/Bitmap.h"

// Empty from start-up to loading; a sheet that could not be loaded is 1 x 1.
extern CBitmap g_charaSheet;
extern CBitmap g_surfaceSheet;
extern CBitmap g_objectSheet;

// Each loads its sheet from the current folder (the project's data folder), restores it with
// the scenario key and keys it by the system colour key. False, with a 1 x 1 sheet and no
// message, when the file cannot be loaded (or, for the map sheets, when not told to load).
bool LoadCharaSheet();
bool LoadSurfaceSheet(bool load);
bool LoadObjectSheet(bool load);
// The same for any picture kept as the sheets are (the window skins): into `sheet`.
bool LoadSheet(CBitmap& sheet, const char* fileName, bool load = true);
