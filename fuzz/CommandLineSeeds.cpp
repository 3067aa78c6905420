// Seeds for the command-line fuzz target: the forms the player knows.
#include <fstream>
#include <string>

// Writes each string below to a file of its own, seed0 upwards, in the folder given as first
// argument; without that argument it returns 1.
int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const char* seeds[] = {"",
                           "KESTU2KIT_CALL",
                           "KESTU2KIT_CALL|",
                           "KESTU2KIT_CALL x",
                           "KESTU2KIT_CALL|dir\\sub\\Main.ks2",
                           "KESTU2KIT_CALL /abs/my game/Main.ks2",
                           "KESTU2KIT_CALL\xe3\x81\x82\xe6\x97\xa5/Main.ks2",
                           "kestu2kit_call x"};
    int n = 0;
    // The empty string still creates its file, so seed0 is zero bytes long.
    for (const char* seed : seeds)
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(n++)) << seed;
    return 0;
}
