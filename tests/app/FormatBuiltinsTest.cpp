// FormInt, FormFloat and FormDouble: our single-conversion formatter, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "BuiltinRows.h"
#include "app/builtins/ScriptFormat.h"

namespace {

using FormatBuiltins = BuiltinRowTest;

// "値=" in Shift-JIS: its trail byte is a plain letter, which must not start anything.
const std::string kValueSign = "\x92\x6c=";

TEST_F(FormatBuiltins, ScriptsFormatOneValue) {
    struct Row {
        std::string call;  // the right-hand side, assigned to s
        std::string expected;
    };
    const Row rows[] = {
        {"FormInt(\"%d\", 42)", "42"},
        {"FormInt(\"%05d\", -42)", "-0042"},
        {"FormInt(\"%x\", 255)", "ff"},
        {"FormInt(\"%#X\", 255)", "0XFF"},
        {"FormInt(\"%u\", -1)", "4294967295"},
        {"FormInt(\"%o\", 8)", "10"},
        {"FormInt(\"%I64d\", 7)", "7"},
        {"FormInt(\"%hd|%ld|%lld|%I32d|%zd\", 70000)", "4464|%ld|%lld|%I32d|%zd"},
        {"FormInt(\"%s\", 1)", "%s"},
        {"FormInt(\"%n\", 1)", "%n"},
        {"FormInt(\"%d %d\", 1)", "1 %d"},
        {"FormInt(\"%*d\", 5)", "%*d"},
        {"FormInt(\"%.*f\", 5)", "%.*f"},
        {"FormInt(\"%s%d\", 3)", "%s3"},  // a letter that takes no value leaves it for later
        {"FormInt(\"100%%\", 0)", "100%"},
        {"FormInt(\"%\", 0)", "%"},
        {"FormInt(\"%5\", 0)", "%5"},
        {"FormInt(\"%-+ #0\", 0)", "%-+ #0"},
        {"FormInt(\"" + kValueSign + "%d\", 5)", kValueSign + "5"},
        {"FormInt(\"%p\", 255)", "000000FF"},
        {"FormInt(\"[%10p]\", -1)", "[  FFFFFFFF]"},
        {"FormInt(\"%c%c\", 65)", "A%c"},
        {"FormInt(\"%-4d|\", 7)", "7   |"},
        {"FormInt(\"%+d\", 7)", "+7"},
        {"FormInt(\"%f\", 2)", "2.000000"},
        {"FormInt(\"%.2e\", 1500)", "1.50e+03"},
        {"FormFloat(\"%d\", 2.9f)", "2"},
        {"FormFloat(\"%d\", -2.9f)", "-2"},
        {"FormFloat(\"%.1f\", 29.96f)", "30.0"},
        {"FormFloat(\"%g\", 0.5f)", "0.5"},
        {"FormDouble(\"%d\", pow(10.0, 300.0))", "2147483647"},
        {"FormDouble(\"%d\", -pow(10.0, 300.0))", "-2147483648"},
        {"FormDouble(\"%x\", -1.0)", "ffffffff"},
        {"FormDouble(\"%08.3f\", -3.14159)", "-003.142"},
        {"FormDouble(\"%a\", 1.0)", "0x1p+0"},
        {"FormDouble(\"%d\", sqrt(-1.0))", "0"},  // NaN takes 0 as an integer
        {"FormDouble(\"%f\", sqrt(-1.0))", "nan"},
        {"FormDouble(\"%5.2E\", pow(10.0, 999.0))", "  inf"},
        {"FormDouble(\"%f\", -pow(10.0, 999.0))", "-inf"},
    };
    for (const Row& row : rows) {
        RunMain("s = " + row.call + ";");
        EXPECT_EQ(GlobalString("s"), row.expected) << row.call;
    }
}

// "h" and "hh" cut an int to a short and a char, byte for byte as the C library's printf
// formats the same value so cut; the other lengths leave it whole.
TEST_F(FormatBuiltins, ShortAndCharLengthsCutTheValueAsPrintfDoes) {
    struct Row {
        const char* format;
        int32_t value;
        std::string printed;  // the C library's answer
    };
    char c[64];
    const auto printed = [&c](const char* format, auto value) {
        std::snprintf(c, sizeof c, format, value);
        return std::string(c);
    };
    const Row rows[] = {
        {"%hd", 70000, printed("%hd", static_cast<short>(70000))},
        {"%hi", -70000, printed("%hi", static_cast<short>(-70000))},
        {"%hd", 32768, printed("%hd", static_cast<short>(32768))},
        {"%hu", -1, printed("%hu", static_cast<unsigned short>(-1))},
        {"%ho", 0x12345, printed("%ho", static_cast<unsigned short>(0x12345))},
        {"%hx", -1, printed("%hx", static_cast<unsigned short>(-1))},
        {"%04hX", 0x12345, printed("%04hX", static_cast<unsigned short>(0x12345))},
        {"%#hx", 0x10000, printed("%#hx", static_cast<unsigned short>(0x10000))},
        {"%hhd", 200, printed("%hhd", static_cast<signed char>(200))},
        {"%hhx", -1, printed("%hhx", static_cast<unsigned char>(-1))},
        {"%+6.4hhi", 0x17F, printed("%+6.4hhi", static_cast<signed char>(0x17F))},
        {"%hhu", 256, printed("%hhu", static_cast<unsigned char>(256))},
        {"%ld", 70000, printed("%ld", 70000L)},  // the value taken whole
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(FormatScriptValue(row.format, FormValue::OfInt(row.value)), row.printed);
    }
    // The answers themselves, as a reader expects them.
    EXPECT_EQ(rows[0].printed, "4464");
    EXPECT_EQ(rows[5].printed, "ffff");
    EXPECT_EQ(rows[3].printed, "65535");
    EXPECT_EQ(rows[6].printed, "2345");
    // Through the real call path, and a double cut the same way after its truncation.
    RunMain("s = FormInt(\"%hd %hhx\", 70000); t = FormDouble(\"%hu\", 65537.9);");
    EXPECT_EQ(GlobalString("s"), "4464 %hhx");
    EXPECT_EQ(GlobalString("t"), "1");
}

TEST_F(FormatBuiltins, WidthPrecisionAndResultAreCapped) {
    struct Row {
        const char* format;
        FormValue value;
        size_t size;  // of the result
    };
    const Row rows[] = {
        {"%99999d", FormValue::OfInt(1), kFormResultLimit},
        {"%65535d", FormValue::OfInt(1), kFormResultLimit},
        {"%65534d", FormValue::OfInt(1), 65534},
        {"%.99999f", FormValue::OfDouble(1e300), kFormResultLimit},
        {"%.99999d", FormValue::OfInt(-5), kFormResultLimit},
        {"ab%4294967297d", FormValue::OfInt(1), kFormResultLimit},  // no wrap to a small width
    };
    for (const Row& row : rows) {
        const std::string got = FormatScriptValue(row.format, row.value);
        EXPECT_EQ(got.size(), row.size) << row.format;
        EXPECT_EQ(got.find('\0'), std::string::npos) << row.format;
    }
    EXPECT_EQ(FormatScriptValue("%99999d", FormValue::OfInt(1)).back(), '1');

    // The cut falls on a character boundary: a double-byte character across it goes whole.
    const std::string wide = "\x82\xa0";  // "あ"
    EXPECT_EQ(FormatScriptValue((std::string(65534, 'a') + wide).c_str(), FormValue::OfInt(0)),
              std::string(65534, 'a'));
    EXPECT_EQ(
        FormatScriptValue((std::string(65533, 'a') + wide + "b").c_str(), FormValue::OfInt(0)),
        std::string(65533, 'a') + wide);
    // After the value, a literal that passes the cap is cut too.
    EXPECT_EQ(
        FormatScriptValue(("%65530d" + std::string(10, 'z')).c_str(), FormValue::OfInt(1)).size(),
        kFormResultLimit);
}

TEST_F(FormatBuiltins, ResultIsANewStringInTheCell) {
    // Through the real cell: the old text is replaced, the format string left as it was.
    RunMain(
        "t = \"<%d>\"; s = \"old\"; s = FormInt(t, 9); r = strlen(s);\n"
        "s = FormInt(s, 1);");
    EXPECT_EQ(GlobalString("t"), "<%d>");
    EXPECT_EQ(GlobalInt("r"), 3);
    EXPECT_EQ(GlobalString("s"), "<9>");  // no conversion left: copied as it stands
}

}  // namespace
