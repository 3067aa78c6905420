// The message-window tests' shell: the headless player's window and screen, a small scenario
// (sounds, colours, key), the system font, skins painted so every pixel tells where it came
// from, and the trace lines collected.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Trace.h"
#include "platform/host/Font.h"
#include "platform/host/TextCodec.h"
#include "platform/host/VirtualKeys.h"
#include "scenario/ScenarioData.h"
#include "tests/platform/host/FontSupport.h"
#include "tests/platform/window/WindowFixture.h"
#include "world/window/MessageWindow.h"
#include "world/window/SystemResources.h"

namespace worldtest {

constexpr uint32_t kKeyColour = 0xFF00FF;  // the scenario's system colour key
constexpr uint32_t kTextColour = 0xFFFFFF;

// Skin pixel (sx, sy) of "_Frame.bmp": red = sx, green = sy, so a pixel names its source. The
// middle of each frame piece is a hole of the colour key, through which the back piece shows.
inline uint32_t FrameSkinPixel(int sx, int sy) {
    return uint32_t(sx) << 16 | uint32_t(sy) << 8 | 0x40;
}
inline bool FrameHole(int sx, int sy) {
    const int px = sx % 16, py = sy % 16;
    return sx >= 32 && sx < 80 && sy < 48 && px >= 4 && px < 12 && py >= 4 && py < 12;
}
// "_Graph.bmp" of two styles: red = sx, green = sy, blue 0x80.
inline uint32_t GraphSkinPixel(int sx, int sy) {
    return uint32_t(sx) << 16 | uint32_t(sy) << 8 | 0x80;
}

inline void PaintSkins() {
    g_frameSkin.Create(128, 96);
    for (int sy = 0; sy < 96; ++sy)
        for (int sx = 0; sx < 128; ++sx)
            g_frameSkin.pixels[sy * 128 + sx] =
                FrameHole(sx, sy) ? kKeyColour : FrameSkinPixel(sx, sy);
    g_frameSkin.colorKey = kKeyColour;
    g_graphSkin.Create(96, 32);
    for (int sy = 0; sy < 32; ++sy)
        for (int sx = 0; sx < 96; ++sx) g_graphSkin.pixels[sy * 96 + sx] = GraphSkinPixel(sx, sy);
    g_graphSkin.colorKey = kKeyColour;
}

// (r * (256 - a) + s * a) >> 8 per channel, as AlphaStamp blends.
inline uint32_t Blend(uint32_t under, uint32_t over, int alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t d = (under >> shift) & 0xFF, s = (over >> shift) & 0xFF;
        out |= ((d * (256 - alpha) + s * alpha) >> 8) << shift;
    }
    return out;
}

inline uint32_t PixelAt(const CBitmap& bitmap, int x, int y) {
    return bitmap.pixels[size_t(y) * bitmap.width + x];
}

inline std::vector<uint32_t> Screen() {
    return std::vector<uint32_t>(g_screen->pixels, g_screen->pixels + 640 * 480);
}

// A screen whose pixels differ everywhere, so a copy from the wrong place shows.
inline void PatternScreen() {
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            g_screen->pixels[y * 640 + x] = (uint32_t(x * 7 + y * 13) & 0xFF) | uint32_t(y) << 12;
}

class WindowTest : public kestu::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        scenario_.scenarioKey.Assign("WINDOWTEST");
        scenario_.systemSounds[0].Assign("decide.wav");
        scenario_.systemSounds[1].Assign("cancel.wav");
        scenario_.systemSounds[3].Assign("cursor.wav");
        scenario_.systemColors[0] = kKeyColour;
        scenario_.systemColors[1] = kTextColour;
        g_scenarioData = &scenario_;
        kestu::FontRequest request;
        request.face = kestu::Cp932Literal("ＭＳ ゴシック");
        request.height = 16;
        g_systemFont = host_.CreateFont(request);
        PaintSkins();
        SetTraceSink([this](const std::string& line) {
            trace_.push_back(line);
            tracePresents_.push_back(host_.PresentCount());
        });
    }
    void TearDown() override {
        SetTraceSink(nullptr);
        g_systemFont.reset();
        g_frameSkin.Create(1, 1);
        g_graphSkin.Create(1, 1);
        g_scenarioData = nullptr;
        WindowFixture::TearDown();
    }

    // Skips (fails under CI) without a font that has glyphs.
    bool HaveGlyphs() const { return g_systemFont != nullptr && g_systemFont->HasGlyphs(); }

    // Pumps are counted from the test's first one.
    int NextPump() const { return host_.PumpCount() + 1; }
    void TapAt(int pump, int vk) {
        host_.AtPump(pump, [vk](kestu::HeadlessHost& h) { h.Tap(vk); });
    }
    void DownAt(int pump, int vk) {
        host_.AtPump(pump, [vk](kestu::HeadlessHost& h) { h.KeyDown(vk); });
    }
    void UpAt(int pump, int vk) {
        host_.AtPump(pump, [vk](kestu::HeadlessHost& h) { h.KeyUp(vk); });
    }
    // The trace lines of the window (push, option, window), in order.
    std::vector<std::string> WindowLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : trace_) {
            if (line.rfind("push ", 0) == 0 || line.rfind("option ", 0) == 0 ||
                line.rfind("window ", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }
    // Sound lines of the request log, "decide" for "sound "decide.wav" ...".
    std::vector<std::string> Sounds() const {
        std::vector<std::string> names;
        for (const std::string& line : host_.AudioLines()) {
            const size_t open = line.find('"'), dot = line.find(".wav");
            if (line.rfind("sound ", 0) == 0 && open != std::string::npos &&
                dot != std::string::npos)
                names.push_back(line.substr(open + 1, dot - open - 1));
        }
        return names;
    }

    CScenarioData scenario_;
    std::vector<std::string> trace_;
    std::vector<int> tracePresents_;  // the presents made before each trace line
};

}  // namespace worldtest
