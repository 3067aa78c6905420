// The Shift-JIS stepper and CompareNoCase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ShiftJis.h"

namespace {

// The byte offsets at which CharNext stops, walking to the NUL.
std::vector<int> Steps(const char* s) {
    std::vector<int> at;
    for (const char* p = s; *p != '\0'; p = CharNext(p)) at.push_back(static_cast<int>(p - s));
    return at;
}

TEST(ShiftJis, StepsOverMixedText) {
    struct Case {
        const char* text;
        std::vector<int> steps;
    } cases[] = {
        {"ab", {0, 1}},
        {"\x95\x5c\x83\x5c", {0, 2}},  // "表ソ": both trail bytes are 0x5C
        {"a\x82\xa0"
         "b",
         {0, 1, 3}},           // "aあb"
        {"\xb1\xb2", {0, 1}},  // half-width kana are single bytes
        {"x\x82", {0, 1}},     // a lead byte right before the NUL stands alone
        {"\xfc\x40\xe0\x40\x9f\x40\x80\x40", {0, 2, 4, 6, 7}},  // 0x80 is no lead byte
    };
    for (const Case& c : cases) EXPECT_EQ(Steps(c.text), c.steps) << c.text;
}

TEST(ShiftJis, NeverStepsOverANul) {
    const char lone[] = "\x82";
    EXPECT_EQ(CharNext(lone), lone + 1);
    EXPECT_EQ(CharNext(lone + 1), lone + 1);  // at the NUL it stays
    const char empty[] = "";
    EXPECT_EQ(CharNext(empty), empty);
}

TEST(ShiftJis, CharPrevFindsCharacterStartsFromTheLeft) {
    const char s[] = "a\x95\x5c\\b";  // a 表 \ b
    EXPECT_EQ(CharPrev(s, s + 5), s + 4);
    EXPECT_EQ(CharPrev(s, s + 4), s + 3);  // the real backslash
    EXPECT_EQ(CharPrev(s, s + 3), s + 1);  // the whole of 表, never its trail byte
    EXPECT_EQ(CharPrev(s, s + 1), s);
    EXPECT_EQ(CharPrev(s, s), s);
}

TEST(ShiftJis, CompareNoCaseFoldsAsciiAndFullWidthLatin) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Config.DAT", "config.dat", 0},
        {"\x82\x60", "\x82\x81", 0},                  // "Ａ" and "ａ"
        {"\x82\x79\x82\x60", "\x82\x9a\x82\x81", 0},  // "ＺＡ" and "ｚａ"
        {"\x83\x41", "\x83\x61", -1},  // "ア" / "ヂ": trail bytes in A-Z/a-z stay apart
        {"\x83\x41", "\x83\x41", 0},
        {"\x82\x41", "A", 1},  // a double-byte character is never a letter
        {"abc", "ABCD", -1},
        {"", "", 0},
        {"_", "a", -1},         // folded to lower case: '_' before letters
        {"a\x82", "A\x82", 0},  // a lone lead byte at the end is one byte
    };
    for (const Case& c : cases) {
        const int r = CompareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        const int back = CompareNoCase(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

}  // namespace
