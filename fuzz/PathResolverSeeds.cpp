// Seeds for the path resolver fuzz target: paths of every shape the game passes.
#include <fstream>
#include <string>

// Writes each listed path, bytes unchanged and with no terminator, to its own file in the folder
// named by the first argument. The running index makes the names path0 to path10, so reordering
// the list renames the seeds.
int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const char* seeds[] = {"DATA\\Script.dat",
                           "data/script.DAT",
                           "..\\x.bmp",
                           "..\\..\\x",
                           "C:\\x",
                           "\\\\srv\\x",
                           "/etc/passwd",
                           "\x95\x5c\\\x83\x5c.txt",
                           "\x95\x5c\x8e\xa6.bmp",
                           "DATA\\sub\\..\\..\\Main.ks2",
                           "a\x95"};
    int i = 0;
    for (const char* s : seeds) {
        std::ofstream(std::string(argv[1]) + "/path" + std::to_string(i++), std::ios::binary) << s;
    }
    return 0;
}
