// A deterministic generator of random well-typed script programs that always end: every
// kind of expression and operator, loops, switches, gotos, calls and recursion, pointers into
// arrays, strings; on request also the hostile deeds (wild and null pointers, use after
// free, runaway recursion, forged string cells, a game-flow exit, a reset of every frame and
// variable). A program prints what it computes through Trace (int), TraceD (double) and
// TraceS (string), may call malloc, free, strlen, Quit and ResetAll (the built-ins
// TwoFormRun.h declares), and is run by its function `main`.
//
// Why it ends: every loop counts a counter of its own up to a small bound, no expression
// writes a counter, gotos jump forward only (a backward one is bounded by a counter of its
// own), helpers call only helpers declared before them, and the recursion's depth is masked.
// Why strings stay small: an expression reads at most one string variable, so no statement
// more than adds a constant to the longest string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Random.h"

// Writes the script as plain text in one pass. The expression builders (Int, Double, String,
// Comparison) return fragments of a known type and recurse with a smaller depth; Statement and its
// kin append whole lines to `out`. What may be written at a point depends on member state: the
// parameters and scopes in reach, the enclosing loops and switches, and the budgets for statements
// and calls. Function resets most of that state for each function, while Helper sets the return
// type and parameter bits around it, so the order Helper, Function, Statement matters.
class WellTypedProgramGenerator {
public:
    // Choices are taken from `choices` while it lasts (a fuzzer's bytes steer the shape),
    // then from the program's random generator seeded with `seed`.
    explicit WellTypedProgramGenerator(uint32_t seed, const uint8_t* choices = nullptr,
                                       size_t size = 0)
        : m_seed(seed), m_choices(choices), m_left(size) {}

    // `hostile`: the program may also fault, free wrongly, forge cells or leave early.
    // `plain`: statements keep to shallow expressions (`x = y + 1`, `a[i] < n`), the shapes
    // that run as flat operations the most.
    std::string Generate(bool hostile = false, bool plain = false) {
        // Reseeding here makes the text follow from the seed and not from whatever drew random
        // numbers earlier.
        SeedRandom(m_seed);
        m_hostile = hostile;
        m_plain = plain;
        // The globals come first because the fixed functions after them use g1 and gdepth.
        std::string out = kGlobals;
        if (m_hostile) out += kHostileFunctions;
        out += kRecursion;
        // Helper adds an entry only once its body is written, so this list grows in the order of
        // declaration: with three helpers, h2 may call h0 and h1, h1 only h0, and h0 none.
        m_helpers.clear();
        const int helpers = 1 + Pick(3);
        for (int h = 0; h < helpers; ++h) Helper(out, h);
        // main is written with m_void true and m_parameters 0, the values Helper restores before
        // it returns.
        Function(out, "void main()", -1);
        return out;
    }

private:
    // VOID only marks helpers in Call. A function's m_returns holds one of the other three, with
    // m_void telling whether it is used.
    enum Type { INT, DOUBLE, STRING, VOID };
    // What Call needs to write a correct call. `type` is VOID exactly when `isVoid` is set.
    struct HelperInfo {
        std::string name;
        Type type;
        bool isVoid;
        int signature;  // an index into kSignatures
    };
    // Parameter lists of helpers, and which of a, b, d, s each declares.
    enum Parameter { A = 1, B = 2, D = 4, S = 8 };
    // The text and the bits must agree: a bit without its parameter would let a body name an
    // undeclared variable.
    struct Signature {
        const char* text;
        int parameters;
    };
    // The position in this table is what HelperInfo::signature stores, and the switch in Call
    // builds the arguments by that same position. A new entry needs its own case there, or it
    // would get the arguments of the last one.
    static constexpr Signature kSignatures[] = {
        {"(int a, double d, string s)", A | D | S},
        {"(int a)", A},
        {"(int a, int b)", A | B},
        {"()", 0},
        {"(double d, int a)", D | A},
    };

    // Sizes here are tied to the index masks elsewhere: ga has 8 entries (mask 7), gda 4 (mask 3),
    // gsa 3 (mask 1, plus a fixed gsa[2]). gp and gdp get their targets at the start of main.
    static constexpr const char* kGlobals =
        "int g0 = 5; int g1; int g2 = -3; int g3 = 2147483647;\n"
        "char gc = 65; float gf = 3; double gd0 = 0.25; double gd1;\n"
        "string gs0 = \"a\"; string gs1; string gsa[3];\n"
        "int ga[8] = {1, 2, 3}; double gda[4] = {0.5, -2.0};\n"
        "int* gp; double* gdp; int* gheap; int* gforge; int gdepth;\n";
    // There is no stopping test, so the recursion goes on until something outside it gives way.
    // The `+ 1` after the call leaves work for each return, so it is no plain tail call.
    static constexpr const char* kHostileFunctions =
        "int runaway(int n) { gdepth = n; return runaway(n + 1) + 1; }\n";
    // rec(3) gives 19: rec(0) is 1, then 1*2+1 = 3, 3*2+2 = 8, 8*2+3 = 19, and g1 grows by 3+2+1+0
    // = 6 on the way. srec(3) starts from "<" and appends 1, 2 and 3.
    static constexpr const char* kRecursion =
        "int rec(int n) { g1 += n; if (n <= 0) return 1; return rec(n - 1) * 2 + n; }\n"
        "string srec(int n) { if (n <= 0) return \"<\"; return srec(n - 1) + n; }\n";
    // Function declares i0, i1 and i2 by hand in its text, so raising this number means adding a
    // variable there too.
    static constexpr int kCounters = 3;  // loop counters i0..i2 per function
    // Matches the b0 and b1 that Function declares.
    static constexpr int kBackCounters = 2;

