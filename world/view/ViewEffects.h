// Small animations built on the map renderer, each running frames of its own: the view gliding
// from one origin to another, the fade-out to black, the view move with a dark or light ramp that
// frames every magic; and two little windows of the map screens, the compass and a face.
#pragma once

#include <cstdint>

class CMessageWindow;

// The compass window: set up once at start-up.
extern CMessageWindow g_compassWindow;

// Flags of ScrollRenderCenter.
constexpr int32_t kScrollAnimate = 1;     // the map and the particles move
constexpr int32_t kScrollCompass = 2;     // the compass shows
constexpr int32_t kScrollMiniStatus = 4;  // the mini status of the party shows

// Glides the render origin from (fromX, fromY) to (toX, toY) in `frames` frames, the last one
// exactly at the target. Between equal origins it shows one frame there; between different
// ones with fewer than 1 frame it does nothing.
void ScrollRenderCenter(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t frames,
                        int32_t flags);
// Frame rate 30, then a cross-fade of `frames` frames (at least 2) from the screen to black.
void FadeOutScreen(int32_t frames);
// Moves the view from one origin to the other over frames + 1 frames, the map standing still,
// with a screen ramp by kind: 1 darkens to half, -1 comes back from half; 2 lightens to half
// white, -2 comes back; any other kind ramps nothing. The last picture, ramped and without the
// particles, is kept in screen buffer 1. With 0 frames one frame shows the end; with fewer,
// nothing shows.
void PlayMagicViewEffect(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t frames,
                         int32_t kind);
// The compass window with the picture of the view direction.
void ShowCompass();
// Sets `window` up at cell (x, y), 8 x 8 cells, translucent, and shows face picture `face`
// (from 1, five to a row of "_Face.bmp") in it. A face below 1 shows nothing and answers false;
// a face the picture does not hold leaves the window empty.
bool ShowFaceWindow(CMessageWindow& window, int32_t x, int32_t y, int32_t face);
