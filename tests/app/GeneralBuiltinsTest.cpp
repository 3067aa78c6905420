// Strings, random numbers, maths, input reads and colours through the built-in call cells.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "BuiltinRows.h"
#include "app/builtins/BuiltinCall.h"
#include "app/builtins/BuiltinTable.h"
#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/host/headless/HeadlessHost.h"
#include "script/runtime/ScriptFault.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"

namespace {

// Each built-in called in its own frame, as a compiled call makes it; or a compiled row.
using Builtins = BuiltinRowTest;

// Two double-byte characters: "あい" in Shift-JIS.
const std::string kTwoWide = "\x82\xa0\x82\xa2";

TEST_F(Builtins, StringLengthAndComparisons) {
    struct Row {
        const char* name;
        std::string a, b;
        int expected;  // for stricmp only the sign counts
    };
    const Row rows[] = {
        {"strcmp", "a", "b", -1},
        {"strcmp", "b", "a", 1},
        {"strcmp", "abc", "abc", 0},
        {"strcmp", "ab", "abc", -1},
        {"strcmp", "\xe0", "a", 1},  // bytes compare unsigned
        {"stricmp", "ABC", "abc", 0},
        {"stricmp", "_", "a", -1},  // "_" sorts before letters once A-Z are folded
        {"stricmp", "Zeta", "alpha", 1},
        {"stricmp", kTwoWide, kTwoWide, 0},
        // Full-width "Ａ" and "ａ" are not folded into each other.
        {"stricmp", "\x82\x60", "\x82\x81", -1},
        // A double-byte character is one unit: its lead byte sorts it after every single byte.
        {"stricmp", "\x82\xa0", "z", 1},
    };
    for (const Row& row : rows) {
        Str(row.a).Str(row.b).Call(row.name);
        const int got = IntResult();
        const int sign = (got > 0) - (got < 0);
        EXPECT_EQ(sign, row.expected) << row.name << " '" << row.a << "' '" << row.b << "'";
        if (std::string(row.name) == "strcmp") {
            EXPECT_EQ(got, row.expected);
        }
    }
    Str(kTwoWide).Call("strlen");
    EXPECT_EQ(IntResult(), 4);
    Str("").Call("strlen");
    EXPECT_EQ(IntResult(), 0);
}

TEST_F(Builtins, RandomNumbersGuardTheirRanges) {
    Int(42).Call("Randomize");
    Int(100).Call("Rand");
    const int first = IntResult();
    Int(42).Call("Randomize");
    Int(100).Call("Rand");
    EXPECT_EQ(IntResult(), first);

    for (int n : {0, -5, INT_MIN}) {
        Int(n).Call("Rand");
        EXPECT_EQ(IntResult(), 0) << n;
    }

    // Rand2(5, 5) answers without a draw: the generator's state is unchanged.
    const uint32_t state = GetRandomState();
    Int(5).Int(5).Call("Rand2");
    EXPECT_EQ(IntResult(), 5);
    EXPECT_EQ(GetRandomState(), state);

    struct Span {
        int32_t a, b, lo, hi;
    };
    const Span spans[] = {
        {9, 3, 3, 9},
        {3, 9, 3, 9},
        {INT_MIN, INT_MAX, INT_MIN, INT_MAX},
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX},
        {-2000000000, 2000000000, -2000000000, 2000000000},
    };
    for (const Span& s : spans) {
        for (int i = 0; i < 50; ++i) {
            Int(s.a).Int(s.b).Call("Rand2");
            EXPECT_GE(IntResult(), s.lo) << s.a << " " << s.b;
            EXPECT_LE(IntResult(), s.hi) << s.a << " " << s.b;
        }
    }

    // A seeded Rand2 of a narrow span answers as the generator's own range draw.
    Int(7).Call("Randomize");
    Int(10).Int(20).Call("Rand2");
    const int drawn = IntResult();
    SeedRandom(7);
    EXPECT_EQ(drawn, RandomIntRange(10, 20));

    for (int i = 0; i < 50; ++i) {
        Float(2.5f).Call("FRand");
        EXPECT_GE(FloatResult(), 0.0f);
        EXPECT_LE(FloatResult(), 2.5f);
        Float(-1.0f).Float(1.0f).Call("FRand2");
        EXPECT_GE(FloatResult(), -1.0f);
        EXPECT_LE(FloatResult(), 1.0f);
    }
}

