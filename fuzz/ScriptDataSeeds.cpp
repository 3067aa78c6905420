// Seed inputs for the script-data fuzz target: payloads of small trees holding generated
// sources, and a few damaged ones.
#include <string>
#include <vector>

#include "../tests/script/ScriptSourceGenerator.h"
#include "SeedFile.h"
#include "script/runtime/ScriptData.h"

namespace {

struct Payload {
    std::string b;
    Payload& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
        return *this;
    }
    Payload& Str(const std::string& s) {
        U32(uint32_t(s.size()));
        b += s;
        b.push_back('\0');
        return *this;
    }
    Payload& Text(std::string s) {
        U32(uint32_t(s.size()));
        if (s.empty()) return *this;
        ScrambleScriptText(s.data(), uint32_t(s.size()));
        b += s;
        b.push_back('\0');
        return *this;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    ScriptSourceGenerator generator(5);

    // "Script" with "Map" holding Town.txt, then Main.txt and an empty source at the root.
    Payload tree;
    tree.U32(kScriptDataVersion).U32(0).Str("Script").Str("Script").U32(1);
    tree.U32(0).Str("Map").Str("Script\\Map").U32(0).U32(1);
    tree.U32(0).Str("Town.txt").Text(generator.Generate(SourceProfile::Typical, 1500));
    tree.U32(1);
    tree.U32(1).Str("Main.txt").Text(generator.Generate(SourceProfile::ManyDeclarations, 800));
    tree.U32(0).Str("Empty.txt").Text("");
    WriteSeed(folder, "tree", tree.b);

    // Two sources defining one global, a static function before the global it sizes.
    Payload clash;
    clash.U32(kScriptDataVersion).U32(0).Str("S").Str("S").U32(0).U32(1);
    clash.U32(1).Str("a").Text("int g[10];\nstatic int f() { return sizeof(g); }\n");
    clash.U32(0).Str("b").Text("int g;\nmapfunc void M() { g = 1; }\nvoid Wait() {}\n");
    WriteSeed(folder, "clash", clash.b);

    // Nested folders, siblings at several levels.
    Payload nested;
    nested.U32(kScriptDataVersion).U32(0).Str("R").Str("R").U32(1);
    nested.U32(1).Str("A").Str("R\\A").U32(1);
    nested.U32(0).Str("B").Str("R\\A\\B").U32(0).U32(1);
    nested.U32(0).Str("b.txt").Text("void b() { }\n");
    nested.U32(0).U32(0);  // A: no sources
    nested.U32(0).Str("C").Str("R\\C").U32(0).U32(0);
    nested.U32(0);
    WriteSeed(folder, "nested", nested.b);

    // Damaged: a forged length, an unclosed comment, a wrong version.
    Payload forged;
    forged.U32(kScriptDataVersion).U32(0).Str("S").Str("S").U32(0).U32(1);
    forged.U32(0).Str("a").U32(0xFFFFFFF0u).Str("xyz");
    WriteSeed(folder, "forged", forged.b);
    Payload open;
    open.U32(kScriptDataVersion).U32(0).Str("S").Str("S").U32(0).U32(1);
    open.U32(0).Str("a").Text("int x; /* never closed");
    WriteSeed(folder, "open", open.b);
    WriteSeed(folder, "version", std::string("\xCC\x00\x00\x00", 4) + tree.b.substr(4));
    return 0;
}
