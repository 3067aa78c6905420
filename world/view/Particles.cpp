// The particles drawn: their updates, the lists' updates and the shade sprites.
#include "world/view/Particles.h"

#include <algorithm>
#include <cmath>

#include "platform/MainWindow.h"
#include "platform/Random.h"
#include "platform/host/Font.h"
#include "scenario/Accessors.h"
#include "world/model/Map.h"
#include "world/view/EffectList.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"
#include "world/window/SystemResources.h"
#include "world/window/WorldMath.h"

CBitmap g_shadeSprites[kShadeSpriteCount];

namespace {

constexpr int kFullWeight = 256;
// A line particle shows a piece this long (in cell units, height counting half).
constexpr float kLinePieceLength = 4.0f;
// What a sprite particle falls by per animated update.
constexpr float kGravity = 0.02f;
// Pixels a byte of a floating text takes, and half the text's height.
constexpr int64_t kTextHalfByteWidth = 4;
constexpr int64_t kTextHalfHeight = 8;

}  // namespace

void ProjectEffectPoint(float x, float y, float z, int64_t dx, int64_t dy, int32_t* sx,
                        int32_t* sy) {
    g_currentMap->ProjectPoint(sx, sy, x, y, z, ClampToInt(g_renderOriginX + dx),
                               ClampToInt(g_renderOriginY + dy), g_renderDir);
}

// ---- Line particles -------------------------------------------------------------------------

CLineParticle* CLineParticle::Update() {
    const float dx = toX - fromX;
    const float dy = toY - fromY;
    const float dz = toZ - fromZ;
    const float len = std::sqrt(dx * dx + dy * dy + (dz / 2) * (dz / 2));
    const float t = RandomFloatRange(0.1f, 0.9f);
    // Two ends that coincide give the line no direction: nothing to draw.
    if (len > 0 && std::isfinite(len)) {
        const float px = fromX + t * dx;
        const float py = fromY + t * dy;
        const float pz = fromZ + t * dz;
        const float step = kLinePieceLength / len;
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ProjectEffectPoint(px, py, pz, 0, 0, &x0, &y0);
        ProjectEffectPoint(px + step * dx, py + step * dy, pz + step * dz, 0, 0, &x1, &y1);
        g_screen->DrawLine(x0, y0, x1, y1, colour);
    }
    return DeleteAlone(this);
}

// ---- Sprite particles -----------------------------------------------------------------------

CSpriteParticle* CSpriteParticle::Update() {
    const int k = std::clamp(ToIntSaturated(radius - 0.5f), 0, kShadeSpriteCount - 1);
    const int half = k / 2;
    int32_t sx = 0, sy = 0;
    ProjectEffectPoint(x, y, z, -half, -half, &sx, &sy);
    g_shadeSprites[k].AlphaColorStamp(*g_screen, sx, sy, 0, 0, k + 1, k + 1, colour, kFullWeight);
    if (g_animateFlag) {
        x += vx;
        y += vy;
        vz -= kGravity;
        z += vz;
        radius -= shrink;
    }
    if (!(radius > 0)) return DeleteAlone(this);  // NaN is spent too
    return this;
}

// ---- Text particles -------------------------------------------------------------------------

CTextParticle* CTextParticle::Update() {
    const int alpha = ToIntSaturated(life * 256.0f);
    // Centred: 8 pixels a byte, 16 pixels high.
    int32_t sx = 0, sy = 0;
    ProjectEffectPoint(x, y, z, -kTextHalfByteWidth * text.length, -kTextHalfHeight, &sx, &sy);
    if (g_systemFont != nullptr) {
        g_screen->DrawText(ClampToInt(int64_t{sx} + 1), ClampToInt(int64_t{sy} + 1), text.text,
                           *g_systemFont, GetShadowColor(), alpha);
        g_screen->DrawText(sx, sy, text.text, *g_systemFont, colour, alpha);
    }
    if (g_animateFlag) {
        x += vx;
        y += vy;
        z += vz;
        life -= decay;
    }
    if (!(life > 0)) return DeleteAlone(this);  // NaN is spent too
    return this;
}

// ---- The lists ------------------------------------------------------------------------------

void UpdateLineParticles(int32_t animate) {
    g_animateFlag = animate;
    UpdateFromHead(g_lineParticles);
}

void UpdateSpriteParticles(int32_t animate) {
    g_animateFlag = animate;
    UpdateFromHead(g_spriteParticles);
}

void UpdateTextParticles(int32_t animate) {
    g_animateFlag = animate;
    // Oldest first, so newer texts are drawn over older ones: the list is turned round, walked
    // from its oldest particle, and each one that stays goes back in front of the ones kept so
    // far, which puts the list back newest first. A loop, however many texts float.
    CTextParticle* oldest = nullptr;
    for (CTextParticle* p = g_textParticles; p != nullptr;) {
        CTextParticle* after = p->Next();
        p->next = oldest;
        oldest = p;
        p = after;
    }
    g_textParticles = nullptr;
    CTextParticle* kept = nullptr;
    while (oldest != nullptr) {
        CTextParticle* p = oldest;
        CTextParticle* newer = p->Next();
        p->next = nullptr;  // alone while it updates: deleting itself deletes nothing else
        if (p->Update() == p) {
            p->next = kept;
            kept = p;
        }
        oldest = newer;
    }
    // A text made while the list was being updated stands in front of the older ones.
    if (g_textParticles == nullptr) {
        g_textParticles = kept;
    } else {
        CRecord* last = g_textParticles;
        while (last->next != nullptr) last = last->next;
        last->next = kept;
    }
}

// ---- Shade sprites --------------------------------------------------------------------------

void MakeShadeSprites() {
    for (int k = 0; k < kShadeSpriteCount; ++k) {
        CBitmap& sprite = g_shadeSprites[k];
        const int side = k + 1;
        sprite.Create(side, side);
        sprite.colorKey = kShadeSpriteKey;
        const float r = static_cast<float>(k) / 2;
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                const float di = static_cast<float>(i) - r;
                const float dj = static_cast<float>(j) - r;
                const float v = r * r - di * di - dj * dj;
                uint32_t pixel = kShadeSpriteKey;
                if (v >= 0) {
                    // Sprite 0 has r = 0: its one pixel weighs 0.
                    const uint32_t g =
                        r > 0 ? uint32_t(ToIntSaturated(255 * std::sqrt(v) / r)) & 255 : 0;
                    pixel = g << 16 | g << 8 | g;
                }
                sprite.pixels[size_t(j) * side + i] = pixel;
            }
        }
    }
}
