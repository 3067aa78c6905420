// The loaded script module.
#include "world/model/WorldScript.h"

CScript* g_script = nullptr;
