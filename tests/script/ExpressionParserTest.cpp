// The expression parser: trees for sources, messages with their places, nesting limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompilerFixture.h"
#include "script/compiler/ExpressionParser.h"
#include "script/compiler/ParseStack.h"
#include "script/compiler/Scanner.h"
#include "script/compiler/UntypedNodes.h"

namespace {

// Runs the expression parser on short sources and compares the tree it builds, the offset where it
// stops and the messages it leaves in the fixture's log. Most tests go through one helper, which
// loads the text, skips leading space, parses and turns the tree into a prefix string; the rest
// call the parser directly to work on the node itself. The log grows with each parse, so a test
// either clears it between table rows or counts the records of all its parses together. Optimize
// consumes the tree it is called on, so it comes last in the tests that use it.
class ExpressionParserTest : public CompilerTest {
protected:
    // Parses `source` as a comma expression; the tree, or "FAIL"; `end` the offset behind.
    std::string Parse(const std::string& source, long* end = nullptr) {
        // SkipSpace can return null, and the parser is then not called, so such a source counts as
        // a failed parse.
        const char* t = SkipSpace(SetText(source));
        CExpression* node = nullptr;
        const char* q = t == nullptr ? nullptr : ParseExpression(t, node);
        // A failed parse hands null to Offset, which gives -1; the failing rows of the end table
        // rely on that value.
        if (end != nullptr) *end = Offset(q);
        return q == nullptr ? "FAIL" : ToSExpression(node);
    }
};

// Fixes precedence and grouping. | binds tighter than ^ here, the reverse of C: "a ^ b | c" groups
// as a ^ (b | c). The last branch of ?: takes in an assignment, so "c ? x : y = 0" assigns only
// inside that branch. Operators are read longest first, which makes "a+++b" a postfix ++ followed
// by +.
TEST_F(ExpressionParserTest, GoldenTrees) {
    // sizeof of a type becomes a plain number while parsing, and sizeof of an expression stays a
    // node. Arrays multiply out: double[4] is 4 * 8 = 32 and string [3] is 3 * 8 = 24, with
    // pointers at 4 bytes.
    struct Case {
        const char* source;
        const char* tree;
    } cases[] = {
        {"a + b * c - d", "(- (+ a (* b c)) d)"},
        {"a = b += c", "(= a (+= b c))"},
        {"x & 1 | y ^ z", "(^ (| (& x 1) y) z)"},
        {"a | b ^ c", "(^ (| a b) c)"},
        {"a ^ b | c", "(^ a (| b c))"},
        {"a <<= 2", "(<<= a 2)"},
        {"a >>= b << 1", "(>>= a (<< b 1))"},
        {"a < -2", "(< a (- 2))"},
        {"a<b>c<=d>=e", "(>= (<= (> (< a b) c) d) e)"},
        {"a == b != c", "(!= (== a b) c)"},
        {"p++ [0]", "([] (X++ p) 0)"},
        {"++p[0]", "(++X ([] p 0))"},
        {"- - x", "(- (- x))"},
        {"--x", "(--X x)"},
        {"a--", "(X-- a)"},
        {"f()", "(call f)"},
        {"f(a, (b, c))", "(call f a (, b c))"},
        {"g(1, x = 2)", "(call g 1 (= x 2))"},
        {"(int) 3.5", "(cast:int 3.5d)"},
        {"(char **) p", "(cast:char ** p)"},
        {"(x)", "x"},
        {"-(int)f", "(- (cast:int f))"},
        {"x & &y", "(& x (& y))"},
        {"x&&y", "(&& x y)"},
        {"a+++b", "(+ (X++ a) b)"},
        {"c ? x : y = 0", "(? c x (= y 0))"},
        {"a ? b : c ? d : e", "(? a b (? c d e))"},
        {"a ? b, c : d", "(? a (, b c) d)"},
        {"a || b && c", "(|| a (&& b c))"},
        {"*p = &q", "(= (* p) (& q))"},
        {"!~+x", "(! (~ (+ x)))"},
        {"sizeof x", "(sizeof x)"},
        {"sizeof (x + 1)", "(sizeof (+ x 1))"},
        {"sizeof(int)", "4"},
        {"sizeof(int*)", "4"},
        {"sizeof(double[4])", "32"},
        {"sizeof(string [3])", "24"},
        {"sizeof(char)", "1"},
        {"a, b, c", "(, (, a b) c)"},
        {"mapfunc + 1", "(+ mapfunc 1)"},
        {"q[i][j]", "([] ([] q i) j)"},
        {"a /* c */ + // d\n b", "(+ a b)"},
        {"\"a\\\"b\" + \"c\"", "(+ \"a\"b\" \"c\")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.source), c.tree) << c.source;
    }
}

// A successful parse returns the first byte it can't use, with the space before it already
// skipped: "x ;" ends at 2, not 1. Number forms the scanner lacks end early instead of failing, so
// "1e5" is the number 1 with "e5" left over. "(unsigned) x" is a name in parentheses, not a cast,
// and leaves x at offset 11.
TEST_F(ExpressionParserTest, WhereAnExpressionEnds) {
    struct Case {
        const char* source;
        const char* tree;
        long end;
    } cases[] = {
        {"(unsigned) x", "unsigned", 11},
        {"1e5", "1", 1},
        {"2f", "2", 1},
        {"a--b", "(X-- a)", 3},
        {"x ;", "x", 2},
        {"f(a) ]", "(call f a)", 5},
        {"c ? a", "FAIL", -1},
        {"c ? a b", "FAIL", -1},
        {"++(int)x", "FAIL", -1},
        {"'a'", "FAIL", -1},
        {"0x", "FAIL", -1},
        {"", "FAIL", -1},
        {"sizeof", "FAIL", -1},
        {"\"open", "FAIL", -1},
        {"\"ends in a lead \x95", "FAIL", -1},
        {"a \x95", "a", 2},
    };
    for (const Case& c : cases) {
        // Starts at 0 so that the -1 of a failing row must come from the parse itself.
        long end = 0;
        EXPECT_EQ(Parse(c.source, &end), c.tree) << c.source;
        EXPECT_EQ(end, c.end) << c.source;
    }
    // None of these reports anything of its own, except "sizeof" at the end (Error1031).
    auto records = Records();
    // The log isn't cleared between the rows, so this single record stands for the whole table.
    // The assertion stops the test before records[0] could index an empty list.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, "Error1031");
}

// A leading zero doesn't mean octal: "08" is 8. A number needs a dot to be floating, and only then
// does an f suffix make it a float. In strings a backslash gives the next character as it is, but
// before a line break the break goes and the backslash stays. The byte 0x5C behind the lead byte
// 0x95 is the second half of a double-byte character and must not be read as an escape.
TEST_F(ExpressionParserTest, Literals) {
    struct Case {
        const char* source;
        const char* tree;
    } cases[] = {
        {"0x1F", "31"},
        {"0X1f", "31"},
        {"08", "8"},
        {"007", "7"},
        {"5.", "5d"},
        {".5", "0.5d"},
        {".", "0d"},
        {"2.0f", "2f"},
        {"2.f", "2f"},
        {"1.5F", "1.5f"},
        {"12", "12"},
        {"\"\\x\"", "\"x\""},
        {"\"\x95\x5C\" + 1", "(+ \"\x95\x5C\" 1)"},
        {"\"a\\\\\"", "\"a\\\""},
        {"\"a\\\r\nb\"", "\"a\\b\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.source), c.tree) << c.source;
    }
    EXPECT_TRUE(Records().empty());
}

// Sources spread over lines so that each message's line shows the byte it is placed at.
struct ErrorCase {
    const char* source;
    // Listed in the order reported. An empty list means the source fails without any message, as
    // "a[" does.
    std::vector<std::pair<std::string, int>> records;  // code and line
};

TEST_F(ExpressionParserTest, MessagesAndTheirPlaces) {
    const ErrorCase cases[] = {
        {"f(a\n,\n)", {{"Error1028", 2}}},
        {"a\n, ", {{"Error1028", 2}}},
        {"f(a\n b", {{"Error1029", 2}}},
        {"f(\n", {{"Error1029", 2}}},
        {"f(\n;", {{"Error1029", 2}}},
        {"(a\n b", {{"Error1029", 2}}},
        {"a[1\n b", {{"Error1029", 2}}},
        {"a[", {}},
        {"(int\n x", {{"Error1029", 2}}},
        {"(char *\n *\n x", {{"Error1029", 3}}},
        {"\"ab\r\n\"", {{"Error1030", 1}}},
        {"\n\"ab\ncd\"", {{"Error1030", 2}}},
        {"\n sizeof\n ;", {{"Error1031", 2}}},
        {"sizeof(int[\nn])", {{"Error1032", 2}, {"Error1020", 1}}},
        {"sizeof(int[\n2.5])", {{"Error1022", 1}}},
        {"sizeof(int[2\n)", {{"Error1029", 2}}},
        {"sizeof(int[2]\n", {{"Error1029", 2}}},
        {"sizeof(int\n", {{"Error1029", 2}}},
        {"\nsizeof(void)", {{"Error2018", 2}}},
        {"sizeof(", {}},
        {"a /* open\n", {{"Error1058", 2}}},
    };
    for (const ErrorCase& c : cases) {
        // Without this, the records of earlier rows would be counted against this one.
        log.bytes.clear();
        EXPECT_EQ(Parse(c.source), "FAIL") << c.source;
        auto records = Records();
        // Both lists are indexed side by side below, so their sizes must match first.
        ASSERT_EQ(records.size(), c.records.size()) << c.source;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].code, c.records[i].first) << c.source;
            EXPECT_EQ(records[i].line, c.records[i].second) << c.source;
        }
    }
}

