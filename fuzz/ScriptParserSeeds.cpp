// Seed inputs for the script-parser fuzz target: generated programs of every profile and a
// few hand-written damaged ones.
#include <cstdio>
#include <string>

#include "../tests/script/ScriptSourceGenerator.h"

namespace {

void Write(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    ScriptSourceGenerator generator(3);
    Write(folder, "typical", generator.Generate(SourceProfile::Typical, 4000));
    Write(folder, "declarations", generator.Generate(SourceProfile::ManyDeclarations, 2000));
    Write(folder, "function", generator.Generate(SourceProfile::HugeFunction, 3000));
    Write(folder, "switch", generator.Generate(SourceProfile::BigSwitch, 2000));
    Write(folder, "comments", generator.Generate(SourceProfile::CommentsOnly, 500));
    Write(folder, "errors",
          "static mapfunc M() { }\nint f(int a,) { }\nint x, g() { }\n"
          "void h() { do x++; while (x) }\n#define X\n");
    Write(folder, "labels",
          "void f() { a: b: ; goto a; switch (1) { case 1: default: ; default: ; } }\n"
          "int g(void) { return; } { } } /* open");
    return 0;
}
