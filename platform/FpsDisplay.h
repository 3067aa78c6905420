// ShowFPS: the measured frame rate drawn into the top left corner of the screen surface.
#pragma once

#include <cstdint>

class CBitmap;
namespace kestu {
class HostFont;
}

// Draws "FPS: <rate>" with one decimal on `screen` with `font`: first in `shadowColor` at
// (1, 1), then in `fpsColor` at (0, 0). The caller hands in what it draws with, so the map
// frame and the script's ShowFPS draw on the screen surface with the project's system font and
// the scenario's colours.
void ShowFPS(CBitmap& screen, const kestu::HostFont& font, double measuredFps, uint32_t shadowColor,
             uint32_t fpsColor);