// Compares whole messages byte by byte. The literals are split before letters such as B and e
// because a hex escape takes in every hex digit that follows, and "\x81B" would be read as one
// escape. The four parses leave one record each, in call order.
TEST_F(ExpressionParserTest, ExactTexts) {
    Parse("f(a b");
    Parse("a[1 b");
    Parse("f(1, )");
    Parse("\"x\ny\"");
    auto records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].text,
              "Error1029: ')' \x82\xAA 'b' \x82\xCC\x91O\x82\xC9\x95K\x97v\x82\xC5\x82\xB7\x81"
              "B\n");
    EXPECT_EQ(records[1].text,
              "Error1029: ']' \x82\xAA 'b' \x82\xCC\x91O\x82\xC9\x95K\x97v\x82\xC5\x82\xB7\x81"
              "B\n");
    EXPECT_EQ(records[2].text, "Error1028: \x8D\\\x95\xB6\x83G\x83\x89\x81[: ','\n");
    EXPECT_EQ(records[3].text,
              "Error1030: \x83\x8A\x83"
              "e\x83\x89\x83\x8B\x95\xB6\x8E\x9A\x97\xF1\x82\xAA\x95\xA1\x90\x94\x8Ds\x82\xC9\x93n"
              "\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
              "B\n");
    EXPECT_EQ(records[0].file, "S\\test.ks");
    EXPECT_EQ(records[3].line, 1);
}

