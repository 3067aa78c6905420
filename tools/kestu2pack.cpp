// kestu2pack DESCRIPTION.json FOLDER: writes a game project folder from its description.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pack/Project.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kestu2pack DESCRIPTION.json FOLDER\n");
        return 2;
    }
    std::vector<std::string> errors;
    if (!kestu::pack::PackDescription(argv[1], argv[2], errors)) {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
