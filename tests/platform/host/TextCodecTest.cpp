// CP932 <-> UTF-8 conversion and the code table used for glyph lookup.
#include <gtest/gtest.h>

#include "platform/host/TextCodec.h"

namespace kestu {
namespace {

TEST(TextCodec, Cp932ToUtf8Table) {
    struct Case {
        std::string cp932;
        std::string utf8;
    };
    std::string ascii;  // every 7-bit code, NUL included
    for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
    const Case cases[] = {
        {ascii, ascii},
        {ascii + "\x95\x5C" + ascii, ascii + "表" + ascii},
        {"", ""},
        {"abc", "abc"},
        {"\x5C", "\\"},  // a path separator, not a yen sign
        {"\x7E", "~"},
        {"\xB1", "ｱ"},       // half-width katakana
        {"\x95\x5C", "表"},  // trail byte 0x5C
        {"\x83\x5C", "ソ"},
        {"C:\\\x95\x5C\\x.bmp", "C:\\表\\x.bmp"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\x82\xA0\x81\x60", "あ～"},  // CP932's wave dash maps to the full-width tilde
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_TRUE(Cp932ToUtf8(c.cp932, out)) << c.utf8;
        EXPECT_EQ(out, c.utf8);
        std::string back;
        EXPECT_TRUE(Utf8ToCp932(c.utf8, back)) << c.utf8;
        EXPECT_EQ(back, c.cp932);
    }
}

TEST(TextCodec, UndefinedSequencesFailWhole) {
    const std::string bad[] = {"ab\x81", "\x81\x20", "\xFF", "x\x85\x40y"};
    for (const std::string& text : bad) {
        std::string out = "junk";
        EXPECT_FALSE(Cp932ToUtf8(text, out)) << testing::PrintToString(text);
        EXPECT_EQ(out, "");
    }
    std::string out = "junk";
    EXPECT_FALSE(Utf8ToCp932("price €1", out));  // no euro sign in CP932
    EXPECT_EQ(out, "");
    EXPECT_FALSE(Utf8ToCp932("\xC3", out));  // cut UTF-8
}

TEST(TextCodec, LossyReplacesOnlyTheBadBytes) {
    EXPECT_EQ(Cp932ToUtf8Lossy("a\xFF"
                               "b"),
              "a\uFFFD"
              "b");
    EXPECT_EQ(Cp932ToUtf8Lossy("\x95\x5C\x81"), "表\uFFFD");
    EXPECT_EQ(Cp932ToUtf8Lossy("ok"), "ok");
}

// A host path shown in a message: what CP932 lacks becomes "?" one character at a time, and a
// byte that starts no whole UTF-8 sequence never takes the separator after it along.
TEST(TextCodec, LossyToCp932KeepsWhatCp932Holds) {
    struct Case {
        std::string utf8;
        std::string shown;  // UTF-8 of the CP932 result
    };
    const Case cases[] = {
        {"/home/さくら/Main.ks2", "/home/さくら/Main.ks2"},
        {"/home/Fuß/Main.ks2", "/home/Fu?/Main.ks2"},
        {"/home/caf\xE9/Main.ks2", "/home/caf?/Main.ks2"},  // Latin-1
        {"/home/\xE3/x", "/home/?/x"},                      // a lead byte before '/'
        {"/home/🎮ゲーム/x", "/home/?ゲーム/x"},             // four bytes, one character
        {"end\xE3\x81", "end??"},                           // cut at the end
        {"\xC0\xAF", "??"},                                 // an overlong '/'
    };
    for (const Case& c : cases) {
        const std::string cp932 = Utf8ToCp932Lossy(c.utf8);
        EXPECT_EQ(Cp932ToUtf8Lossy(cp932), c.shown) << c.shown;
    }
    EXPECT_EQ(Utf8ToCp932Lossy("aß€b", ""), "ab");  // typed text drops what CP932 lacks
}

TEST(TextCodec, LiteralGivesCp932Bytes) {
    EXPECT_EQ(Cp932Literal("はい"), "\x82\xCD\x82\xA2");
    EXPECT_EQ(Cp932Literal("Kestu II RPG ランタイム"),
              "Kestu II RPG \x83\x89\x83\x93\x83\x5E\x83\x43\x83\x80");
}

TEST(TextCodec, CodeTable) {
    struct Case {
        uint32_t code;
        char32_t unicode;
    };
    const Case cases[] = {
        {0x41, U'A'},        {0x5C, U'\\'}, {0xB1, U'\uFF71'}, {0x955C, U'\u8868'},
        {0x8341, U'\u30A2'}, {0x0, 0},      {0x81, 0},  // a lead byte alone
        {0x817F, 0},         {0x8120, 0},   {0x12345, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(Cp932CodeToUnicode(c.code)),
                  static_cast<uint32_t>(c.unicode))
            << std::hex << c.code;
    }
}

}  // namespace
}  // namespace kestu
