// A deterministic generator of valid script sources, for benchmarks, fuzz seeds and tests.
#pragma once

#include <cstdint>
#include <string>

// The kinds of source the generator writes.
enum class SourceProfile {
    Typical,           // globals, statics, functions with mixed statements
    ManyDeclarations,  // file-scope declarations only
    HugeFunction,      // one function with a very long body
    BigSwitch,         // one switch with many cases
    CommentsOnly,      // blanks and comments
    NearLimits,        // statements and expressions nested just below the limits
};

// Writes valid source text of the profile until it holds at least `bytes` bytes; the same
// seed gives the same text. Names never clash and never take a built-in's name.
class ScriptSourceGenerator {
public:
    explicit ScriptSourceGenerator(uint32_t seed) : m_state(seed) {}

    // Each pass appends a whole piece and the size is tested only between passes, so the text
    // usually overshoots `bytes` and is never cut inside a construct. The random state and the
    // name counter carry on from one call to the next: a second call on the same object continues
    // the sequence, and repeating a text needs a new generator with the same seed.
    std::string Generate(SourceProfile profile, size_t bytes) {
        std::string out;
        // The extra room covers the last piece and the closing lines in the common case. It is
        // only a hint: one NearLimits round is over 18,000 characters, and the string then grows
        // by itself.
        out.reserve(bytes + 4096);
        switch (profile) {
            case SourceProfile::Typical:
                while (out.size() < bytes) Unit(out);
                break;
            case SourceProfile::ManyDeclarations:
                while (out.size() < bytes) Declaration(out, "");
                break;
            case SourceProfile::HugeFunction:
                // Statement() writes code that uses `x`, `y` and `counter`, so all three must be
                // declared before the first one.
                out += "int counter;\nvoid huge(int a, int b) {\n  int x = a, y = b;\n";
                while (out.size() < bytes) Statement(out, 1, 0);
                out += "}\n";
                break;
            case SourceProfile::BigSwitch:
                out += "int pick(int n) {\n  int r = 0;\n  switch (n) {\n";
                // The loop index is the label, which keeps the case values distinct however many
                // are written.
                for (int i = 0; out.size() < bytes; ++i) {
                    out += "  case " + std::to_string(i) + ": r = " + Number() + "; break;\n";
                }
                out += "  default: r = -1;\n  }\n  return r;\n}\n";
                break;
            case SourceProfile::CommentsOnly:
                while (out.size() < bytes) {
                    out += Next() % 2 ? "// a line comment of the project\n"
                                      : "/* a block\n   comment */\n\t  \n";
                }
                break;
            case SourceProfile::NearLimits:
                out += "int x;\nvoid deep() {\n";
                while (out.size() < bytes) {
                    const int depth = 4000;
                    // Even steps open an `if`, odd steps its brace, so 4000 steps give 2000 nested
                    // `if (x) {`. The closing loop writes a brace on odd steps only, 2000 again,
                    // which keeps the text balanced.
                    for (int i = 0; i < depth; ++i) out += i % 2 ? "{" : "if (x) ";
                    out += std::string(200, '(') + "x" + std::string(200, ')') + ";";
                    for (int i = 0; i < depth; ++i) out += i % 2 ? "}" : "";
                    out += "\n";
                }
                out += "}\n";
                break;
        }
        return out;
    }

private:
    uint32_t m_state;
    int m_names = 0;

    // A linear congruential step; unsigned overflow wraps modulo 2^32, so the sequence is the same
    // on every platform. The low bits of such a generator repeat quickly, and the lowest would
    // simply alternate under `% 2`, so the bottom eight are dropped.
    uint32_t Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // One counter serves all prefixes, so a number is never used twice: `s0` may be followed by
    // `f1`, not by `f0`.
    std::string Name(const char* prefix) { return prefix + std::to_string(m_names++); }
    std::string Number() { return std::to_string(Next() % 1000); }

    void Declaration(std::string& out, const char* indent) {
        static const char* const kTypes[] = {"int", "char", "double", "float", "string"};
        // Drawn before the form is chosen, even for the forms that are always `int`. Adding,
        // removing or moving a draw changes all later text for a given seed.
        const char* type = kTypes[Next() % 5];
        out += indent;
        switch (Next() % 4) {
            case 0:
                out += std::string("static ") + type + " " + Name("s") + ";\n";
                break;
            case 1:
                // The 3 is a leading digit, not an addend: Number() of 0 gives size 30 and 999
                // gives 3999, so the three initialisers always fit.
                out += std::string("int ") + Name("a") + "[3" + Number() + "] = {1, 2, 3};\n";
                break;
            case 2:
                out += std::string(type) + " *" + Name("p") + ", " + Name("q") + ";\n";
                break;
            default:
                out += std::string("globalsave int ") + Name("g") + " = " + Number() + ";\n";
                break;
        }
    }

    void Expression(std::string& out) {
        switch (Next() % 4) {
            case 0:
                out += "x = x + " + Number() + " * (y - 1)";
                break;
            case 1:
                out += "y = x < y ? x : y";
                break;
            case 2:
                out += "counter += Message()";
                break;
            default:
                out += "Wait(x % 7)";
                break;
        }
    }

    // Appends exactly one statement, which lets the `else` and `for` cases use the nested call as
    // an unbraced body. Callers start at depth 1; from depth 5 on only an expression is written,
    // without a draw for the kind, and this ends the recursion.
    void Statement(std::string& out, int depth, int loops) {
        const std::string indent(2 * depth, ' ');
        switch (depth > 4 ? 0 : Next() % 8) {
            case 0:
            case 1:
                out += indent;
                Expression(out);
                out += ";\n";
                break;
            case 2:
                out += indent + "if (x > " + Number() + ") {\n";
                Statement(out, depth + 1, loops);
                out += indent + "} else\n";
                Statement(out, depth + 1, loops);
                break;
            case 3:
                out += indent + "while (x < " + Number() + ") {\n";
                Statement(out, depth + 1, loops + 1);
                out += indent + "  if (y) break;\n" + indent + "}\n";
                break;
            case 4:
                out += indent + "for (x = 0; x < 10; x++)\n";
                Statement(out, depth + 1, loops + 1);
                break;
            case 5:
                out += indent + "do { y--; } while (y > 0);\n";
                break;
            case 6:
                out += indent + "switch (x) {\n" + indent + "case 1: y = 2; break;\n" + indent +
                       "default: ;\n" + indent + "}\n";
                break;
            default:
                // The braces keep `t` local, so the same name can appear many times in a function.
                out += indent + "{\n" + indent + "  int t = x;\n" + indent + "  y = t;\n" + indent +
                       "}\n";
                break;
        }
        (void)loops;
    }

    void Unit(std::string& out) {
        if (Next() % 3 == 0) {
            Declaration(out, "");
            return;
        }
        const std::string name = Name("f");
        // The parameters and the local supply the `x`, `y` and `counter` that the statements use.
        out += "int " + name + "(int x, int y) {\n  int counter = 0;\n";
        const int statements = 2 + Next() % 6;
        for (int i = 0; i < statements; ++i) Statement(out, 1, 0);
        out += "  return x + counter;\n}\n";
    }
};
