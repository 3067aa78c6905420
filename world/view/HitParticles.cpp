// The feedback of fighting over a character: the spray of blobs where it is hit, the floating
// numbers of its gauge changes and the floating texts above its figure.
#include <charconv>
#include <cmath>

#include "platform/Random.h"
#include "scenario/Accessors.h"
#include "scenario/CharaData.h"
#include "world/model/Chara.h"
#include "world/view/Particles.h"
#include "world/window/WorldMath.h"

int32_t g_showBlood = 1;

namespace {

// Height units between two texts that start in the same frame.
constexpr double kPopupSpacing = 1.6;
// The number popups: they rise for 20 animated updates while they fade.
constexpr float kPopupRise = 0.1f;
constexpr float kPopupLife = 2.0f;
constexpr float kPopupDecay = 0.1f;
// A blob's start radius is drawn from this range; it shrinks by kBlobShrink an update.
constexpr float kBlobRadiusMin = 5.0f, kBlobRadiusMax = 10.0f;
constexpr float kBlobShrink = 0.5f;
constexpr float kBlobSpeed = 0.3f;

// "%d" of an amount rounded half up from its magnitude. Written by to_chars, which gives the
// same digits without a format to read: a crowd's fight shows thousands of these a frame.
void FormatRounded(char (&text)[16], float amount) {
    char* end =
        std::to_chars(text, text + sizeof text - 1, ToIntSaturated(std::fabs(amount) + 0.5f)).ptr;
    *end = '\0';
}

}  // namespace

void CChara::SprayHitParticles(float ax, float ay, float az, int32_t count) {
    if (g_showBlood == 0) return;
    const uint32_t colour =
        data != nullptr ? data->particleColor : CCharaData::kDefaultParticleColor;
    float wx = 0, wy = 0, wz = 0;
    GetWorldPos(&wx, &wy, &wz);
    const float dx = wx - ax, dy = wy - ay, dz = wz - az;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Half a unit back toward the attacker; for an attacker on the same point m = -1 keeps the
    // division defined and the blobs fly out without a lean.
    const float m = length == 0 ? -1.0f : -2.0f * length;
    const float ux = dx / m, uy = dy / m, uz = dz / m;
    const float middle = wz + float(height) * 0.5f;
    for (int32_t i = 0; i < count; ++i) {
        // One draw a statement: the order is the generator's.
        const float r1 = RandomFloatRange(-0.5f, 0.5f);
        const float r2 = RandomFloatRange(-0.5f, 0.5f);
        const float r3 = RandomFloatRange(-0.5f, 0.5f);
        const float r4 = RandomFloatRange(-0.5f, 0.5f);
        const float r5 = RandomFloatRange(-0.5f, 0.5f);
        const float r6 = RandomFloatRange(-0.5f, 0.5f);
        auto* blob = new CSpriteParticle(colour);
        blob->x = wx + r1;
        blob->y = wy + r2;
        blob->z = middle + r3;
        blob->vx = (r4 + ux) * kBlobSpeed;
        blob->vy = (r5 + uy) * kBlobSpeed;
        blob->vz = (r6 + uz) * kBlobSpeed;
        blob->radius = RandomFloatRange(kBlobRadiusMin, kBlobRadiusMax);
        blob->shrink = kBlobShrink;
    }
}

void CChara::ShowGaugeChanges() {
    float wx = 0, wy = 0, wz = 0;
    GetWorldPos(&wx, &wy, &wz);
    char text[16];
    const auto popup = [&](uint32_t colour) {
        popupCount = ClampToInt(int64_t{popupCount} + 1);
        auto* number = new CTextParticle(text, colour);
        number->x = wx;
        number->y = wy;
        number->z = float(double{wz} + popupCount * kPopupSpacing + height);
        number->vz = kPopupRise;
        number->life = kPopupLife;
        number->decay = kPopupDecay;
    };
    // A positive change is a loss.
    if (lifeChange != 0) {
        FormatRounded(text, lifeChange);
        popup(lifeChange < 0 ? GetRecoveryColor() : GetDamageColor());
    }
    if (magicChange < 0) {
        FormatRounded(text, magicChange);
        popup(GetMpRecoveryColor());
    }
}

void CChara::PopupText(const char* text, uint32_t colour, float particleLife) {
    float wx = 0, wy = 0, wz = 0;
    GetWorldPos(&wx, &wy, &wz);
    auto* popup = new CTextParticle(text != nullptr ? text : "", colour);
    popup->x = wx;
    popup->y = wy;
    popup->z = float(double{wz} + height + kPopupSpacing);
    popup->vz = kPopupRise;
    popup->life = particleLife;
    popup->decay = kPopupDecay;
}