TEST_F(Builtins, MathsAnswersAsTheStandardFunctions) {
    struct Row {
        const char* name;
        double x, y;  // y only for the two-argument functions
        double expected;
    };
    const Row rows[] = {
        {"fabs", -2.5, 0, 2.5},         {"sin", M_PI / 2, 0, 1.0},
        {"cos", 0.0, 0, 1.0},           {"tan", 0.0, 0, 0.0},
        {"asin", 1.0, 0, M_PI / 2},     {"acos", 1.0, 0, 0.0},
        {"atan", 1.0, 0, M_PI / 4},     {"atan2", 1.0, -1.0, 3 * M_PI / 4},  // (y, x)
        {"sinh", 0.0, 0, 0.0},          {"cosh", 0.0, 0, 1.0},
        {"tanh", 0.0, 0, 0.0},          {"sqrt", 9.0, 0, 3.0},
        {"pow", 2.0, 10.0, 1024.0},     {"exp", 0.0, 0, 1.0},
        {"log", std::exp(2.0), 0, 2.0}, {"log10", 1000.0, 0, 3.0},
        {"fmod", 7.5, 2.0, 1.5},
    };
    const std::string twoArgs = "atan2 pow fmod";
    for (const Row& row : rows) {
        Double(row.x);
        if (twoArgs.find(row.name) != std::string::npos) Double(row.y);
        Call(row.name);
        EXPECT_NEAR(DoubleResult(), row.expected, 1e-12) << row.name;
    }
    // Domain errors are NaN, not a trap.
    Double(-1.0).Call("sqrt");
    EXPECT_TRUE(std::isnan(DoubleResult()));
    Double(1.0).Double(0.0).Call("fmod");
    EXPECT_TRUE(std::isnan(DoubleResult()));

    struct AbsRow {
        int32_t x, expected;
    };
    for (const AbsRow& r : {AbsRow{-5, 5}, AbsRow{5, 5}, AbsRow{0, 0}, AbsRow{INT_MIN, INT_MIN}}) {
        Int(r.x).Call("abs");
        EXPECT_EQ(IntResult(), r.expected) << r.x;
    }
}

TEST_F(Builtins, ModfWritesTheIntegralPartThroughItsPointer) {
    const ScriptAddr out = g_scriptMemory.Allocate(8, BlockTag::MALLOC);
    Double(-3.75).Ptr(out).Call("modf");
    EXPECT_EQ(DoubleResult(), -0.75);
    EXPECT_EQ(g_scriptMemory.LoadUnchecked<double>(out), -3.0);
    // A null pointer skips the write and still answers.
    Double(2.5).Ptr(kNullScriptAddr).Call("modf");
    EXPECT_EQ(DoubleResult(), 0.5);
    // A wild one faults as the script's own store would.
    Double(2.5).Ptr(ScriptAddr{0x50000000u});
    EXPECT_THROW(Call("modf"), CScriptFaultHandler);
}

TEST_F(Builtins, InputReadsAnswerZeroOutsideTheirTables) {
    g_keyNow[65] = 1;
    g_keyPrev[65] = 0;
    g_joyNow[3] = 1;
    g_joyPrev[3] = 1;
    g_joyAxes[2] = 1234;
    struct Row {
        const char* name;
        int32_t code, expected;
    };
    const Row rows[] = {
        {"GetKey", 65, KEY_PRESSED}, {"GetKey", 256, 0},   {"GetKey", -1, 0},
        {"GetJoy", 3, KEY_HELD},     {"GetJoy", 44, 0},    {"GetJoy", -1, 0},
        {"GetAxis", 2, 1234},        {"GetAxis", 6, 0},    {"GetAxis", -1, 0},
        {"SysButton", 36, 0},        {"SysButton", -1, 0},
    };
    for (const Row& row : rows) {
        Int(row.code).Call(row.name);
        EXPECT_EQ(IntResult(), row.expected) << row.name << "(" << row.code << ")";
    }
    g_keyNow[65] = 0;
    g_joyNow[3] = g_joyPrev[3] = 0;
    g_joyAxes[2] = 0;
}

TEST_F(Builtins, MakeColorClampsEachChannel) {
    struct Row {
        int32_t r, g, b, expected;
    };
    const Row rows[] = {
        {300, -5, 128, 0xFF0080},
        {1, 2, 3, 0x010203},
        {INT_MIN, INT_MAX, 255, 0x00FFFF},
    };
    for (const Row& row : rows) {
        Int(row.r).Int(row.g).Int(row.b).Call("MakeColor");
        EXPECT_EQ(IntResult(), row.expected);
    }
}

TEST_F(Builtins, ScriptsReachEachHandlerThroughItsCells) {
    // The script's own argument types, converted into the declared cells on the way in and
    // from the result cell on the way out.
    struct Row {
        const char* body;
        int r;
        double d;  // expected d (0 when the row sets none)
    };
    const Row rows[] = {
        {"r = strcmp(\"a\", \"b\");", -1, 0},
        {"r = stricmp(\"ABC\", \"abd\") < 0;", 1, 0},
        {"r = strlen(\"\x82\xa0\x82\xa2\");", 4, 0},
        {"Randomize(42); a = Rand(100); Randomize(42); r = a == Rand(100);", 1, 0},
        {"r = Rand(0) + Rand(-5);", 0, 0},
        {"r = Rand2(9, 9);", 9, 0},
        {"r = Rand2(-2147483647 - 1, 2147483647) >= -2147483647 - 1;", 1, 0},
        {"f = FRand2(1, 1); d = f;", 0, 1.0},  // int arguments into float cells
        {"r = abs(-2147483647 - 1);", -2147483647 - 1, 0},
        {"d = sqrt(9);", 0, 3.0},
        {"d = pow(2, 10);", 0, 1024.0},
        {"d = modf(-3.75, &e); r = (int)e;", -3, -0.75},
        {"d = modf(2.5, 0);", 0, 0.5},
        {"r = GetKey(256) + GetKey(-1) + GetJoy(44) + GetAxis(6) + SysButton(36);", 0, 0},
        {"r = MakeColor(300, -5, 128);", 0xFF0080, 0},
    };
    for (const Row& row : rows) {
        RunMain(row.body);
        EXPECT_EQ(GlobalInt("r"), row.r) << row.body;
        EXPECT_EQ(GlobalDouble("d"), row.d) << row.body;
    }
}

}  // namespace
