// The main menu of the operated character and its magic menu.
#pragma once

#include <cstdint>

// Remembered rows for the whole game (not saved).
extern int32_t g_mainMenuCursor;
extern int32_t g_magicActionCursor;

// The system page: the application sets it (the save, load and title menu); null: nothing.
extern void (*g_runSystemMenu)(int32_t x, int32_t y);

// The main menu at (x, y), when the operated character's action gauge is full and it lives.
void OpenMainMenu(int32_t x, int32_t y);
