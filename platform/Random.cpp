// The program's one random generator: a 32-bit LCG shared by the game, the scripts and the
// envelope.
#include "platform/Random.h"

#include <cstdint>
#include <cstring>

#include "platform/Timer.h"

namespace {

// Our own full-period constants for a modulus of 2^32 (multiplier = 1 mod 4, odd increment).
// They are part of every envelope and scrambled picture written: never change them.
constexpr uint32_t kMultiplier = 747796405u;
constexpr uint32_t kIncrement = 2891336453u;

uint32_t g_randomState = 1;

// The draw uses the high bits: the low bits of an LCG with a power-of-two modulus have
// short periods.
constexpr int kDrawShift = 16;

}  // namespace

void SeedRandom(uint32_t seed) {
    g_randomState = seed;
}

int NextRandom() {
    g_randomState = g_randomState * kMultiplier + kIncrement;
    return static_cast<int>((g_randomState >> kDrawShift) & kRandomMax);
}

uint32_t GetRandomState() {
    return g_randomState;
}

void RandomizeByTime() {
    const double now = GetTime();
    uint64_t bits = 0;
    std::memcpy(&bits, &now, sizeof bits);
    SeedRandom(static_cast<uint32_t>(bits));
}

int RandomInt(int n) {
    if (n < 1) return 0;  // no modulus of zero or a negative span
    return NextRandom() % n;
}

int RandomIntRange(int a, int b) {
    // The span is counted in 64 bits: b - a + 1 overflows 32 bits for wide bounds.
    const int64_t span = static_cast<int64_t>(b) - a + 1;
    if (span < 1) return a;
    return static_cast<int>(a + NextRandom() % span);
}

namespace {
constexpr float kRandomScale = 1.0f / 32767.0f;  // k: 1/32767 rounded to single precision
}

float RandomFloat(float f) {
    return static_cast<float>(NextRandom()) * f * kRandomScale;
}

float RandomFloatRange(float a, float b) {
    return static_cast<float>(NextRandom()) * (b - a) * kRandomScale + a;
}
