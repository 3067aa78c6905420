// Literal constants read from (begin, end) ranges of the source.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "script/nodes/ConstantExpression.h"

namespace {

// Builds constant nodes straight from literal text, without a parser, and checks the value each
// one reads. Literal places the text in a longer buffer and passes the range of the literal alone,
// so a reader that runs past the end picks up the tail and gets a wrong value. The tests don't
// delete the nodes themselves; TearDown calls DeleteScriptObjects after each test.
class ConstantExpressionTest : public ::testing::Test {
protected:
    void TearDown() override { DeleteScriptObjects(); }
};

// The literal stands inside a longer text, as in a source: the range ends before `tail`.
template <class C>
C* Literal(const std::string& literal, const std::string& tail = ";x") {
    // The buffer is static because the node's position points into it after the return. The next
    // call for the same node class refills it, so an earlier node's position must not be read
    // then.
    static std::string source;
    source = literal + tail;
    const std::string before = source;
    C* node = new C(source.data(), source.data() + literal.size());
    EXPECT_EQ(source, before);  // the source is never written
    EXPECT_EQ(node->position, source.data());
    return node;
}

// Values too large for 32 bits wrap around: 4294967296 is 2^32 and gives 0, 0x100000001 gives 1,
// and 2147483648 gives INT_MIN.
TEST_F(ConstantExpressionTest, IntLiterals) {
    const struct {
        std::string text;
        int32_t value;
    } cases[] = {
        {"0x1A", 26},
        {"0X1a", 26},
        {"10", 10},
        {"007", 7},
        {"08", 8},  // decimal from the first character
        {"0", 0},
        {"0x", 0},  // two characters only: scanned as decimal, stops at x
        {"0xFFFFFFFF", -1},
        {"0x100000001", 1},
        {"4294967296", 0},
        {"2147483648", INT_MIN},
        {"2147483647", INT_MAX},
        {"1" + std::string(9999, '0'), 0},        // 10^9999 is a multiple of 2^32
        {"1" + std::string(9999, '0') + "7", 7},  // 10,001 digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        // If the range end were ignored, "10" would be read as 105.
        CIntConstant* node = Literal<CIntConstant>(c.text, "5");  // a digit behind the range
        EXPECT_EQ(node->value, c.value);
        EXPECT_EQ(node->type, TYPE_INT);
    }
}

TEST_F(ConstantExpressionTest, FloatAndDoubleLiterals) {
    CFloatConstant* f = Literal<CFloatConstant>("1.5f", "9");
    EXPECT_EQ(f->value, 1.5f);
    EXPECT_EQ(f->type, TYPE_FLOAT);
    EXPECT_EQ(Literal<CFloatConstant>("0.1F")->value, 0.1f);  // rounded once to single
    // 1e39 is beyond the largest float, about 3.4e38, and becomes infinity instead of an error.
    EXPECT_TRUE(std::isinf(Literal<CFloatConstant>("1e39f")->value));

    // Reading past the end would give 0.55 here.
    CDoubleConstant* d = Literal<CDoubleConstant>(".5", "5");
    EXPECT_EQ(d->value, 0.5);
    EXPECT_EQ(d->type, TYPE_DOUBLE);
    EXPECT_EQ(Literal<CDoubleConstant>("2.5e3")->value, 2500.0);
    EXPECT_EQ(Literal<CDoubleConstant>("5.")->value, 5.0);
    EXPECT_TRUE(std::isinf(Literal<CDoubleConstant>("1e400")->value));
}

TEST_F(ConstantExpressionTest, StringLiterals) {
    const struct {
        const char* name;
        std::string text;  // between the quotes
        std::string value;
    } cases[] = {
        {"plain", "abc", "abc"},
        {"empty", "", ""},
        {"newline", "a\\nb", "a\nb"},
        {"cr tab", "\\r\\t", "\r\t"},
        {"quotes and backslash", "\\\"\\'\\\\", "\"'\\"},
        {"nul ends the text", "a\\0b", "a"},
        {"unknown escape drops the backslash", "\\q", "q"},
        {"line continuation keeps one backslash", "\\\r\nx", "\\x"},
        {"backslash CR without LF", "\\\rx", "\rx"},
        {"trail byte 0x5C is no escape",
         "\x95\x5C"
         "n",
         "\x95\x5C"
         "n"},
        {"backslash at the very end", "a\\", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStringConstant* node = Literal<CStringConstant>(c.text, "\";");
        // The comparison uses the stored length, so characters kept behind an embedded NUL would
        // be noticed: a\0b must have length 1.
        EXPECT_EQ(std::string(node->value.text, node->value.length), c.value);
        EXPECT_EQ(node->type, TYPE_STRING);
    }
}

TEST_F(ConstantExpressionTest, ConstantsAreLeaves) {
    CExpression* node = Literal<CIntConstant>("3");
    EXPECT_TRUE(node->IsConstant());
    // Optimize and FoldConstant answer the node itself, so there is no second object to delete.
    EXPECT_EQ(node->Optimize(), node);
    EXPECT_EQ(node->FoldConstant(), node);
    CString text;
    CStringConstant* s = Literal<CStringConstant>("q", "\"");
    s->Evaluate(text);
    text.Assign("changed");
    EXPECT_EQ(std::string(s->value.text), "q");  // evaluation answered a copy
}

}  // namespace
