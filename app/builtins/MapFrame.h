// The map frame of the animation built-ins: a frame in which the characters are not stepped,
// their queued motions running inside the render pass.
#pragma once

#include <cstdint>

// Flags of a map frame (the values the scripts pass).
constexpr int32_t kMapFrameCompass = 2;     // the compass shows
constexpr int32_t kMapFrameMiniStatus = 4;  // the mini status of the party shows

// The current map rendered at the current origin and view direction with animation on, then
// the sprite, line and text particles updated with it. Without a map, the empty map stands in.
void RenderAnimatedMap();
// One map frame: the pump, RenderAnimatedMap, the compass and the mini status by the flags,
// SyncFrame, FlipScreen.
void RunMapFrame(int32_t flags);
