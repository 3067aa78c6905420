// Seeds for the named-record list fuzz target: short well-formed lists.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Builds lists of one to three records in memory and writes them as list1 to list3 into the folder
// given as first argument.
int main(int argc, char** argv) {
    if (argc < 2) return 1;
    auto u32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (int n = 1; n <= 3; ++n) {
        std::vector<uint8_t> b;
        for (int i = 1; i <= n; ++i) {
            // 1 while another record follows, 0 in the last: list3 carries 1, 1, 0.
            u32(b, i < n ? 1 : 0);
            u32(b, static_cast<uint32_t>(i * 2));
            const std::string name = "record" + std::to_string(i);
            u32(b, static_cast<uint32_t>(name.size()));
            b.insert(b.end(), name.begin(), name.end());
            // The length leaves this zero out: "record1" stores 7, then eight bytes, 20 for the
            // whole record.
            b.push_back(0);
        }
        std::ofstream(std::string(argv[1]) + "/list" + std::to_string(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    return 0;
}
