// ShowFPS: the measured frame rate, shadowed, in the screen surface's top left corner.
#include "platform/FpsDisplay.h"

#include "platform/Bitmap.h"
#include "platform/Format.h"

namespace {
constexpr int kFullWeight = 256;
}

FpsDisplayLinks& GetFpsDisplayLinks() {
    static FpsDisplayLinks links;
    return links;
}

void ShowFPS() {
    const FpsDisplayLinks& links = GetFpsDisplayLinks();
    if (!links.screen || !links.systemFont || !links.shadowColor || !links.fpsColor ||
        !links.measuredFps)
        return;
    const char* text = FormatString("FPS: %.1f", links.measuredFps());
    links.screen->DrawText(1, 1, text, *links.systemFont, links.shadowColor(), kFullWeight);
    links.screen->DrawText(0, 0, text, *links.systemFont, links.fpsColor(), kFullWeight);
}
