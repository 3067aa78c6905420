// The application's state of a running game.
#include "app/AppState.h"

CMessageWindow g_scriptWindow;
int32_t g_transitX = 0;
int32_t g_transitY = 0;
int32_t g_transitH = 0;
int32_t g_transitDir = 0;
