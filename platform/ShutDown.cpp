// The shutdown routine the main window runs when it is destroyed.
#include "platform/ShutDown.h"

#include <cstdlib>

#include "platform/DisplayMode.h"

namespace {

// Until the application installs its own: leave full screen and end with status 0.
void DefaultShutDown() {
    SetFullscreen(false);
}

ShutDownRoutine g_shutDownRoutine = DefaultShutDown;

}  // namespace

ShutDownRoutine SetShutDownRoutine(ShutDownRoutine routine) {
    ShutDownRoutine previous = g_shutDownRoutine;
    g_shutDownRoutine = routine != nullptr ? routine : DefaultShutDown;
    return previous;
}

void ShutDownApplication() {
    g_shutDownRoutine();
    std::exit(0);
}
