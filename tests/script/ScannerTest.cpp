// The scanner's recognisers over tables of texts: where each stops and what it gives.
#include <gtest/gtest.h>

#include <string>

#include "CompilerFixture.h"
#include "script/compiler/Scanner.h"

namespace {

using ScannerTest = CompilerTest;

struct SkipCase {
    const char* name;
    std::string text;
    long end;  // offset SkipSpace answers, -1 for null
};

TEST_F(ScannerTest, SkipSpaceStopsAtTheFirstCodeByte) {
    const SkipCase cases[] = {
        {"blanks", " \t\r\nx", 4},
        {"line comment", "// c\nx", 5},
        {"line comment at the very end", "// c", 4},
        {"empty block comment", "/**/x", 4},
        {"slash behind the opener does not close", "/*/ a */x", 8},
        {"comment then blanks then comment", "/* a */ // b\n  x", 15},
        {"0x5C trail byte in a comment", "/* \x95\x5C */x", 8},
        {"lead byte before the end of a comment", "/* \x95*/x", -1},
        {"lead byte then LF swallows the LF", "// \x95\nx", 6},
        {"full-width space is no blank", "\x81\x40x", 0},
        {"no blank", "x", 0},
        {"end of text", "", 0},
    };
    for (const SkipCase& c : cases) {
        const char* t = SetText(c.text);
        EXPECT_EQ(Offset(SkipSpace(t)), c.end) << c.name;
    }
}

TEST_F(ScannerTest, OpenBlockCommentReportsOnceAtTheEnd) {
    // The last byte is a lead byte with nothing behind it, so the skip must stop at the end of the
    // text instead of stepping two bytes.
    const char* t = SetText("x\n/* never\nclosed \x95");
    EXPECT_EQ(SkipSpace(t + 1), nullptr);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, "Error1058");
    EXPECT_EQ(records[0].line, 3);
    EXPECT_EQ(records[0].text,
              "Error1058: \x95\xA1\x90\x94\x8Ds\x83R\x83\x81\x83\x93\x83g\x82\xCC\x8FI\x92[\x8BL"
              "\x8D\x86 '*/' \x82\xAA\x8BL\x8Fq\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9"
              "\x82\xF1\x81"
              "B\n");
}

TEST_F(ScannerTest, IdentifiersAndReservedWords) {
    struct Case {
        std::string text;
        long scanEnd;      // ScanIdentifier
        const char* name;  // its text
        bool reserved;     // ParseIdentifier refuses it
    } cases[] = {
        {"integer = 1", 8, "integer", false},
        {"int_", 4, "int_", false},
        {"_a1 /* c */ b", 12, "_a1", false},
        {"mapfunc", 7, "mapfunc", false},
        {"const x", 6, "const", true},
        {"goto", 4, "goto", true},
        {"sizeof(", 6, "sizeof", true},
        {"globalsave", 10, "globalsave", true},
        {"Int", 3, "Int", false},
        {"a\x82\xA0", 1, "a", false},
        {"1abc", -1, "", false},
        {"\x82\xA0", -1, "", false},
    };
    for (const Case& c : cases) {
        const char* t = SetText(c.text);
        // A marker value: when no identifier starts at the cursor, the output string must be left
        // as it was.
        CString name("untouched");
        EXPECT_EQ(Offset(ScanIdentifier(t, name)), c.scanEnd) << c.text;
        if (c.scanEnd < 0) {
            EXPECT_STREQ(name.text, "untouched") << c.text;
            continue;
        }
        EXPECT_STREQ(name.text, c.name) << c.text;
        EXPECT_EQ(ParseIdentifier(t, name) == nullptr, c.reserved) << c.text;
    }
}

TEST_F(ScannerTest, AllReservedWordsAndNoOthers) {
    const char* words[] = {"void",       "char",      "int",    "float",    "double",
                           "string",     "sizeof",    "if",     "else",     "switch",
                           "case",       "default",   "do",     "while",    "for",
                           "globalsave", "localsave", "extern", "static",   "auto",
                           "goto",       "return",    "break",  "continue", "const"};
    for (const char* w : words) EXPECT_TRUE(IsKeyword(CString(w))) << w;
    // Near misses: another case, a prefix of "int", a longer word beginning with it, the empty
    // string, and C type words that this language does not reserve.
    for (const char* w : {"mapfunc", "unsigned", "Void", "in", "integer", "", "long"}) {
        EXPECT_FALSE(IsKeyword(CString(w))) << w;
    }
}

TEST_F(ScannerTest, TypeWordsAndPointerStars) {
    // The expected type is the base code plus one for each star, so "char * * p" gives TYPE_CHAR +
    // 2. Blanks and comments may stand between the stars. A type word must end where the name
    // ends: "int_" is refused, while a Shift-JIS byte after "string" ends the word.
    struct Case {
        std::string text;
        long end;  // after the stars; -1: no type word
        TypeCode type;
    } cases[] = {
        {"void x", 5, TYPE_VOID},     {"char * * p", 9, TYPE_CHAR + 2},
        {"int **p", 6, TYPE_INT + 2}, {"float/**/*f", 10, TYPE_FLOAT + 1},
        {"double d", 7, TYPE_DOUBLE}, {"string\x82\xA0", 6, TYPE_STRING},
        {"integer", -1, 0},           {"int_", -1, 0},
        {"unsigned", -1, 0},
    };
    for (const Case& c : cases) {
        const char* t = SetText(c.text);
        // A recognisable value that shows ParseTypeName leaves its output alone when it finds no
        // type word.
        TypeCode type = 0xDEAD;
        const char* q = ParseTypeName(t, type);
        if (c.end < 0) {
            EXPECT_EQ(q, nullptr) << c.text;
            EXPECT_EQ(type, 0xDEADu) << c.text;
            continue;
        }
        ASSERT_NE(q, nullptr) << c.text;
        EXPECT_EQ(Offset(ParsePointerStars(q, type)), c.end) << c.text;
        EXPECT_EQ(type, c.type) << c.text;
    }
}

