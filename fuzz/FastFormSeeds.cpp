// Seed inputs for the two-forms fuzz target: generator seeds, plain and hostile, some with
// choices that steer towards loops, switches and gotos.
#include <cstdint>
#include <string>

#include "SeedFile.h"

namespace {

std::string Input(uint32_t seed, bool hostile, const std::string& choices = "") {
    std::string s;
    for (int i = 0; i < 4; ++i) s += char((seed >> (8 * i)) & 0xFF);
    s += char(hostile ? 1 : 0);
    return s + choices;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        WriteSeed(folder, "plain" + std::to_string(seed), Input(seed, false));
        WriteSeed(folder, "hostile" + std::to_string(seed), Input(seed * 7919, true));
    }
    // The same bytes over and over as the choices: other shapes than the random draws give.
    std::string loops;
    for (int i = 0; i < 64; ++i) loops += char(7 + i % 10);
    WriteSeed(folder, "loops", Input(42, false, loops));
    WriteSeed(folder, "hostile-loops", Input(43, true, loops));
    return 0;
}
