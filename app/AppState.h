// The application's state of a running game that the built-ins and the save files share: the
// script's message window and where the party stands when a save is made.
#pragma once

#include <cstdint>

#include "world/window/MessageWindow.h"

// The window the message-window built-ins write to; every reset puts it back at cell (9, 23),
// 20 x 5 cells, with the flags 3.
extern CMessageWindow g_scriptWindow;
// Puts the script's window back where a new game starts it, emptied.
void ResetScriptWindow();

// The transit place of a save: the cell, the height level and the facing the operated
// character is put at when the save is loaded. 0 after every reset.
extern int32_t g_transitX;
extern int32_t g_transitY;
extern int32_t g_transitH;
extern int32_t g_transitDir;
