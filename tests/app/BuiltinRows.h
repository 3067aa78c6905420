// Test support for table rows that are scripts: each row a line or two of a main function,
// compiled into a fresh module and run through the real call path.
#pragma once

#include <string>

#include "BuiltinFixture.h"

class BuiltinRowTest : public BuiltinTest {
public:
    // Globals every row may use: results of each type, two ints for out-pointers and a
    // pointer for blocks.
    static constexpr const char* kRowGlobals =
        "int r; int a; int b; int c; float f; double d; double e; string s; string t; void* p;\n";

    // Compiles `text` into a fresh module (the previous build's module and variables gone).
    void Rebuild(const std::string& text) {
        if (built_) {
            module->FreeVariables();
            Reset();
        }
        built_ = true;
        Build(text);
    }
    // Builds "void main() { <body> }" over kRowGlobals in a fresh module and runs it.
    // Declarations of locals come first in the body, as in every block.
    void RunMain(const std::string& body) {
        Rebuild(std::string(kRowGlobals) + "void main() {\n" + body + "\n}\n");
        Run("main");
    }

private:
    bool built_ = false;
};