    uint32_t m_seed;
    // Borrowed, not copied: the buffer must stay alive while Generate runs. Pick moves this
    // pointer forward and lowers m_left in step with it.
    const uint8_t* m_choices;
    size_t m_left;
    bool m_hostile = false;
    bool m_plain = false;
    int m_parameters = 0;  // the Parameter bits of the function being written
    // Finished helpers only; Call chooses from it.
    std::vector<HelperInfo> m_helpers;

    // The function being written.
    int m_self = -1;  // helper index, -1 for main
    // For a void function this is INT and goes unused, because m_void is tested first.
    Type m_returns = INT;
    bool m_void = true;
    int m_statements = 0;  // statements it may still get
    int m_calls = 0;       // helper calls it may still get
    int m_loops = 0;       // loops around the statement being written
    // Switches around the statement being written; above zero, a bare `break` is legal even
    // outside a loop.
    int m_switches = 0;
    int m_busyCounters = 0;  // bit i: counter i counts an enclosing loop
    // How many of b0 and b1 are taken. They are not given back within a function.
    int m_backCounters = 0;
    // Numbers the labels and also the block variables t, u and w, which keeps all these names
    // distinct within a function.
    int m_labels = 0;
    bool m_faulted = false;              // one hard fault at most: it ends the run
    std::vector<std::string> m_pending;  // labels a goto above needs further down
    // One list per open block, innermost last, each entry a type and the text that names the
    // variable.
    std::vector<std::vector<std::pair<Type, std::string>>> m_scopes;

    // Returns 0 to n - 1. With n at 1 or less there is nothing to choose, so no byte is used up. A
    // byte is reduced by remainder: 200 with n = 22 gives 2. Since a byte ends at 255, an n above
    // 256 would leave some choices out of its reach.
    int Pick(int n) {
        if (n <= 1) return 0;
        if (m_left > 0) {
            --m_left;
            return *m_choices++ % n;
        }
        return RandomInt(n);
    }
    // True about once in `in` draws. A choice byte of 0 makes it true.
    bool Chance(int in) { return Pick(in) == 0; }
    // N comes from the array itself, so a list can gain or lose entries without a count to update.
    template <size_t N>
    const char* OneOf(const char* const (&items)[N]) {
        return items[Pick(int(N))];
    }

    // Mostly edge values: 31, 32 and 33 sit around the width of an int as shift counts, and the
    // two ends of the int range provoke overflow. The smallest int is written as a subtraction
    // because 2147483648 alone doesn't fit an int.
    std::string IntLiteral() {
        static const char* const kInts[] = {"0",   "1",     "2",          "3",
                                            "7",   "31",    "32",         "33",
                                            "255", "65536", "2147483647", "(-2147483647 - 1)",
                                            "100", "-1",    "-5",         "1000003"};
        return OneOf(kInts);
    }
    // Mixes values that binary holds exactly (0.5, 1.25) with one it can't (0.1), and has 0.0 as a
    // divisor.
    std::string DoubleLiteral() {
        static const char* const kDoubles[] = {"0.5",       "1.25", "-3.0", "0.1",
                                               "1000000.5", "0.0",  "2.0",  "-0.75"};
        return OneOf(kDoubles);
    }
    // At most three characters, so a literal adds only a small constant to a string's length.
    std::string StringLiteral() {
        static const char* const kStrings[] = {"\"\"", "\"a\"", "\"xyz\"", "\"B2\"", "\"a b\""};
        return OneOf(kStrings);
    }
    // Masking keeps a negative value in range too: -5 & 3 is 3. The outer parentheses are needed
    // because & binds more weakly than the + in `gp + (...)`.
    std::string Index(int depth, int mask) {
        return std::string("(").append(Int(depth)).append(" & ").append(std::to_string(mask)) + ")";
    }

    // Variables of the scopes of the function being written.
    std::string ScopeVariable(Type t) {
        // Gathers matches from all open blocks, so an inner block can use the variables of outer
        // ones. An empty result means there is none, and the caller must fall back on a fixed
        // name.
        std::vector<std::string> found;
        for (const auto& scope : m_scopes) {
            for (const auto& v : scope) {
                if (v.first == t) found.push_back(v.second);
            }
        }
        return found.empty() ? "" : found[size_t(Pick(int(found.size())))];
    }

