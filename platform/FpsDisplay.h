// ShowFPS: the measured frame rate drawn into the top left corner of the screen surface.
#pragma once

#include <cstdint>
#include <functional>

class CBitmap;
namespace kestu {
class HostFont;
}

// What ShowFPS draws on and with. The frame step, the application and the scenario database
// fill these in as they start; until all are there ShowFPS draws nothing.
struct FpsDisplayLinks {
    CBitmap* screen = nullptr;                    // the screen surface
    const kestu::HostFont* systemFont = nullptr;  // the application's system font
    std::function<uint32_t()> shadowColor;        // the scenario's shadow colour
    std::function<uint32_t()> fpsColor;           // the scenario's FPS colour
    std::function<double()> measuredFps;          // the rate the frame step measured
};

FpsDisplayLinks& GetFpsDisplayLinks();

void ShowFPS();
