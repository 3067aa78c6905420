// The target origin.
#include "world/rules/TargetOrigin.h"

CChara* g_targetOrigin = nullptr;