    // An int cell that may be written: never a counter.
    std::string IntPlace(int depth) {
        // Each place stays inside its array. gp points at ga[0] to ga[3] and its index ends at 3,
        // so the farthest cell reached through it is ga[6] of 8.
        switch (Pick(12)) {
            case 0:
                return "g0";
            case 1:
                return "g1";
            case 2:
                return "g2";
            case 3:
                return "g3";
            case 4:
                return "l0";
            case 5:
                return "l1";
            case 6:
                return "ga[" + Index(depth, 7) + "]";
            case 7:
                return "la[" + Index(depth, 3) + "]";
            case 8:
                return "gp[" + Index(depth, 3) + "]";
            case 9:
                return Chance(2) ? "(*lp)" : "(*(gp + " + Index(depth, 3) + "))";
            case 10:
                // `b` and `a` are named only if the current signature declares them; otherwise the
                // function's static `st` takes their place.
                if ((m_parameters & B) != 0 && Chance(2)) return "b";
                return (m_parameters & A) != 0 ? "a" : "st";
            default: {
                const std::string v = ScopeVariable(INT);
                return v.empty() ? "g0" : v;
            }
        }
    }
    // Follows IntPlace. gdp points at the start of gda, whose four entries match the mask of 3.
    std::string DoublePlace(int depth) {
        switch (Pick(6)) {
            case 0:
                return "gd0";
            case 1:
                return "gd1";
            case 2:
                return "ld";
            case 3:
                return "gda[" + Index(depth, 3) + "]";
            case 4:
                return (m_parameters & D) != 0 ? "d" : "gdp[" + Index(depth, 3) + "]";
            default: {
                const std::string v = ScopeVariable(DOUBLE);
                return v.empty() ? "gd1" : v;
            }
        }
    }
    // Mask 1 reaches gsa[0] and gsa[1]; the third entry is written where the function has no `s`
    // parameter.
    std::string StringPlace(int depth) {
        switch (Pick(5)) {
            case 0:
                return "gs0";
            case 1:
                return "gs1";
            case 2:
                return "ls";
            case 3:
                return "gsa[" + Index(depth, 1) + "]";
            default:
                return (m_parameters & S) != 0 ? "s" : "gsa[2]";
        }
    }
    // Kept apart from IntPlace so that chars are written only by the few forms that name them.
    std::string CharPlace() { return Chance(2) ? "gc" : "lc"; }

    // A helper of the wanted type callable from here, with its arguments; empty when none.
    std::string Call(Type t, int depth) {
        // The budget counts calls in the written text, not calls at run time. When it is spent the
        // caller must write something else.
        if (m_calls <= 0) return "";
        // Only helpers written before this function: no call cycle.
        std::vector<int> fit;
        for (size_t h = 0; h < m_helpers.size(); ++h) {
            if (m_helpers[h].type == t && m_helpers[h].isVoid == (t == VOID)) fit.push_back(int(h));
        }
        if (fit.empty()) return "";
        // Charged before the arguments are built, since these may hold calls of their own. That
        // way nested calls draw on what is left and can't run past the budget.
        --m_calls;
        int budget = 1;
        // The reference stays valid while the arguments are built, because nothing in that
        // recursion adds to m_helpers.
        const HelperInfo& h = m_helpers[size_t(fit[size_t(Pick(int(fit.size())))])];
        // The cases follow the order of kSignatures, with `default` standing for its last entry.
        switch (h.signature) {
            case 0:
                return h.name + "(" + Int(depth) + ", " + Double(depth) + ", " +
                       String(depth, budget) + ")";
            case 1:
                return h.name + "(" + Int(depth) + ")";
            case 2:
                return h.name + "(" + Int(depth) + ", " + Int(depth) + ")";
            case 3:
                return h.name + "()";
            default:
                return h.name + "(" + Double(depth) + ", " + Int(depth) + ")";
        }
    }

