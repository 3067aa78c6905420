// The trails: their ribbon and head, their motion and homing, and their list.
#include "world/view/Trails.h"

#include <algorithm>
#include <cmath>

#include "platform/MainWindow.h"
#include "world/view/EffectList.h"
#include "world/view/Particles.h"
#include "world/window/WorldMath.h"

CTrailEffect* g_trails = nullptr;
int32_t g_trailBlendMode = 0;
const TrailStampFunc g_trailBlendFuncs[3] = {&CBitmap::AlphaColorStamp, &CBitmap::AddColorStamp,
                                             &CBitmap::SubColorStamp};

namespace {

constexpr int kFullWeight = 256;
// Stamps per unit of a segment's length, for a segment one pixel thick.
constexpr float kStampsPerLength = 50.0f;

// Shade sprite `size` stamped centred on the world point with the trails' stamp.
void StampAt(float x, float y, float z, int size, uint32_t colour, int alpha) {
    const int mode = g_trailBlendMode >= 0 && g_trailBlendMode <= 2 ? g_trailBlendMode : 0;
    const int half = size / 2;
    int32_t sx = 0, sy = 0;
    ProjectEffectPoint(x, y, z, -half, -half, &sx, &sy);
    (g_shadeSprites[size].*g_trailBlendFuncs[mode])(*g_screen, sx, sy, 0, 0, size + 1, size + 1,
                                                    colour, alpha);
}

int SpriteSize(float value) {
    return std::clamp(ToIntSaturated(value), 0, kShadeSpriteCount - 1);
}

int Alpha(float value) {
    return std::clamp(ToIntSaturated(value), 1, kFullWeight);
}

}  // namespace

CTrailEffect::CTrailEffect(uint32_t colour, int32_t numPoints, int32_t delay)
    : colour(colour), numPoints(std::max(numPoints, 1)), delay(delay) {
    // Every trail has at least its head.
    x.assign(size_t(this->numPoints), 0.0f);
    y.assign(size_t(this->numPoints), 0.0f);
    z.assign(size_t(this->numPoints), kUnsetPoint);
    next = g_trails;
    g_trails = this;
}

CRecord* CTrailEffect::Clone() const {
    return new CTrailEffect(*this);  // in no list
}

void CTrailEffect::Start(float startX, float startY, float startZ) {
    std::fill(z.begin(), z.end(), kUnsetPoint);
    const size_t head = size_t(numPoints - 1);
    x[head] = startX;
    y[head] = startY;
    z[head] = startZ;
}

CTrailEffect* CTrailEffect::Update() {
    if (delay > 0) {
        --delay;
        return this;
    }
    const int n = numPoints;
    const float nf = static_cast<float>(n);
    // The ribbon: each segment thicker and more opaque towards the head; then it shifts one
    // point towards its tail. The set points are always the ones nearest the head.
    for (int i = 0; i + 1 < n; ++i) {
        if (z[size_t(i)] != kUnsetPoint) {
            const float t0 = (static_cast<float>(n + i + 1) * width / nf + 1) * 0.5f;
            const float t1 = (static_cast<float>(n + i + 2) * width / nf + 1) * 0.5f;
            const float a0 = static_cast<float>(i + 1) * fade * 256 / nf;
            const float a1 = static_cast<float>(i + 2) * fade * 256 / nf;
            const float dx = x[size_t(i) + 1] - x[size_t(i)];
            const float dy = y[size_t(i) + 1] - y[size_t(i)];
            const float dz = z[size_t(i) + 1] - z[size_t(i)];
            const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            const int steps = std::max(ToIntSaturated(len * kStampsPerLength / t0), 1);
            for (int k = 0; k < steps; ++k) {
                const float s = static_cast<float>(k) / static_cast<float>(steps);
                StampAt(x[size_t(i)] + s * dx, y[size_t(i)] + s * dy, z[size_t(i)] + s * dz,
                        SpriteSize(s * t1 + (1 - s) * t0), colour, Alpha(s * a1 + (1 - s) * a0));
            }
        }
        x[size_t(i)] = x[size_t(i) + 1];
        y[size_t(i)] = y[size_t(i) + 1];
        z[size_t(i)] = z[size_t(i) + 1];
    }
    // The head.
    const size_t head = size_t(n - 1);
    StampAt(x[head], y[head], z[head], SpriteSize(width + 0.5f), colour, Alpha(fade * 256));
    // Its motion.
    x[head] += vx;
    y[head] += vy;
    vz -= gravity;
    z[head] += vz;
    vx *= drag;
    vy *= drag;
    vz *= drag;
    // Its turn towards the target, at the same speed. A head without speed, at the target, or
    // whose blended direction cancels out has no direction to turn to: no turn this frame.
    if (homing != 0) {
        const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        const float wx = tx - x[head], wy = ty - y[head], wz = tz - z[head];
        const float toTarget = std::sqrt(wx * wx + wy * wy + wz * wz);
        if (speed > 0 && toTarget > 0 && std::isfinite(speed) && std::isfinite(toTarget)) {
            const float ux = homing * wx / toTarget + (1 - homing) * vx / speed;
            const float uy = homing * wy / toTarget + (1 - homing) * vy / speed;
            const float uz = homing * wz / toTarget + (1 - homing) * vz / speed;
            const float length = std::sqrt(ux * ux + uy * uy + uz * uz);
            if (length > 0 && std::isfinite(length)) {
                vx = ux / length * speed;
                vy = uy / length * speed;
                vz = uz / length * speed;
            }
        }
    }
    width -= widthDecay;
    fade -= fadeDecay;
    if (!(width > 0) || !(fade > 0)) return DeleteAlone(this);  // NaN is spent too
    return this;
}

bool UpdateTrails() {
    UpdateFromHead(g_trails);
    return g_trails != nullptr;
}
