// Seeds for the WAV fuzz target: small PCM files of each accepted shape, and a cut one.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& b) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void Le(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A RIFF WAVE file with a format chunk and `frames` frames of a sawtooth.
std::vector<uint8_t> Wave(int channels, int bits, uint32_t rate, uint32_t frames) {
    const uint32_t align = uint32_t(channels * bits / 8), size = frames * align;
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    Le(b, 36 + size, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Le(b, 16, 4);
    Le(b, 1, 2);
    Le(b, uint32_t(channels), 2);
    Le(b, rate, 4);
    Le(b, rate * align, 4);
    Le(b, align, 2);
    Le(b, uint32_t(bits), 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Le(b, size, 4);
    for (uint32_t i = 0; i < size; ++i) b.push_back(uint8_t(i * 37));
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    Put(folder, "mono8", Wave(1, 8, 22050, 64));
    Put(folder, "stereo16", Wave(2, 16, 44100, 32));
    Put(folder, "mono16_low", Wave(1, 16, 8000, 16));
    std::vector<uint8_t> cut = Wave(2, 16, 48000, 32);
    cut.resize(cut.size() - 5);
    Put(folder, "cut", cut);
    return 0;
}
