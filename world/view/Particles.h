// The drawing of the short-lived effects over the map (their records: world/model/
// ParticleRecords.h): the frame loops that render the map update the lists after the render,
// which draws the particles, moves them and removes the finished ones.
#pragma once

#include <cstdint>

#include "platform/Bitmap.h"
#include "world/model/ParticleRecords.h"

// The spray setting of the settings file: 0 leaves hits without their blobs. Loaded and saved by
// the application.
extern int32_t g_showBlood;

// g_animateFlag := animate, then every particle of the list is updated once. Text particles
// are updated oldest first, so the newest text is drawn on top.
void UpdateLineParticles(int32_t animate);
void UpdateSpriteParticles(int32_t animate);
void UpdateTextParticles(int32_t animate);

// The soft discs: sprite k is (k + 1) x (k + 1) pixels, a grey weight full in the middle and
// fading to the rim, magenta (its colour key) outside the disc.
constexpr int kShadeSpriteCount = 32;
constexpr uint32_t kShadeSpriteKey = 0xFF00FF;
extern CBitmap g_shadeSprites[kShadeSpriteCount];
// Makes the 32 shade sprites (once, at start-up).
void MakeShadeSprites();
