// The picture sheets: loading, restoring and keying.
#include "scenario/Sheets.h"

#include "scenario/Accessors.h"
#include "scenario/ScenarioData.h"

// Loads the character, surface and object pictures through one shared routine, which needs
// g_scenarioData set and its scenarioKey filled before a file is loaded.
CBitmap g_charaSheet;
CBitmap g_surfaceSheet;
CBitmap g_objectSheet;

bool LoadSheet(CBitmap& sheet, const char* fileName, bool load) {
    sheet.colorKey = kNoColorKey;
    if (!load || !sheet.LoadFile(fileName)) {
        sheet.Create(1, 1);
        return false;
    }
    sheet.Unscramble(g_scenarioData->scenarioKey.text);
    sheet.colorKey = GetSystemColorKey();
    return true;
}

bool LoadCharaSheet() {
    return LoadSheet(g_charaSheet, "_Character.bmp", true);
}

bool LoadSurfaceSheet(bool load) {
    return LoadSheet(g_surfaceSheet, "_Surface.bmp", load);
}

bool LoadObjectSheet(bool load) {
    return LoadSheet(g_objectSheet, "_Object.bmp", load);
}
