// CString: comparison, joining, number conversion both ways, and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/CString.h"
#include "tests/platform/CoreTestSupport.h"

namespace {

int Order(const CString& a, const CString& b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

TEST(CString, ComparesBytesAsUnsignedUpToTheFirstNul) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"", "a", -1},           {"ab", "abc", -1}, {"Z", "a", -1},  // upper case before lower case
        {"z", "\x82\xa0", -1},    // "あ": every double-byte text after ASCII
        {"\xb1", "\x81\x40", 1},  // half-width "ｱ" 0xB1 after lead byte 0x81
        {"abc", "abc", 0},       {"abd", "abc", 1},
    };
    for (const Case& c : cases) {
        const CString a(c.a), b(c.b);
        EXPECT_EQ(Order(a, b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(a >= b, c.order >= 0);
    }
}

TEST(CString, ComparisonIgnoresStoredLengthAndStopsAtNul) {
    CString a("abc");
    CString b("abd");
    b.text[2] = '\0';  // "ab" with a stale length of 3
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(b == CString("ab"));
}

TEST(CString, FirstCharIsASignedByte) {
    EXPECT_EQ(CString("").FirstChar(), 0);
    EXPECT_EQ(CString("A").FirstChar(), 'A');
    EXPECT_EQ(CString("\x82\xa0").FirstChar(), -126);
}

TEST(CString, ToIntScansSignAndDigitsWithWrapAround) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {" 12abc", 12},
        {"-7", -7},
        {"abc", 0},
        {"", 0},
        {"0x10", 0},
        {"+5", 5},
        {"\t\n 42", 42},
        {"- 3", 0},
        {"4294967297", 1},
        {"2147483648", -2147483648},
        {"-2147483648", -2147483648},
        {"99999999999", 1215752191},  // 99999999999 mod 2^32
    };
    for (const Case& c : cases) EXPECT_EQ(CString(c.text).ToInt(), c.value) << c.text;
}

TEST(CString, ToDoubleTakesTheDecimalGrammarOnly) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1e3", 1000.0}, {"2.5abc", 2.5},     {".5", 0.5},     {"5.", 5.0},  {" -1.5e-2", -0.015},
        {"1e", 1.0},     {"1e+", 1.0},        {"3E2x", 300.0}, {".", 0.0},   {"", 0.0},
        {"abc", 0.0},    {"0x10", 0.0},       {"inf", 0.0},    {"nan", 0.0}, {"-", 0.0},
        {"+.25", 0.25},  {"1e400", HUGE_VAL},
    };
    for (const Case& c : cases) EXPECT_EQ(CString(c.text).ToDouble(), c.value) << c.text;
}

TEST(CString, ToFloatRoundsOnceStraightToFloat) {
    EXPECT_EQ(CString(".").ToFloat(), 0.0f);
    EXPECT_EQ(CString("0.1").ToFloat(), 0.1f);
    // Just above the midpoint of 1 and the next float: rounding to double first lands
    // exactly on the midpoint, which then rounds to even (1.0f). One rounding goes up.
    const float f = CString("1.0000000596046447753906251").ToFloat();
    EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(static_cast<float>(CString("1.0000000596046447753906251").ToDouble()), 1.0f);
}

TEST(CString, FormatsNumbersAndAddresses) {
    struct Case {
        CString value;
        const char* text;
    } cases[] = {
        {CString(-3), "-3"},
        {CString(0), "0"},
        {CString(-2147483647 - 1), "-2147483648"},
        {CString(1.5), "1.500000"},
        {CString(-0.0000004), "-0.000000"},
        {CString(2.0 / 3.0), "0.666667"},
        {CString(ScriptAddr{0x1234}), "00001234"},
        {CString(ScriptAddr{0xDEADBEEF}), "DEADBEEF"},
        {CString(kNullScriptAddr), "(\x82\xca\x82\xe9\x82\xdb)"},  // "(ぬるぽ)"
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.value.text, c.text);
        EXPECT_EQ(c.value.length, static_cast<int32_t>(std::strlen(c.text)));
    }
    CString s("x");
    s = 12;
    EXPECT_STREQ(s.text, "12");
    s = 0.25;
    EXPECT_STREQ(s.text, "0.250000");
    s = kNullScriptAddr;
    EXPECT_STREQ(s.text, "(\x82\xca\x82\xe9\x82\xdb)");
    s = ScriptAddr{0xAB};
    EXPECT_STREQ(s.text, "000000AB");
}

