// Seed inputs for the two-forms fuzz target: generator seeds of each kind of program, some
// with choices of their own.
#include <cstdint>
#include <string>

#include "SeedFile.h"

namespace {

// flags: 1 hostile, 2 plain.
std::string Input(uint32_t seed, int flags, const std::string& choices = "") {
    std::string s;
    for (int i = 0; i < 4; ++i) s += char((seed >> (8 * i)) & 0xFF);
    s += char(flags);
    return s + choices;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        WriteSeed(folder, "program" + std::to_string(seed), Input(seed, 0));
        WriteSeed(folder, "hostile" + std::to_string(seed), Input(seed * 7919, 1));
        WriteSeed(folder, "plain" + std::to_string(seed), Input(seed * 104729, 2));
    }
    // The same bytes over and over as the choices: other shapes than the random draws give.
    std::string loops;
    for (int i = 0; i < 64; ++i) loops += char(7 + i % 10);
    WriteSeed(folder, "loops", Input(42, 0, loops));
    WriteSeed(folder, "hostile-loops", Input(43, 1, loops));
    WriteSeed(folder, "plain-loops", Input(44, 2, loops));
    return 0;
}
