// Seeds for the envelope and string fuzz target: envelopes of stored strings, and bare ones.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/DataFile.h"

namespace {

// Encodes a few strings once, then writes those bytes bare and inside an envelope, plus an
// envelope around nothing. The key must equal the one the fuzz target unscrambles with, or the
// target would fall back to reading the envelope as raw strings.
void Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& b) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::vector<uint8_t> Strings(const std::vector<std::string>& texts) {
    std::vector<uint8_t> b;
    for (const std::string& t : texts) {
        const auto n = static_cast<uint32_t>(t.size());
        // The length goes low byte first and leaves out the closing zero: "abc" becomes 03 00 00
        // 00 61 62 63 00.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(n >> (8 * i)));
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    const std::vector<uint8_t> plain =
        Strings({"", "abc", "\x95\x5c\x8e\xa6", std::string(40, 'x')});
    Put(folder, "plain", plain);
    Put(folder, "enveloped",
        CDataFile::ScrambleBytes(plain.data(), uint32_t(plain.size()), "FuzzKey"));
    Put(folder, "empty-envelope", CDataFile::ScrambleBytes(nullptr, 0, "FuzzKey"));
    return 0;
}