// Before the check pass only the constant and the cast carry a type; variables, calls and the
// operators over them still print as void. The dump goes first because the tree no longer exists
// after Optimize.
TEST_F(ExpressionParserTest, RawTreesDumpAndOptimiseThroughTheirFamilies) {
    const char* t = SetText("a + -b ? f(c)[0]++ : (int)d");
    CExpression* node = nullptr;
    ASSERT_NE(ParseExpression(t, node), nullptr);
    testing::internal::CaptureStdout();
    CExpression::Dump(node, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(void) CTrinomialOperator(  )\n"
              "  (void) CBinomialOperator( + )\n"
              "    (void) CVariableReference( a )\n"
              "    (void) CMonomialOperator( - )\n"
              "      (void) CVariableReference( b )\n"
              "  (void) CMonomialOperator( X++ )\n"
              "    (void) CBinomialOperator( [] )\n"
              "      (void) CFunctionCall( f )\n"
              "      (int) CConstantExpression(  )\n"
              "  (int) CMonomialOperator( cast )\n"
              "    (void) CVariableReference( d )\n");
    // Nothing here is declared: the check pass answers null and deletes the tree, and each
    // unbound name (a, b, d and the function f) reports Error1002 on the way.
    EXPECT_EQ(node->Optimize(), nullptr);
    auto records = Records();
    // Five names occur in the source but four are reported: c, the argument of the unbound f, adds
    // no record.
    ASSERT_EQ(records.size(), 4u);
    for (const auto& r : records) EXPECT_EQ(r.code, "Error1002");
}

