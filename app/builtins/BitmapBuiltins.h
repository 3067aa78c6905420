// Handlers of the bitmap built-ins and the scripts' 256 bitmaps.
#pragma once

#include "platform/Bitmap.h"

constexpr int kScriptBitmapCount = 256;
constexpr int kScreenBitmapIndex = -1;

// The scripts' own bitmaps, 1x1 without a colour key until a script makes or loads one.
extern CBitmap g_scriptBitmaps[kScriptBitmapCount];

// The bitmap an index names: -1 the screen surface (when allowed), 0 to 255 a script bitmap;
// null for anything else.
CBitmap* ScriptBitmap(int index, bool allowScreen);

void LoadBitmapHandler();
void PlainStampHandler();
void AlphaStampHandler();
void DrawTextHandler();
void BackupScreenHandler();
void TransitAnimHandler();
