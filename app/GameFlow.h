// The game-flow exceptions: empty classes without a base, thrown by value, caught only by the
// main loop.
#pragma once

#include "platform/ShutDown.h"  // CShutDownHandler, thrown by the main window on Escape

class CNewHandler {};
class CLoadHandler {};
class CInitHandler {};
class CExitHandler {};
