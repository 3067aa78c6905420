// The one table of steps that later pieces install.
#include "app/Hooks.h"

AppHooks g_appHooks;