    // Compound results come wrapped in parentheses or as a call or cast, so a caller can paste
    // them beside an operator without changing how they group.
    std::string Int(int depth) {
        if (depth <= 0) {
            // Depth 0 can still recurse, through IntPlace and Index. It dies out quickly: 3 of 8
            // draws reach IntPlace, and 7 in 24 of those need an index, so about one leaf in nine
            // leads to another.
            switch (Pick(8)) {
                case 0:
                    return IntLiteral();
                case 1:
                    return "i" + std::to_string(Pick(kCounters));
                case 2:
                    return CharPlace();
                case 3: {
                    // Read only: a counter may have run a little past its bound.
                    static const char* const kBases[] = {"ga", "lp", "la", "gp"};
                    return std::string(OneOf(kBases)) + "[i" + std::to_string(Pick(kCounters)) +
                           "]";
                }
                case 4:
                    return Chance(2) ? "kn" : "(kn - i" + std::to_string(Pick(kCounters)) + ")";
                default:
                    return IntPlace(0);
            }
        }
        const int d = depth - 1;
        switch (Pick(22)) {
            case 0:
                return IntLiteral();
            case 1:
                return IntPlace(d);
            case 2:
            case 3: {
                // The operands aren't limited. A zero can stand to the right of / or %, and 33 or
                // a negative number to the right of a shift.
                static const char* const kOps[] = {"+",  "-",  "*", "/", "%",
                                                   "<<", ">>", "&", "|", "^"};
                return "(" + Int(d) + " " + OneOf(kOps) + " " + Int(d) + ")";
            }
            case 4:
                // Comparison returns bare text, so the parentheses have to be added here.
                return "(" + Comparison(d) + ")";
            case 5:
                // The right side may hold an assignment or a call, which makes it visible in the
                // output whether evaluation stopped early.
                return "(" + Int(d) + (Chance(2) ? " && " : " || ") + Int(d) + ")";
            case 6:
                return "(" + Int(d) + " ? " + Int(d) + " : " + Int(d) + ")";
            case 7:
                return "(" + Int(d) + ", " + Int(d) + ")";
            case 8:
            case 9: {
                static const char* const kAssign[] = {
                    "=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^="};
                return "(" + IntPlace(d) + " " + OneOf(kAssign) + " " + Int(d) + ")";
            }
            case 10: {
                static const char* const kSteps[] = {"++", "--"};
                const char* step = OneOf(kSteps);
                // The inner parentheses matter to C++: `step` has to be joined to the std::string
                // first, as "(" + step would add two pointers.
                return Chance(2) ? "(" + IntPlace(d) + step + ")"
                                 : "(" + (step + IntPlace(d)) + ")";
            }
            case 11:
                return "(int)(" + Double(d) + ")";
            case 12:
                return "(char)(" + Int(d) + ")";
            case 13: {
                static const char* const kUnary[] = {"-", "~", "!"};
                // The space after the operator keeps a minus in front of -5 from becoming `--5`, a
                // different token. Double does the same for its negation.
                return std::string("(") + OneOf(kUnary) + " " + Int(d) + ")";
            }
            case 14: {
                // A budget of its own is enough: strlen yields a number, so this read can't
                // lengthen a string being built around it.
                int budget = 1;
                return "strlen(" + String(d, budget) + ")";
            }
            case 15:
                // Mask 7 limits rec to a start of 7, which makes 8 calls in all.
                return "rec(" + Index(d, 7) + ")";
            case 16: {
                // With no fitting helper or no budget, a shallower Int stands in, so the result is
                // a valid expression either way.
                const std::string call = Call(INT, d);
                return call.empty() ? Int(d) : call;
            }
            case 17: {
                // Sizes, and conversions at the edges of int, folded or at run time.
                static const char* const kSizes[] = {
                    "sizeof(int)",          "sizeof(double)",
                    "sizeof(ga)",           "sizeof(gs0)",
                    "sizeof(char)",         "(int)(1000000.5 * 1000000.5)",
                    "(int)(0.0 / 0.0)",     "(int)(-1.0 / 0.0)",
                    "(int)(-2147483648.5)", "(int)(2147483647.5)",
                    "(char)(300)",          "(int)(gd1 / gd1)",
                    "(int)(gd0 / gd1)",     "(int)(gd0 * 10000000000.0)",
                    "(char)(gd0 * 1000.0)"};
                return OneOf(kSizes);
            }
            case 18: {
                // In a program without hostile statements gp - ga lies between 0 and 3. gheap is
                // assigned only by Hostile, which is why it is tested before it is read.
                static const char* const kPointers[] = {
                    "(gp - ga)", "(gp == ga)",       "(lp != gp)",  "(gp < ga + 3)",
                    "!gp",       "(lp == la)",       "(gd0 && g1)", "(gd1 || gp)",
                    "(!gd1)",    "(gheap && *gheap)"};
                return OneOf(kPointers);
            }
            case 19:
                return "(" + CharPlace() + (Chance(2) ? " = " : " += ") + Int(d) + ")";
            case 20:
                return "(" + Double(d) + " ? " + Int(d) + " : " + Int(d) + ")";
            default:
                return "(" + Int(d) + (Chance(2) ? " >> " : " << ") + Int(d) + ")";
        }
    }

    // The result has no parentheses around it, so whoever embeds it must add them.
    std::string Comparison(int depth) {
        static const char* const kCompare[] = {"<", "<=", ">", ">=", "==", "!="};
        const char* op = OneOf(kCompare);
        switch (Pick(4)) {
            case 0:
                return Int(depth) + " " + op + " " + Int(depth);
            case 1:
                return Double(depth) + " " + op + " " + Int(depth);
            case 2: {
                // Each side may read one string variable, because comparing two strings yields an
                // int and builds no longer string.
                int left = 1, right = 1;
                return String(depth, left) + " " + op + " " + String(depth, right);
            }
            default:
                return Double(depth) + " " + op + " " + Double(depth);
        }
    }

    // The counterpart of Int, mixing in int operands, float storage through gf and chars, so that
    // conversions between the types happen in the middle of expressions.
    std::string Double(int depth) {
        if (depth <= 0) {
            switch (Pick(5)) {
                case 0:
                    return DoubleLiteral();
                case 1:
                    return "gf";
                case 2:
                    // An unmasked index, so this is used for reading only; DoublePlace writes
                    // through gdp with a mask.
                    return "gdp[i" + std::to_string(Pick(kCounters)) + "]";
                default:
                    return DoublePlace(0);
            }
        }
        const int d = depth - 1;
        switch (Pick(16)) {
            case 0:
                return DoubleLiteral();
            case 1:
                return DoublePlace(d);
            case 2:
            case 3: {
                static const char* const kOps[] = {"+", "-", "*", "/"};
                return "(" + Double(d) + " " + OneOf(kOps) + " " + Double(d) + ")";
            }
            case 4:
                return "(" + Double(d) + " * " + Int(d) + ")";
            case 5:
                return "(double)(" + Int(d) + ")";
            case 6:
                return "(" + Int(d) + " ? " + Double(d) + " : " + Double(d) + ")";
            case 7:
                return "(" + Int(d) + ", " + Double(d) + ")";
            case 8: {
                static const char* const kAssign[] = {"=", "+=", "-=", "*=", "/="};
                return "(" + DoublePlace(d) + " " + OneOf(kAssign) + " " + Double(d) + ")";
            }
            case 9:
                return "(- " + Double(d) + ")";
            case 10:
                return "(gf = (float)(" + Double(d) + "))";
            case 11: {
                const std::string call = Call(DOUBLE, d);
                return call.empty() ? Double(d) : call;
            }
            case 12:
                return Chance(2) ? "(" + DoublePlace(d) + (Chance(2) ? "++)" : "--)")
                                 : (Chance(2) ? "(++" : "(--") + DoublePlace(d) + ")";
            case 13:
                // The cast applies to just the next operand. That covers the whole value because
                // what Double returns is a literal, a variable, a call, a cast or a parenthesised
                // group.
                return std::string(Chance(2) ? "(gf += (float)" : "(gf *= (float)") + Double(d) +
                       ")";
            case 14:
                // Changes a char inside a double expression, so the step and the conversion both
                // have to take effect.
                return std::string(Chance(2) ? "(gc++ + " : "(--lc * ") + Double(d) + ")";
            default:
                return "(" + Int(d) + " / " + Double(d) + ")";
        }
    }