TEST(CString, JoinsTextsAndNumbers) {
    const CString x("x");
    EXPECT_STREQ((x + kNullScriptAddr).text, "x00000000");  // eight zeros, not the null text
    EXPECT_STREQ((x + ScriptAddr{0x10}).text, "x00000010");
    EXPECT_STREQ((x + -4).text, "x-4");
    EXPECT_STREQ((x + 0.5).text, "x0.500000");
    EXPECT_STREQ((x + CString("yz")).text, "xyz");
    EXPECT_STREQ(x.text, "x");  // + leaves the left string alone
    EXPECT_EQ((x + CString("yz")).length, 3);

    CString s("a");
    s += CString("b");
    s += 7;
    s += 1.0;
    s += kNullScriptAddr;
    EXPECT_STREQ(s.text, "ab71.00000000000000");
    EXPECT_EQ(s.length, static_cast<int32_t>(std::strlen(s.text)));
}

TEST(CString, SelfAssignmentAndSelfJoin) {
    CString s("abc");
    const char* before = s.text;
    const CString& same = s;
    s = same;
    EXPECT_EQ(s.text, before);
    EXPECT_STREQ(s.text, "abc");
    s += s;  // the old text is freed only after both copies
    EXPECT_STREQ(s.text, "abcabc");
    EXPECT_EQ(s.length, 6);
    s.Assign(s.text + 3);  // a text inside the old buffer
    EXPECT_STREQ(s.text, "abc");
    CString copy(s);
    EXPECT_NE(copy.text, s.text);  // copies are deep
}

TEST(CString, JoinCountsTheLengthAnew) {
    CString a("ab");
    a.text[1] = '\0';  // stale length 2
    const CString joined = a + CString("c");
    // The work buffer holds "a\0c": the copy counts up to the first NUL.
    EXPECT_STREQ(joined.text, "a");
    EXPECT_EQ(joined.length, 1);
}

TEST(CString, SavesAndLoadsTheStoredForm) {
    TempProject project;
    const Bytes empty = WrittenBytes(project, [](CDataFile& f) {
        CString s;
        EXPECT_TRUE(s.Save(f));
    });
    EXPECT_EQ(empty, (Bytes{0, 0, 0, 0, 0}));

    const Bytes stored = WrittenBytes(project, [](CDataFile& f) {
        CString s("\x95\x5c");  // "表", trail byte 0x5C
        EXPECT_TRUE(s.Save(f));
        CString broken;
        broken.length = -1;  // never given a text: saved as the empty string
        EXPECT_TRUE(broken.Save(f));
    });
    EXPECT_EQ(stored, (Bytes{2, 0, 0, 0, 0x95, 0x5c, 0, 0, 0, 0, 0, 0}));

    CDataFile in;
    ASSERT_TRUE(OpenBytes(project, in, stored));
    CString a("old"), b("old");
    EXPECT_TRUE(a.Load(in));
    EXPECT_TRUE(b.Load(in));
    EXPECT_STREQ(a.text, "\x95\x5c");
    EXPECT_EQ(a.length, 2);
    EXPECT_STREQ(b.text, "");
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(CString, LoadOfADamagedTextFailsWithoutAllocating) {
    TempProject project;
    auto lengthThen = [](uint32_t length, Bytes rest) {
        Bytes b;
        PutU32(b, length);
        for (const uint8_t byte : rest) b.push_back(byte);
        return b;
    };
    const Bytes cases[] = {
        lengthThen(0xFFFFFFFFu, {'a', 'b', 0}),  // length + 1 would wrap to 0
        lengthThen(0x80000000u, {'a', 0}),
        lengthThen(5, {'a', 'b', 0}),  // ends inside the text
        lengthThen(2, {'a', 'b'}),     // no room for the NUL
        {1, 0, 0},                     // ends inside the length
        {},
    };
    for (const Bytes& bytes : cases) {
        CDataFile in;
        OpenBytes(project, in, bytes);
        CString s("old");
        EXPECT_FALSE(s.Load(in));
        EXPECT_STREQ(s.text, "");  // still a valid empty string
        EXPECT_EQ(s.length, 0);
        // A failed read consumes nothing beyond the length word.
        EXPECT_LE(in.GetPosition(), 4u);
    }
}

TEST(CString, LoadKeepsTheBytesBeforeAnInnerNul) {
    TempProject project;
    CDataFile in;
    ASSERT_TRUE(OpenBytes(project, in, Bytes{4, 0, 0, 0, 'a', 0, 'b', 'c', 'X'}));
    CString s;
    EXPECT_TRUE(s.Load(in));  // "a\0bc" and a final byte that is not NUL
    EXPECT_STREQ(s.text, "a");
    EXPECT_EQ(s.length, 1);
    EXPECT_EQ(in.GetPosition(), 9u);  // the whole stored form is consumed
}

}  // namespace
