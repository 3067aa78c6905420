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

// Making, loading, saving and keying (InitBitmap, LoadBitmap and SetColorKey take 0 to 255 only).
void InitBitmapHandler();
void LoadBitmapHandler();
void SaveBitmapHandler();
void SetColorKeyHandler();
void SplitColorHandler();
void GetPixelHandler();
void SetPixelHandler();

// Stamps: (dst, dx, dy, src, sx, sy, w, h, extras) on the source's own stamp.
void PlainStampHandler();
void DarkStampHandler();
void LightStampHandler();
void HalfStampHandler();
void DarkHalfStampHandler();
void LightHalfStampHandler();
void RedStampHandler();
void GreenStampHandler();
void BlueStampHandler();
void ColorStampHandler();
void AlphaStampHandler();
void AlphaColorStampHandler();
void AddStampHandler();
void AddColorStampHandler();
void SubStampHandler();
void SubColorStampHandler();
// (dst, dx, dy, dw, dh, src, sx, sy, sw, sh, mode).
void StretchStampHandler();

// Shapes, text and colour effects on one bitmap.
void DrawRectHandler();
void FillRectHandler();
void DrawLineHandler();
void BoldLineHandler();
void SetBitmapFontHandler();
void DrawTextHandler();
void EffectNegaHandler();
void EffectMonotoneHandler();
void EffectDarknessHandler();
void EffectLightnessHandler();

// The kept screen (buffer 2) and the transitions from it.
void BackupScreenHandler();
void RestoreScreenHandler();
void TransitAnimHandler();
