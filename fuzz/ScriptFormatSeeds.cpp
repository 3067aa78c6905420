// Seeds for the formatter fuzz target: a kind byte, 8 value bytes, then a format.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

// Writes every format twice, first behind kind 0 with an integer, then behind kind 1 with a
// double, so seed3 is the second format with the double. The value keeps the machine's byte order,
// as the target copies it back the same way.
int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const char* formats[] = {"%d",     "%05d|%-8x|%#o", "%I64d %s %n", "%.99999f", "%99999d",
                             "%*d%%%", "\x92\x6c=%p",   "%+.3e %g",    "%c%c",     "%"};
    int n = 0;
    for (const char* format : formats) {
        for (uint8_t kind : {0, 1}) {
            std::string seed(1, char(kind));
            const double d = -1234.5678;
            const int64_t i = -42;
            char value[8];
            std::memcpy(value, kind ? static_cast<const void*>(&d) : &i, 8);
            seed.append(value, 8);
            seed += format;
            std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary)
                << seed;
        }
    }
    return 0;
}
