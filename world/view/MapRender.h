// The state of the map renderer and the drawing of one chip.
#pragma once

#include <cstdint>

class CObjectData;
class CSurfaceData;

// Set from the animate argument of every render pass: 0 stands everything still.
extern int32_t g_animateFlag;
// The highlight of the cell being drawn: 0 none, 1 red, 2 blue.
extern int32_t g_highlightMode;
// 0 normal, 1 dark, 2 light.
extern int32_t g_lightMode;
// The colour the screen is cleared with before the map; ~0 leaves the screen as it is.
extern uint32_t g_backColor;

constexpr uint32_t kNoBackColor = 0xFFFFFFFFu;

// A screen position for the stamps: positions far off any screen draw nothing whatever they
// are, so they are held within 2^30 and the drawing's own offsets (a large picture's shift)
// cannot overflow.
constexpr int32_t ScreenCoord(int64_t v) {
    constexpr int64_t kFar = int64_t{1} << 30;
    return static_cast<int32_t>(v < -kFar ? -kFar : v > kFar ? kFar : v);
}

// The blend value of a chip's effect bits under the light mode: the light mode replaces the
// low nibble; the kinds' drawing makes bit 1 mean light (3) and hides unknown values.
int32_t ChipBlend(int32_t effect);

// One chip into the screen surface at (sx, sy): a surface of height h, an object, in a view-
// relative variant 0-3, with the highlight of the cell or else the effect's blend.
void DrawSurfaceChip(const CSurfaceData& kind, int64_t sx, int64_t sy, int32_t h, int variant,
                     int32_t effect);
void DrawObjectChip(const CObjectData& kind, int64_t sx, int64_t sy, int variant, int32_t effect);
