// Seeds for the BMP fuzz target: small pictures of 8, 24 and 32 bits, odd widths, and cut ones.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& b) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
}

// Headers, the palette for 8 bits, rows of a pattern padded to four bytes.
std::vector<uint8_t> Bmp(int bits, int w, int h) {
    const size_t palette = bits == 8 ? 1024 : 0;
    const size_t row = bits == 32 ? size_t(w) * 4 : (size_t(w) * (bits / 8) + 3) & ~size_t(3);
    std::vector<uint8_t> f(54 + palette + row * h, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, uint32_t(54 + palette));
    Put32(f, 14, 40);
    Put32(f, 18, uint32_t(w));
    Put32(f, 22, uint32_t(h));
    f[26] = 1;
    f[28] = uint8_t(bits);
    for (size_t i = 54; i < f.size(); ++i) f[i] = uint8_t(i * 29 + 7);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    for (int bits : {8, 24, 32}) {
        for (int w : {1, 3, 5}) {
            const auto f = Bmp(bits, w, 3);
            const std::string name = std::to_string(bits) + "_" + std::to_string(w);
            Put(folder, name + ".bmp", f);
            Put(folder, name + "_cut.bmp", std::vector<uint8_t>(f.begin(), f.end() - 1));
        }
    }
    return 0;
}
