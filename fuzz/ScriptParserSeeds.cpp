// Seed inputs for the script-parser fuzz target: generated programs of every profile and a
// few hand-written damaged ones.
#include <string>

#include "../tests/script/ScriptSourceGenerator.h"
#include "SeedFile.h"

// Takes the output folder from the first argument and ends with 1 without it. One generator,
// started with 3, serves the five profiles in turn, and two literals add input that it does not
// supply.
int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    ScriptSourceGenerator generator(3);
    WriteSeed(folder, "typical", generator.Generate(SourceProfile::Typical, 4000));
    WriteSeed(folder, "declarations", generator.Generate(SourceProfile::ManyDeclarations, 2000));
    WriteSeed(folder, "function", generator.Generate(SourceProfile::HugeFunction, 3000));
    WriteSeed(folder, "switch", generator.Generate(SourceProfile::BigSwitch, 2000));
    WriteSeed(folder, "comments", generator.Generate(SourceProfile::CommentsOnly, 500));
    WriteSeed(folder, "errors",
              "static mapfunc M() { }\nint f(int a,) { }\nint x, g() { }\n"
              "void h() { do x++; while (x) }\n#define X\n");
    // Stacked labels, two defaults in one switch, a bare return in an int function, an unmatched
    // brace and a comment still open when the input ends.
    WriteSeed(folder, "labels",
              "void f() { a: b: ; goto a; switch (1) { case 1: default: ; default: ; } }\n"
              "int g(void) { return; } { } } /* open");
    return 0;
}