    // `reads`: how many string variables the expression may still read (0 or 1).
    std::string String(int depth, int& reads) {
        // One draw in four ends early at any depth, which keeps long strings of operators rare.
        if (depth <= 0 || Chance(4)) {
            if (reads > 0 && Chance(2)) {
                // `reads` is passed by reference through the whole expression, so taking it here
                // leaves none for the parts built later.
                --reads;
                return StringPlace(0);
            }
            return Chance(4) ? "GetName()" : StringLiteral();
        }
        const int d = depth - 1;
        switch (Pick(9)) {
            case 0:
                // Both halves share one budget. Without it `gs0 + gs0` could double a string each
                // time a loop ran it: 10 characters, then 20, then 40.
                return "(" + String(d, reads) + " + " + String(d, reads) + ")";
            case 1:
                // A number adds only its digits, however many strings are read to compute it.
                return "(" + String(d, reads) + " + " + Int(d) + ")";
            case 2:
                return "(" + String(d, reads) + " + " + Double(d) + ")";
            case 3: {
                // Named locals settle the order of the draws: condition, first arm, second arm.
                // The arms share one budget although only one of them runs.
                const std::string c = Int(d);
                const std::string a = String(d, reads);
                return "(" + c + " ? " + a + " : " + String(d, reads) + ")";
            }
            case 4:
                return "(" + Int(d) + ", " + String(d, reads) + ")";
            case 5:
                if (reads > 0) {
                    --reads;
                    // The value of an assignment is the variable's new content, so it costs the
                    // outer read. The right side gets a fresh read of its own, since the old
                    // content of the target is dropped.
                    int inner = 1;
                    return "(" + StringPlace(d) + " = " + String(d, inner) + ")";
                }
                return StringLiteral();
            case 6:
                if (reads > 0) {
                    --reads;
                    // Here the target itself is the one string read, so the right side gets none.
                    // `gs0 += gs0` would double the string.
                    int none = 0;
                    if (Chance(3)) return "(" + StringPlace(d) + " += " + Int(d) + ")";
                    return "(" + StringPlace(d) + " += " + String(d, none) + ")";
                }
                return StringLiteral();
            case 7:
                if (reads > 0) {
                    --reads;
                    // Mask 3 keeps the recursion to four calls and the result to "<" with three
                    // numbers after it.
                    return "srec(" + Index(d, 3) + ")";
                }
                return StringLiteral();
            default:
                if (reads > 0) {
                    const std::string call = Call(STRING, d);
                    if (!call.empty()) {
                        // Charged only once a call was really written, as the helper may return
                        // the content of a string variable.
                        --reads;
                        return call;
                    }
                }
                return StringLiteral();
        }
    }

    // Starts a whole expression with a fresh budget of one string read. VOID must not be passed,
    // for it would be treated as STRING.
    std::string Value(Type t, int depth) {
        int reads = 1;
        switch (t) {
            case INT:
                return Int(depth);
            case DOUBLE:
                return Double(depth);
            default:
                return String(depth, reads);
        }
    }

    // A loop's bound: a constant, or the function's kn.
    std::string Bound() { return Chance(3) ? "kn" : std::to_string(1 + Pick(3)); }

    // Returns -1 if another loop would nest too deep. At most two counters are busy out of three,
    // so below that limit the search finds one. With bounds up to 3, two nested loops run the
    // inner body at most 9 times, backward gotos aside.
    int FreeCounter() {
        // Nested loops multiply: main nests two, a helper (called from loops) none.
        if (m_loops >= (m_self < 0 ? 2 : 1)) return -1;
        for (int i = 0; i < kCounters; ++i) {
            if ((m_busyCounters & (1 << i)) == 0) return i;
        }
        return -1;
    }

    // The body of a loop counted by counter `c`.
    void LoopBody(std::string& out, int indent, int c) {
        // The bit keeps a nested loop from resetting this counter. It is cleared after the body,
        // so loops that follow one another can share i0.
        m_busyCounters |= 1 << c;
        ++m_loops;
        Block(out, indent, 1 + Pick(3));
        --m_loops;
        m_busyCounters &= ~(1 << c);
    }

