// The loaded script module.
#include "world/rules/WorldScript.h"

CScript* g_script = nullptr;
