// The view and screen effects, and the compass and face windows.
#include "world/view/ViewEffects.h"

#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "platform/ScreenBuffers.h"
#include "world/model/Map.h"
#include "world/view/MiniStatus.h"
#include "world/view/Particles.h"
#include "world/view/View.h"
#include "world/window/MessageWindow.h"
#include "world/window/SystemResources.h"
#include "world/window/WorldMath.h"

CMessageWindow g_compassWindow;

namespace {

// The buffer a transition takes its old picture from, and the one a casting keeps its view in.
constexpr int kOldPictureBuffer = 2;
constexpr int kMagicViewBuffer = 1;
constexpr int kCrossFade = 2;
constexpr int kEffectFrameRate = 30;

// The compass pictures: one per view direction, stacked.
constexpr int kCompassWidth = 64;
constexpr int kCompassHeight = 32;
// The face pictures: five to a row.
constexpr int kFaceSide = 128;
constexpr int kFacesPerRow = 5;
constexpr int kFaceWindowCells = 8;
// Where a window's picture goes in its frame image: inside the frame.
constexpr int kPictureOffset = 16;

// A point k of n along the way from a to b, truncated toward zero (0 < n, 0 <= k <= n); in 64
// bits, so any two ints and any count give a point between them.
int32_t Between(int32_t a, int32_t b, int64_t k, int64_t n) {
    return ClampToInt(((n - k) * a + k * b) / n);
}

// The screen ramp of a magic view effect at frame f of n.
void RampScreen(int32_t kind, int64_t f, int64_t n) {
    switch (kind) {
        case 1:
            g_screen->EffectDarkness(ClampToInt((255 * n - 127 * f) / n));
            break;
        case -1:
            g_screen->EffectDarkness(ClampToInt((128 * n + 127 * f) / n));
            break;
        case 2:
            g_screen->EffectLightness(ClampToInt(128 * f / n));
            break;
        case -2:
            g_screen->EffectLightness(ClampToInt(128 * (n - f) / n));
            break;
        default:
            break;
    }
}

void RenderAt(int32_t originX, int32_t originY, int32_t animate) {
    g_renderOriginX = originX;
    g_renderOriginY = originY;
    g_currentMap->Render(originX, originY, g_renderDir, animate);
}

// A window's picture: w x h from (sx, sy) of `picture` into its frame image, then shown.
void ShowPictureWindow(CMessageWindow& window, const CBitmap& picture, int sx, int sy, int w,
                       int h) {
    window.Draw();
    picture.PlainStamp(window.frameImage, kPictureOffset, kPictureOffset, sx, sy, w, h);
    window.Show();
}

}  // namespace

void ScrollRenderCenter(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t frames,
                        int32_t flags) {
    const bool same = fromX == toX && fromY == toY;
    if (!same && frames < 1) return;
    // Between equal origins one frame shows there, whatever the count.
    const int32_t n = same ? 1 : frames;
    const int32_t animate = flags & kScrollAnimate;
    for (int32_t k = 1; k <= n; ++k) {
        PeekAllMessage();
        RenderAt(Between(fromX, toX, k, n), Between(fromY, toY, k, n), animate);
        UpdateSpriteParticles(animate);
        UpdateLineParticles(animate);
        UpdateTextParticles(animate);
        if (flags & kScrollCompass) ShowCompass();
        if (flags & kScrollMiniStatus) ShowMiniStatus();
        SyncFrame();
        FlipScreen();
    }
}

void FadeOutScreen(int32_t frames) {
    SetFrameRate(kEffectFrameRate);
    SaveScreenToBuffer(kOldPictureBuffer);
    g_screen->FillRect(0, 0, g_screen->width, g_screen->height, 0);
    PlayTransition(kCrossFade, frames);
}

void PlayMagicViewEffect(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t frames,
                         int32_t kind) {
    if (frames < 0) return;
    // With no frames to move in, the one frame shown is the last: the target with the ramp's
    // end, as a move of one step ends.
    const int64_t n = frames > 0 ? frames : 1;
    for (int64_t f = frames > 0 ? 0 : 1; f <= n; ++f) {
        PeekAllMessage();
        RenderAt(Between(fromX, toX, f, n), Between(fromY, toY, f, n), 0);
        RampScreen(kind, f, n);
        if (f == n) SaveScreenToBuffer(kMagicViewBuffer);
        UpdateSpriteParticles(1);
        UpdateTextParticles(1);
        SyncFrame();
        FlipScreen();
    }
}

void ShowCompass() {
    ShowPictureWindow(g_compassWindow, g_compassBitmap, 0, kCompassHeight * DirIndex(g_renderDir),
                      kCompassWidth, kCompassHeight);
}

bool ShowFaceWindow(CMessageWindow& window, int32_t x, int32_t y, int32_t face) {
    if (face < 1) return false;
    window.Init(x, y, kFaceWindowCells, kFaceWindowCells, 1);
    const int64_t index = int64_t{face} - 1;
    const int64_t sx = kFaceSide * (index % kFacesPerRow);
    const int64_t sy = kFaceSide * (index / kFacesPerRow);
    if (sy < g_faceBitmap.height) {
        ShowPictureWindow(window, g_faceBitmap, int(sx), int(sy), kFaceSide, kFaceSide);
    } else {
        // A face the picture does not hold: the window without a face.
        window.Draw();
        window.Show();
    }
    return true;
}
