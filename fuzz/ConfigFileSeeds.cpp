// Seeds for the settings-file fuzz target: a whole file of defaults, a short one, another version.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put(const std::string& folder, const std::string& name, const std::vector<uint32_t>& words,
         size_t bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(bytes));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::vector<uint32_t> words(78, 0);
    words[0] = 203;
    words[1] = 3;
    words[2] = 1;
    words[3] = 1;
    words[5] = 1;
    for (int i = 0; i < 36; ++i) words[6 + i] = 0x41 + i, words[42 + i] = 0xFFFFFFFFu;
    Put(argv[1], "whole", words, 312);
    Put(argv[1], "short", words, 100);
    words[0] = 202;
    Put(argv[1], "other-version", words, 312);
    return 0;
}