    // Writes exactly one statement, with a label before it at times. Callers rely on this to use
    // it as the unbraced body of an if or after a case label, so forms that need several lines put
    // them in braces.
    void Statement(std::string& out, int indent) {
        const std::string pad(size_t(indent) * 2, ' ');
        // The label comes after its goto, so the jump goes forward. It may land inside a nested
        // loop and so skip `i = 0`; the loop still ends, because its counter goes on growing from
        // the value it has.
        if (!m_pending.empty() && Chance(3)) {
            out += pad + m_pending.back() + ":\n";
            m_pending.pop_back();
        }
        // May fall below zero: a block that was promised three statements still gets them after
        // the budget is spent.
        --m_statements;
        // Depth is 0 or 1 for plain programs and 1 to 3 otherwise.
        const int depth = m_plain ? Pick(2) : 1 + Pick(3);
        // The first four choices contain no nested statement. Being left with only those once the
        // budget is gone or the nesting is deep is what ends the recursion of this generator.
        const int choice = m_statements <= 0 || indent > 6 ? Pick(4) : Pick(24);
        switch (choice) {
            case 0:
                out += pad + "Trace(" + Int(depth) + ");\n";
                return;
            case 1:
                out += pad + "TraceD(" + Double(depth) + ");\n";
                return;
            case 2:
                out += pad + "TraceS(" + Value(STRING, depth) + ");\n";
                return;
            case 3:
                out += pad + Int(depth) + ";\n";
                return;
            case 4: {
                int reads = 1;
                out += pad + StringPlace(depth) + " = " + String(depth, reads) + ";\n";
                return;
            }
            case 5:
            case 6: {
                out += pad + "if (" + Int(depth) + ")\n";
                Statement(out, indent + 1);
                // If the nested statement is itself an if without an else, this `else` belongs to
                // that inner one. The program is valid in both readings.
                if (Chance(2)) {
                    out += pad + "else\n";
                    Statement(out, indent + 1);
                }
                return;
            }
            case 7:
            case 8: {
                const int c = FreeCounter();
                // Leaving the switch by `break`, here and below, leads to the Trace at the end, so
                // a choice that isn't possible still yields a statement.
                if (c < 0) break;
                const std::string i = "i" + std::to_string(c);
                const std::string bound = Bound();
                // Three ways to write the same count: all in the header, with the start value set
                // outside, and with an empty condition and the test inside the body.
                switch (Pick(3)) {
                    case 0:
                        out += pad + "for (" + i + " = 0" + (Chance(2) ? ", l1 = kn" : "") + "; " +
                               i + " < " + bound + "; " + i + "++" + (Chance(2) ? ", l1--" : "") +
                               ")\n";
                        break;
                    case 1:
                        // The braces join the reset and the loop into one statement. Without them
                        // an `if` before it would govern only the reset.
                        out += pad + "{\n" + pad + i + " = 0;\n" + pad + "for (; " + i + " < " +
                               bound + "; ++" + i + ")\n";
                        LoopBody(out, indent + 1, c);
                        out += pad + "}\n";
                        return;
                    default:
                        // The step stays in the header, so a `continue` in the body can't skip it
                        // and loop for ever.
                        out += pad + "for (" + i + " = 0; ; " + i + " += 1) {\n" + pad + "  if (" +
                               i + " >= " + bound + ") break;\n";
                        LoopBody(out, indent + 1, c);
                        out += pad + "}\n";
                        return;
                }
                LoopBody(out, indent + 1, c);
                return;
            }
            case 9: {
                const int c = FreeCounter();
                if (c < 0) break;
                const std::string i = "i" + std::to_string(c);
                // With a bound of 3 the body sees the counter at 1, 2 and 3, and the failing test
                // leaves it at 4.
                out += pad + "{\n" + pad + i + " = 0;\n" + pad + "while (" + i + "++ < " + Bound() +
                       ")\n";
                LoopBody(out, indent + 1, c);
                out += pad + "}\n";
                return;
            }
            case 10: {
                const int c = FreeCounter();
                if (c < 0) break;
                const std::string i = "i" + std::to_string(c);
                // The body runs at least once. With a bound of 3 it sees 0, 1 and 2; the step is
                // part of the test, which a `continue` still reaches.
                out += pad + "{\n" + pad + i + " = 0;\n" + pad + "do\n";
                LoopBody(out, indent + 1, c);
                out += pad + "while (++" + i + " < " + Bound() + ");\n" + pad + "}\n";
                return;
            }
            case 11:
            case 12:
                Switch(out, indent, depth);
                return;
            case 13:
                // Loops are asked about first, because `continue` is legal only inside one. In a
                // switch within a loop, the `break` leaves just the switch.
                if (m_loops > 0) {
                    out += pad + "if (" + Int(1) + ") " + (Chance(2) ? "break;\n" : "continue;\n");
                    return;
                }
                if (m_switches > 0) {
                    out += pad + "break;\n";
                    return;
                }
                break;
            case 14: {
                const std::string label = "L" + std::to_string(m_labels++);
                // From here the label is owed: a later Statement places it, or Function does at
                // the end of the body.
                m_pending.push_back(label);
                out += pad + (Chance(2) ? "goto " + label + ";\n"
                                        : "if (" + Int(1) + ") goto " + label + ";\n");
                return;
            }
            case 15: {
                // Each backward goto needs a counter of its own, and only two are declared.
                if (m_backCounters >= kBackCounters) break;
                const std::string b = "b" + std::to_string(m_backCounters++);
                const std::string label = "L" + std::to_string(m_labels++);
                out += pad + "{\n" + pad + label + ":\n";
                Statement(out, indent + 1);
                // With `b0++ < 2` the jump is taken at 0 and 1, so the body runs three times. The
                // counter isn't reset, so an enclosing loop can't earn further jumps.
                out += pad + "if (" + b + "++ < " + std::to_string(1 + Pick(2)) + ") goto " +
                       label + ";\n" + pad + "}\n";
                return;
            }
            case 16: {
                out += pad + "{\n";
                m_scopes.emplace_back();
                const std::string n = std::to_string(m_labels++);
                out += pad + "  int t" + n + " = " + Int(1) + ";\n";
                // Recorded only after its initializer was built, so that the initializer can't
                // name the variable itself.
                m_scopes.back().push_back({INT, "t" + n});
                if (Chance(2)) {
                    out += pad + "  double u" + n + " = " + Double(1) + ";\n";
                    m_scopes.back().push_back({DOUBLE, "u" + n});
                } else {
                    out += pad + "  int w" + n + "[3] = {" + IntLiteral() + ", " + IntLiteral() +
                           "};\n";
                    // Stored as an element, not a bare name. Its index is 0 or 1, within the three
                    // entries, whatever i0 holds.
                    m_scopes.back().push_back({INT, "w" + n + "[(i0 & 1)]"});
                }
                const int count = 1 + Pick(3);
                for (int k = 0; k < count; ++k) Statement(out, indent + 1);
                // The names end with their block; later statements must not find them.
                m_scopes.pop_back();
                out += pad + "}\n";
                return;
            }
            case 17:
                // Helpers may return anywhere, but main does so less often, as that would cut off
                // the rest of the program.
                if (m_self >= 0 || Chance(4)) {
                    out += pad + "if (" + Int(1) + ") return" +
                           (m_void ? std::string() : " " + Value(m_returns, 1)) + ";\n";
                    return;
                }
                break;
            case 18: {
                // Moves the pointers to other cells. Offsets into ga end at 3, which leaves room
                // for the further index of up to 3 that IntPlace adds to gp.
                switch (Pick(4)) {
                    case 0:
                        out += pad + "lp = la;\n";
                        break;
                    case 1:
                        // lp goes to la + 1, la + 2 and back to la + 1, so the traced value is
                        // la[1]. It ends at gp, so la isn't its only target afterwards.
                        out += pad + "{ lp = la; lp++; lp += 1; --lp; Trace(*lp); lp = gp; }\n";
                        break;
                    case 2:
                        out += pad + "gp = ga + " + Index(1, 3) + ";\n";
                        break;
                    default:
                        out += pad + "lp = &ga[" + Index(1, 3) + "];\n";
                        break;
                }
                return;
            }
            case 19:
                if (m_hostile) {
                    // Hostile writes several statements, so the braces make them one.
                    out += pad + "{\n";
                    Hostile(out, pad);
                    out += pad + "}\n";
                    return;
                }
                break;
            case 20:
                out += pad + "{ gc = (char)(" + Int(depth) + "); Trace(gc); }\n";
                return;
            case 22: {
                const std::string call = Call(VOID, depth);
                if (call.empty()) break;
                out += pad + call + ";\n";
                return;
            }
            case 21:
                // Traces the value of the assignment itself, which shows whether it was narrowed
                // to float.
                out += pad + "TraceD(gf = (float)(" + Double(depth) + "));\n";
                return;
            default:
                break;
        }
        // Reached by the choices that weren't possible at this point.
        out += pad + "Trace(" + Int(depth) + ");\n";
    }

