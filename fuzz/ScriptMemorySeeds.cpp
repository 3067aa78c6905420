// Seed inputs for the script-memory fuzz target: a few operation sequences and literals.
#include <string>
#include <vector>

#include "SeedFile.h"

namespace {

std::string Op(unsigned char op, unsigned address, const std::string& extra = "") {
    std::string s(1, char(op));
    for (int i = 0; i < 4; ++i) s += char((address >> (8 * i)) & 0xFF);
    return s + extra;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    std::string ops(1, '\0');
    ops += Op(0, 0, std::string("\x40\x00", 2));          // allocate 64 bytes
    ops += Op(0x82, 0x00050000);                          // load near it
    ops += Op(0x83, 0x00100000, std::string(4, '\x11'));  // store near it
    ops += Op(0x84, 0x00000000, std::string(1, '\x01'));  // a string cell inside it
    ops += Op(0x85, 0x00000000);                          // read it back and destroy it
    ops += Op(2, 0x7000FFFF);                             // a handle read as data
    ops += Op(3, 0xFFFFFFFE, std::string(4, '\x22'));     // a wrapping store
    ops += Op(1, 0);                                      // free the block
    WriteSeed(folder, "operations", ops);
    WriteSeed(folder, "int",
              "\x01"
              "0x7FFFFFFF");
    WriteSeed(folder, "string",
              "\x01"
              "a\\n\\0\\\r\nb\x95\\");
    WriteSeed(folder, "double",
              "\x01"
              "1.5e308");
    return 0;
}
