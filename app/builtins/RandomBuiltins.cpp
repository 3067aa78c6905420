// Handlers of Randomize, Rand, Rand2, FRand and FRand2.
#include <utility>

#include "app/builtins/BuiltinCall.h"
#include "app/builtins/GeneralBuiltins.h"
#include "platform/Random.h"

void RandomizeHandler() {
    const int32_t seed = ArgInt(0);
    if (seed < 0)
        RandomizeByTime();
    else
        SeedRandom(static_cast<uint32_t>(seed));
}

void RandHandler() {
    SetResultInt(RandomInt(ArgInt(0)));
}

void Rand2Handler() {
    int32_t a = ArgInt(0);
    int32_t b = ArgInt(1);
    if (a == b) {  // answered without a draw
        SetResultInt(a);
        return;
    }
    if (a > b) std::swap(a, b);
    // The generator counts the span in 64 bits, so even the full int range has one.
    SetResultInt(RandomIntRange(a, b));
}

void FRandHandler() {
    SetResultFloat(RandomFloat(ArgFloat(0)));
}

void FRand2Handler() {
    SetResultFloat(RandomFloatRange(ArgFloat(0), ArgFloat(1)));
}
