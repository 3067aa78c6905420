// The view's side of a focused selection: the map pans to the option's character over three
// frames, with the window drawn over every one of them.
#include <cstdint>

#include "world/model/Chara.h"
#include "world/model/Map.h"
#include "world/model/TargetOrigin.h"
#include "world/view/Particles.h"
#include "world/view/View.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

// Nothing names this file but the world's link options, which ask for this symbol: every
// program with the message window gets its pan.
extern "C" const int kestu_world_selection_pan = 1;

namespace {

// Frames of the view's pan to a focused option's character.
constexpr int kPanFrames = 3;

class CViewPan final : public CSelectionPan {
public:
    CViewPan() { SetSelectionPan(this); }

    void Pan(CMessageWindow& window, intptr_t value, int focus, int cursor) override {
        // An option without a character of its own focuses the target origin; with none of
        // either, the view stays where it is.
        auto* chara = reinterpret_cast<CChara*>(value);
        const CChara* target = chara != nullptr ? chara : g_targetOrigin;
        if (target == nullptr || g_currentMap == nullptr) return;
        const int64_t fromX = g_renderOriginX;
        const int64_t fromY = g_renderOriginY;
        SetRenderCenterCell(target->x, target->y, target->z);
        // The character ends 120 pixels right of the screen's centre, beside the windows.
        const int64_t toX = int64_t{g_renderOriginX} + 120;
        const int64_t toY = g_renderOriginY;
        for (int k = 1; k <= kPanFrames; ++k) {
            g_renderOriginX = ClampToInt(((kPanFrames - k) * fromX + k * toX) / kPanFrames);
            g_renderOriginY = ClampToInt(((kPanFrames - k) * fromY + k * toY) / kPanFrames);
            if (chara != nullptr) chara->marks = focus;
            g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
            UpdateSpriteParticles(0);
            UpdateTextParticles(0);
            window.DrawPanFrame(cursor);
        }
    }
};

// Made before main: the pan is in place before any selection can run.
CViewPan g_viewPan;

}  // namespace
