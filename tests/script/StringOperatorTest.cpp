// The string operators on variables, constants and forged cells: what they print, how many
// soft faults they count, and that the statement trees and the flat forms agree on all of it.
#include <gtest/gtest.h>

#include <string>

#include "TwoFormRun.h"

namespace {

// Runs each script twice, once as statement trees and once in the flat form, and requires both
// records to agree before the tree's record is held against the row. The scripts print through
// Trace and TraceS, so the output shows the results in the order they were computed. Some of them
// forge a string by casting its address to int*: word 0 of the cell is then the address of the
// text and word 1 its length. Such cells must still read and append predictably, at the price of a
// counted soft fault where the text is not properly ended or not live.
struct StringCase {
    const char* what;
    const char* text;
    // TraceS prints "s ", the text and a line break; Trace does the same with "i " and a number.
    const char* output;
    // The total over the whole run, one for each read of a bad text. The five bytes without NUL
    // count 3: the trace, the comparison and the append, after which the string has a proper text
    // of its own.
    uint64_t softFaults;
    const char* outcome;  // a part of main's outcome
};

// As long as the text that the loop of 70 single appends builds up, one letter per round.
const std::string kSeventyA(70, 'a');

TEST(StringOperatorTest, TextsPrintTheSameBothWays) {
    // The row keeps only a pointer to these characters, so the string has to outlive the table.
    const std::string seventy = "s " + kSeventyA + "\n";
    // Several rows pin the order of evaluation. An assignment or comparison takes its right text
    // first: with s = "m", "(s = "b") < s" compares "b" with "m" and gives 1, while "s < (s =
    // "z")" compares "z" with itself and gives 0. A sum goes from left to right and keeps the text
    // it has read, so "s + g()" gives "old-" although g changes s, and "g() + s" gives "-new". An
    // appended char counts as a number, 65 here, and a pointer as eight hex digits: 305419896
    // becomes 12345678.
    const StringCase cases[] = {
        {"appended and assigned to itself",
         "string s = \"ab\"; void main() { s += s; TraceS(s); s += s; TraceS(s); s = s;"
         " TraceS(s); Trace(strlen(s)); }",
         "s abab\ns abababab\ns abababab\ni 8\n", 0, "returned"},
        {"a local appended to itself and to a global",
         "string g = \"-\"; void main() { string s = \"x\"; s += g; s += s; g += s; TraceS(s);"
         " TraceS(g); g = s; s = \"\"; TraceS(g); TraceS(s); }",
         "s x-x-\ns -x-x-\ns x-x-\ns \n", 0, "returned"},
        {"values of every kind appended",
         "string s; void main() { char c; int* p = (int*)305419896; int* q = 0; float f = 3;"
         " c = (char)65; s += c; s += -7; s += f; s += 2.25; s += p; s += q; s += \"!\";"
         " TraceS(s); }",
         "s 65-73.0000002.2500001234567800000000!\n", 0, "returned"},
        {"the right value first, whatever the left operand's address does",
         "string a[2]; string s; int f() { s = \"new\"; return 1; }\n"
         "void main() { s = \"old\"; a[f()] += s; TraceS(a[1]); s = \"old\"; a[f() - 1] = s;"
         " TraceS(a[0]); TraceS(s); }",
         "s old\ns old\ns new\n", 0, "returned"},
        {"a comparison's right text, whatever its left operand does",
         "string s; void main() { s = \"m\"; Trace((s = \"b\") < s); TraceS(s); s = \"m\";"
         " Trace(s < (s = \"z\")); s = \"m\"; Trace((s = \"b\") == s); s = \"m\";"
         " Trace((s += \"n\") > s); TraceS(s); }",
         "i 1\ns b\ni 0\ni 0\ni 1\ns mn\n", 0, "returned"},
        {"a sum's texts, whatever the other operand does",
         "string s; string t; string g() { s = \"new\"; return \"-\"; }\n"
         "void main() { s = \"old\"; t = s + g(); TraceS(t); s = \"old\"; t = g() + s;"
         " TraceS(t); t = s + \"!\" + s; TraceS(t); }",
         "s old-\ns -new\ns new!new\n", 0, "returned"},
        {"comparisons of every family, texts of unequal lengths",
         "string a = \"abc\"; string b = \"abd\"; string c = \"ab\"; void main() {"
         " Trace(a < b); Trace(a > b); Trace(a <= a); Trace(a >= b); Trace(a == a);"
         " Trace(a != b); Trace(c < a); Trace(a > c); Trace(c == a); Trace(\"\" < c);"
         " Trace(\"\" == \"\"); Trace(a == \"abc\"); Trace(\"abd\" == b); }",
         "i 1\ni 0\ni 1\ni 0\ni 1\ni 1\ni 1\ni 1\ni 0\ni 1\ni 1\ni 1\ni 1\n", 0, "returned"},
        {"bytes above 127 compare unsigned",
         "string a; string b = \"a\"; void main() { char* p; a = \"x\"; p = (char*)*(int*)&a;"
         " *p = (char)200; Trace(a > b); Trace(b < a); Trace(strlen(a)); }",
         "i 1\ni 1\ni 1\n", 0, "returned"},
        {"texts of every length around the word checks",
         "string s; string t; void main() { int i; for (i = 0; i < 70; i++) { t = s;"
         " s += \"a\"; if (strlen(s) != i + 1) Trace(i); if (!(t < s) || t == s || s < t)"
         " Trace(-i); t += \"a\"; if (t != s) Trace(i + 100); } TraceS(s); }",
         seventy.c_str(), 0, "returned"},
        {"forged lengths: too short, too long, negative",
         "string s = \"abc\"; void main() { int* c = (int*)&s; c[1] = 1; TraceS(s);"
         " Trace(s == \"abc\"); c[1] = 1000; Trace(s < \"abd\"); Trace(s > \"ab\");"
         " c[1] = -3; s += \"d\"; TraceS(s); Trace(c[1]); }",
         "s abc\ni 1\ni 1\ni 1\ns abcd\ni 4\n", 0, "returned"},
        {"a forged cell into another string's text, appended to itself",
         "string s = \"abc\"; string t = \"xyz\"; void main() { int* c = (int*)&s;"
         " int* d = (int*)&t; c[0] = d[0] + 1; c[1] = 2; Trace(s == \"yz\"); s += s;"
         " TraceS(s); TraceS(t); t += s; TraceS(t); }",
         "i 1\ns yzyz\ns xyz\ns xyzyzyz\n", 0, "returned"},
        {"a forged cell with a wild text, compared and appended to",
         "string s = \"abc\"; void main() { int* c = (int*)&s; c[0] = 1342177280; c[1] = 3;"
         " Trace(s == \"\"); Trace(\"\" < s); Trace(s < \"a\"); s += \"!\"; TraceS(s); }",
         "i 1\ni 0\ni 1\ns !\n", 4, "returned"},
        {"a forged cell into bytes without NUL",
         "string s = \"abc\"; void main() { int* c = (int*)&s; char** t = (char**)&s;"
         " char* b = (char*)malloc(5); b[0] = (char)104; b[1] = (char)101; b[2] = (char)108;"
         " b[3] = (char)108; b[4] = (char)111; *t = b; c[1] = 5; TraceS(s);"
         " Trace(s == \"hello\"); s += \"!\"; TraceS(s); free(b); }",
         "s hello\ni 1\ns hello!\n", 3, "returned"},
        {"a freed text read through a copy of its cell",
         "string s = \"abc\"; string t; void main() { int* c = (int*)&s; int* d = (int*)&t;"
         " d[0] = c[0]; d[1] = c[1]; s = \"new\"; Trace(t == \"\"); t += \"x\"; TraceS(t);"
         " TraceS(s); }",
         "i 1\ns x\ns new\n", 2, "returned"},
        {"appends outgrowing the arena",
         "int* hog; string s = \"x\"; void main() { int i; hog = (int*)malloc(1000000000);"
         " Trace(!hog); for (i = 0; i < 40; i++) { s += s; s += 7; } }",
         "i 0\n", 0, "fault 5"},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.what);
        const two_form::Record tree = two_form::Run(c.text, false, "main");
        const two_form::Record fast = two_form::Run(c.text, true, "main");
        // The difference is a text that is empty when the two records agree, so a failure prints
        // what differs. The checks below therefore need to look at the tree's record only.
        EXPECT_EQ(two_form::Difference(tree, fast), "");
        EXPECT_EQ(tree.compileLog, "");
        EXPECT_EQ(tree.output, c.output);
        EXPECT_EQ(tree.softFaults, c.softFaults);
        // The outcomes are searched, not compared whole, and the "main: " in front ties the
        // expected words to that function. The row that outgrows the arena has to end in "fault 5"
        // here.
        EXPECT_NE(tree.outcomes.find(std::string("main: ") + c.outcome), std::string::npos)
            << tree.outcomes;
    }
}

}  // namespace
