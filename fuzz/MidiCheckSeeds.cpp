// Seeds for the MIDI check fuzz target: a type-0 file, a type-1 file with an extra chunk.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& b) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void Chunk(std::vector<uint8_t>& b, const char* tag, const std::vector<uint8_t>& body) {
    b.insert(b.end(), tag, tag + 4);
    const uint32_t n = uint32_t(body.size());
    b.insert(b.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    b.insert(b.end(), body.begin(), body.end());
}

const std::vector<uint8_t> kTrack = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00,
                                     0xC0, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x83, 0x60,
                                     0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    std::vector<uint8_t> type0;
    Chunk(type0, "MThd", {0, 0, 0, 1, 0x01, 0xE0});
    Chunk(type0, "MTrk", kTrack);
    Put(folder, "type0", type0);
    std::vector<uint8_t> type1;
    Chunk(type1, "MThd", {0, 1, 0, 2, 0x00, 0x60});
    Chunk(type1, "MTrk", kTrack);
    Chunk(type1, "XFIH", {1, 2, 3});
    Chunk(type1, "MTrk", kTrack);
    Put(folder, "type1", type1);
    return 0;
}
