// ShowFPS: the measured frame rate, shadowed, in the screen surface's top left corner.
#include "platform/FpsDisplay.h"

#include "platform/Bitmap.h"
#include "platform/Format.h"

namespace {
constexpr int kFullWeight = 256;
}

void ShowFPS(CBitmap& screen, const kestu::HostFont& font, double measuredFps, uint32_t shadowColor,
             uint32_t fpsColor) {
    const char* text = FormatString("FPS: %.1f", measuredFps);
    screen.DrawText(1, 1, text, font, shadowColor, kFullWeight);
    screen.DrawText(0, 0, text, font, fpsColor, kFullWeight);
}
