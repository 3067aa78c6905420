// The map frame of the animation built-ins.
#include "app/builtins/MapFrame.h"

#include "platform/FrameStep.h"
#include "world/model/Map.h"
#include "world/view/MiniStatus.h"
#include "world/view/Particles.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"

void RenderAnimatedMap() {
    // The final 1 switches animation on; RenderMapHandler makes the same four calls with the
    // script's own value.
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 1);
    UpdateSpriteParticles(1);
    UpdateLineParticles(1);
    UpdateTextParticles(1);
}

void RunMapFrame(int32_t flags) {
    PeekAllMessage();
    RenderAnimatedMap();
    // Each bit is tested separately, so flags 6 draws both overlays, over the map already
    // rendered.
    if (flags & kMapFrameCompass) ShowCompass();
    if (flags & kMapFrameMiniStatus) ShowMiniStatus();
    SyncFrame();
    FlipScreen();
}
