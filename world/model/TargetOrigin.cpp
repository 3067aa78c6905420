// The target origin.
#include "world/model/TargetOrigin.h"

CChara* g_targetOrigin = nullptr;
