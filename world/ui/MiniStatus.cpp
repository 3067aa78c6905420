// The mini status window.
#include "world/ui/MiniStatus.h"

void ShowMiniStatus() {
    // Its window needs the characters and the parties, which are not part of the world yet:
    // until then it shows nothing.
}
