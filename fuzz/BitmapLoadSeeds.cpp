// Seeds for the BMP fuzz target: small pictures of 8, 24 and 32 bits, odd widths, and cut ones.
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/BitmapTestSupport.h"

namespace {

void Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& b) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x00030507u;
    for (int bits : {8, 24, 32}) {
        for (int w : {1, 3, 5}) {
            const auto f = bitmap_test::MakeBmp(
                bits, w, 3, [](int x, int y) { return uint32_t(x * 77 + y * 13 + 5); }, palette);
            const std::string name = std::to_string(bits) + "_" + std::to_string(w);
            Put(folder, name + ".bmp", f);
            Put(folder, name + "_cut.bmp", std::vector<uint8_t>(f.begin(), f.end() - 1));
        }
    }
    return 0;
}