    void Switch(std::string& out, int indent, int depth) {
        const std::string pad(size_t(indent) * 2, ' ');
        // A masked selector lies between 0 and 7, close to the case values, so an arm is hit more
        // often than with a free int.
        out += pad + "switch (" + (Chance(2) ? Index(depth, 7) : Int(depth)) + ") {\n";
        ++m_switches;
        bool usedDefault = false;
        // Case values only go up, so none occurs twice. From -2, a step of 1 gives -1 and a step
        // of 3 then gives 2; the first label lies between -1 and 2.
        int value = -1 - Pick(2);
        const int arms = 1 + Pick(4);
        for (int a = 0; a < arms; ++a) {
            // `default` may come before any arm and shares the body of the case after it. The flag
            // keeps it to one per switch.
            if (!usedDefault && Chance(4)) {
                out += pad + "default:\n";
                usedDefault = true;
            }
            value += 1 + Pick(3);
            out += pad + "case " + std::to_string(value) + ":\n";
            if (Chance(3)) {
                value += 1;
                out += pad + "case " + std::to_string(value) + ":\n";
            }
            if (Chance(5)) {
                // A label inside a nested block of the body.
                value += 1;
                // The arm's own label enters this block at the top, the inner label halfway
                // through it.
                out += pad + "  {\n";
                Statement(out, indent + 2);
                out += pad + "  case " + std::to_string(value) + ":\n";
                Statement(out, indent + 2);
                out += pad + "  }\n";
            } else {
                Statement(out, indent + 1);
            }
            // Without the break, control falls through into the next arm.
            if (Chance(2)) out += pad + "  break;\n";
        }
        if (!usedDefault && Chance(2)) {
            out += pad + "default:\n";
            Statement(out, indent + 1);
        }
        --m_switches;
        out += pad + "}\n";
    }