// The caller gets the position of the closing bracket back and can go on from there: in "12 ]"
// that is offset 3. An expression that isn't constant returns null and logs a message, even though
// it parses well as an ordinary expression.
TEST_F(ExpressionParserTest, ConstantExpressions) {
    const char* t = SetText("12 ]");
    CExpression* node = nullptr;
    EXPECT_EQ(Offset(ParseConstantExpression(t, node)), 3);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->IsConstant());
    EXPECT_EQ(node->EvaluateInt(), 12);

    t = SetText("n ]");
    EXPECT_EQ(ParseConstantExpression(t, node), nullptr);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text,
              "Error1032: \x92\xE8\x90\x94\x8E\xAE\x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81"
              "B\n");
}

// Deep inputs stop with one Error3005 instead of overflowing the stack; just below each
// limit they parse, check on this thread's stack and the registry deletes them cleanly.
TEST_F(ExpressionParserTest, NestingAndHeightLimits) {
    struct Case {
        const char* name;
        std::string source;
        bool parses;
    };
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // The rows just below a limit are built from the constants, so they move along when a limit
    // changes. For the + chain, kMaxNodeHeight - 1 operators over one leaf make exactly
    // kMaxNodeHeight levels.
    const int nesting = kMaxExpressionNesting;
    const Case cases[] = {
        {"100k (", repeat("(", 100000) + "x" + repeat(")", 100000), false},
        {"100k -", repeat("-", 100000) + "x", false},
        {"100k ++", repeat("++", 100000) + "x", false},
        {"100k casts", repeat("(int)", 100000) + "x", false},
        {"100k-term + chain", std::string("x").append(repeat("+x", 100000)), false},
        {"100k postfix ++", std::string("x").append(repeat("++", 100000)), false},
        {"100k subscripts", std::string("x").append(repeat("[0]", 100000)), false},
        {"100k right-assoc =", repeat("x=", 100000) + "x", false},
        {"100k ?:", repeat("c?x:", 100000) + "x", false},
        {"( below the limit", repeat("(", nesting - 1) + "x" + repeat(")", nesting - 1), true},
        {"- below the limit", repeat("-", nesting) + "x", true},
        {"+ chain below the limit", std::string("x").append(repeat("+x", kMaxNodeHeight - 1)),
         true},
        {"100k call arguments", std::string("f(x").append(repeat(",x", 100000)) + ")", true},
    };
    for (const Case& c : cases) {
        log.bytes.clear();
        const char* t = SetText(c.source);
        CExpression* node = nullptr;
        const char* end = nullptr;
        // The parse takes the stack the loader gives it; the passes after it run here.
        RunOnParseStack([&] { end = ParseExpression(t, node); });
        EXPECT_EQ(end != nullptr, c.parses) << c.name;
        auto records = Records();
        if (c.parses) {
            // The parser must have reached the end of the source; stopping early with a valid
            // partial tree would also return non-null.
            EXPECT_EQ(Offset(end), long(c.source.size())) << c.name;
            EXPECT_TRUE(records.empty()) << c.name;
            // The check pass walks the whole tree (the resolvers answer what they can)
            // and deletes it, all within the stack.
            (void)node->Optimize();
        } else {
            // Exactly one record: the error must not be repeated by the levels that are left on
            // the way out.
            ASSERT_EQ(records.size(), 1u) << c.name;
            EXPECT_EQ(records[0].code, "Error3005") << c.name;
        }
        // Frees the nodes a stopped parse leaves behind, so that rows with up to 100000 operators
        // don't pile up in the registry.
        DeleteScriptObjects();
    }
}

}  // namespace
