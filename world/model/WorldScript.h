// The loaded script module, which the world runs scenario functions of (the main menu's extra
// command) and the application loads and runs.
#pragma once

class CScript;

// Null until a script module is loaded.
extern CScript* g_script;