    // Writes one misdeed. Kinds 0 to 4 reach the end and set m_faulted; the others return early,
    // as the program may go on after them.
    void Hostile(std::string& out, const std::string& pad) {
        const int kind = Pick(9);
        // The hard faults end the run: one per program.
        if (kind <= 4 && m_faulted) {
            // Stands in for a second hard fault. An index value of 2 gives ga[8198], far outside
            // its 8 entries.
            out += pad + "Trace(ga[" + Int(1) + " * 4099]);\n";
            return;
        }
        switch (kind) {
            case 0:
                out += pad + "Trace(*(int*)0);\n";
                break;
            case 1:
                // The mask clears the low three bits, so the address is a multiple of 8 up to
                // 65528; 100 becomes 96.
                out += pad + "*(int*)" + Index(1, 65528) + " = 1;\n";
                break;
            case 2:
                out += pad + "Trace(*(int*)1342177280);\n";
                break;
            case 3:
                out += pad + "*(double*)1879048208 = 1.0;\n";
                break;
            case 4:
                out += pad + "Trace(runaway(" + Int(1) + "));\n";
                break;
            case 5:
                // Asks for 4 to 16 bytes, then reads, writes and frees the block once more after
                // freeing it. gheap keeps the old address, so a later `*gheap` in Int touches it
                // as well.
                out += pad + "gheap = (int*)malloc(" + std::to_string(4 * (1 + Pick(4))) + ");\n" +
                       pad + "gheap[0] = " + Int(1) + "; Trace(gheap[0]);\n" + pad +
                       "free(gheap);\n" + pad + "Trace(gheap[0]); gheap[0] = 5; free(gheap);\n";
                return;
            case 6:
                out += pad + "Trace(ga[" + Int(1) + " * 4099]);\n";
                return;
            case 7:
                // Overwrites one of the first two ints at the address of gs1 and then uses it as a
                // string. The last assignment stores an ordinary string there again.
                out += pad + "gforge = (int*)&gs1;\n" + pad + "gforge[" + Index(1, 1) +
                       "] = " + Int(1) + ";\n" + pad + "TraceS(gs1); gs1 = \"z\";\n";
                return;
            default:
                // The condition lets some programs carry on past this statement.
                out += pad + "if (" + Int(1) + (Chance(2) ? ") Quit();\n" : ") ResetAll();\n");
                return;
        }
        m_faulted = true;
    }

    // `indent` is that of the contents; the braces sit one step to the left. It must be at least
    // 1, or the unsigned width would wrap round.
    void Block(std::string& out, int indent, int count) {
        const std::string pad(size_t(indent) * 2 - 2, ' ');
        out += pad + "{\n";
        m_scopes.emplace_back();
        for (int k = 0; k < count; ++k) Statement(out, indent);
        m_scopes.pop_back();
        out += pad + "}\n";
    }

    // The caller must have set m_void, m_returns and m_parameters already; the rest of the
    // per-function state is reset here.
    void Function(std::string& out, const std::string& head, int self) {
        m_self = self;
        // main gets 14 to 25 statements and a helper 4 to 9.
        m_statements = self < 0 ? 14 + Pick(12) : 4 + Pick(6);
        m_calls = self < 0 ? 6 : 2;
        m_loops = m_switches = m_busyCounters = m_backCounters = 0;
        m_labels = 0;
        m_pending.clear();
        m_scopes.clear();
        out += head + " {\n";
        // These names are used unasked by the expression builders, so each function must declare
        // them all. la gives only two of its four values.
        out +=
            "  int l0 = " + IntLiteral() +
            ", l1; char lc = 7; double ld = 1.5; string ls = \"q\";\n"
            "  int la[4] = {4, 3}; int* lp = la; int i0 = 0, i1 = 0, i2 = 0; int b0 = 0, b1 = 0;\n";
        // Keeps its value from one call to the next, unlike the other locals.
        out += "  static int st;\n";
        // kn: a bound that nothing writes.
        out += "  int kn = " + std::to_string(1 + Pick(3)) + ";\n";
        // Must precede the other statements, since these read through gp and gdp. Helpers depend
        // on it too, as they run only when called from main.
        if (self < 0) out += "  gp = ga; gdp = gda;\n";
        while (m_statements > 0) Statement(out, 1);
        // Labels still owed get an empty statement here, so that each goto has its target in the
        // same function.
        while (!m_pending.empty()) {
            out += m_pending.back() + ": ;\n";
            m_pending.pop_back();
        }
        if (!m_void) out += "  return " + Value(m_returns, 2) + ";\n";
        out += "}\n";
    }

    // Picks a return type and a signature, writes the body, and only then makes the helper known.
    void Helper(std::string& out, int index) {
        static const char* const kTypes[] = {"int", "double", "string", "void"};
        // An index into kTypes; the two lines that set m_void and m_returns repeat its order.
        const int type = Pick(4);
        // Built by appending: g++ 12 sees a false overlap in "literal" + string here.
        std::string name = "h";
        name += std::to_string(index);
        m_void = type == 3;
        m_returns = type == 1 ? DOUBLE : type == 2 ? STRING : INT;
        const int signature = Pick(int(std::size(kSignatures)));
        m_parameters = kSignatures[signature].parameters;
        Function(out, std::string(kTypes[type]) + " " + name + kSignatures[signature].text, index);
        // main has no parameters. With bits left over, its expressions would name variables it
        // doesn't declare.
        m_parameters = 0;
        // Done after the body was written, which is why a helper can't call itself.
        m_helpers.push_back({name, m_void ? VOID : m_returns, m_void, signature});
        m_void = true;
    }
};