TEST_F(ScannerTest, PointerLevelNeverCarriesIntoTheBaseType) {
    // The star count is added to the type code, and 0xFFFF is the highest level accepted. The end
    // offset is one more than the stars because the blank behind them is skipped too.
    std::string stars(0xFFFF, '*');
    const char* t = SetText(stars + " x");
    TypeCode type = TYPE_INT;
    EXPECT_EQ(Offset(ParsePointerStars(t, type)), 0xFFFF + 1);
    EXPECT_EQ(type, TYPE_INT + 0xFFFF);
    EXPECT_TRUE(Records().empty());

    // One star more, 0x10000 in all, is refused with null and an error. The type stays plain
    // TYPE_INT and does not keep a partial count.
    t = SetText(stars + "* x");
    type = TYPE_INT;
    EXPECT_EQ(ParsePointerStars(t, type), nullptr);
    EXPECT_EQ(type, TYPE_INT);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, "Error3005");
    EXPECT_EQ(records[0].text,
              "Error3005: \x8E\xAE\x82\xDC\x82\xBD\x82\xCD\x95\xB6\x82\xCC\x93\xFC\x82\xEA\x8Eq"
              "\x82\xAA\x90[\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81"
              "B\n");
}

TEST_F(ScannerTest, DescribeTokenQuotesTheTokenAtTheCursor) {
    // Operators are described by their longest form, quotes by the opening mark alone. A number
    // starts with a digit and takes an f only after a point: "12.5f" is whole, "2f" gives "2" and
    // ".5" gives ".". A Shift-JIS character is cut to its first byte.
    struct Case {
        std::string text;
        std::string described;
    } cases[] = {
        {"<<= 1", "<<="},     {"!= b", "!="},  {"&&x", "&&"},        {"|= 2", "|="},
        {"'a'", "'"},         {"\"s\"", "\""}, {"12.5f;", "12.5f"},  {"", ""},
        {"0x1F", "0"},        {".5 ", "."},    {"5.x", "5."},        {"2f", "2"},
        {"< b", "<"},         {"> b", ">"},    {"while (", "while"}, {"abc_9 x", "abc_9"},
        {"\x82\xA0", "\x82"}, {"# x", "#"},    {"., x", "."},        {"++i", "++"},
    };
    for (const Case& c : cases) {
        const char* t = SetText(c.text);
        EXPECT_EQ(std::string(DescribeToken(t)), c.described) << c.text;
    }
    // A name of any length is described whole.
    std::string longName(70000, 'n');
    EXPECT_EQ(std::string(DescribeToken(SetText(longName + ")"))), longName);
}

TEST_F(ScannerTest, RecoverySkips) {
    // The skips also pass blanks behind the stopping point, so "a b; c" ends at 5, on the c.
    // String literals are not recognised, and the ';' at offset 6 in the quoted text stops the
    // skip at 7. A declaration with a body ends after its closing brace, leaving a following ';'
    // unread at 15.
    struct Case {
        const char* name;
        std::string text;
        const char* (*skip)(const char*);
        long end;
    } cases[] = {
        {"to ;", "a b; c", SkipToStatementEnd, 5},
        {"to }", "a } c", SkipToStatementEnd, 4},
        {"; inside a string literal ends the skip", "x = \"a;b\"; y", SkipToStatementEnd, 7},
        {"comment passed whole", "a /* ; */ b ; c", SkipToStatementEnd, 14},
        {"0x5C trail byte stepped whole", "\x95\x5C; c", SkipToStatementEnd, 4},
        {"end of text", "a b", SkipToStatementEnd, 3},
        {"block with nesting", "{ a { b } c } d", SkipBlock, 14},
        {"open block", "{ a { b }", SkipBlock, 9},
        {"declaration to ;", "int a = 1; b", SkipDeclaration, 11},
        {"declaration with a body", "int f() { x; } ; y", SkipDeclaration, 15},
        {"declaration at the end", "int", SkipDeclaration, 3},
        {"lead byte before the end", "a \x95", SkipDeclaration, 3},
    };
    for (const Case& c : cases) {
        const char* t = SetText(c.text);
        EXPECT_EQ(Offset(c.skip(t)), c.end) << c.name;
    }
}

TEST_F(ScannerTest, MatchTextAndNumberEnds) {
    const char* t = SetText("abc");
    EXPECT_EQ(Offset(MatchText(t, "ab")), 2);
    // An empty pattern matches without moving the cursor, so the result is the start and not null.
    EXPECT_EQ(Offset(MatchText(t, "")), 0);
    EXPECT_EQ(MatchText(t, "abcd"), nullptr);
    // At least one digit is needed, before or after the point. An f or F counts only when there is
    // a point, and exponents are not read, so "1e5" ends after the 1. Unlike DescribeToken, this
    // accepts ".5f" whole.
    struct Case {
        std::string text;
        long end;
    } numbers[] = {{"12", 2}, {"1.5", 3}, {"1.5F", 4}, {"5.", 2}, {".5f", 3},
                   {"2f", 1}, {"1e5", 1}, {"x1", -1},  {".", -1}};
    for (const Case& c : numbers) {
        EXPECT_EQ(Offset(ScanNumberEnd(SetText(c.text))), c.end) << c.text;
    }
}

}  // namespace
