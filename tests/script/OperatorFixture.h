// Test support for the two-operand families: operands of any TypeCode, tracing operands by
// type and the value of a typed node as text.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/TextCodec.h"
#include "script/compiler/ExpressionParser.h"
#include "script/compiler/Resolvers.h"
#include "script/compiler/UntypedNodes.h"
#include "tests/script/OperatorTestNodes.h"

constexpr TypeCode kVoidPtr = TYPE_VOID + 1;
constexpr TypeCode kCharPtr = TYPE_CHAR + 1;
constexpr TypeCode kIntPtr = TYPE_INT + 1;
constexpr TypeCode kFloatPtr = TYPE_FLOAT + 1;
constexpr TypeCode kDoublePtr = TYPE_DOUBLE + 1;
constexpr TypeCode kStringPtr = TYPE_STRING + 1;
constexpr TypeCode kIntPtrPtr = TYPE_INT + 2;
constexpr TypeCode kVoidPtrPtr = TYPE_VOID + 2;

// A leaf of `type` holding `value` (a number, an address, or for strings the text `text`);
// TYPE_VOID gives an int-kind leaf, as a call of a function without result is.
inline CExpression* Operand(TypeCode type, double value = 0, bool constant = false,
                            const char* text = "") {
    if (IsPointerType(type)) {
        return new CTestLeaf<Kind::Pointer>(type, static_cast<uint32_t>(value), constant);
    }
    switch (type) {
        case TYPE_CHAR:
            return new CTestLeaf<Kind::Char>(type, static_cast<int8_t>(value), constant);
        case TYPE_FLOAT:
            return new CTestLeaf<Kind::Float>(type, static_cast<float>(value), constant);
        case TYPE_DOUBLE:
            return new CTestLeaf<Kind::Double>(type, value, constant);
        case TYPE_STRING:
            return new CTestStringLeaf(text, constant);
        default:
            return new CTestLeaf<Kind::Int>(type, static_cast<int32_t>(value), constant);
    }
}

// A tracing leaf of `type` named `name` (non-zero, or a one-character text, for value 1).
inline CExpression* Trace(TypeCode type, const char* name, double value = 1) {
    if (IsPointerType(type)) {
        return new CTraceLeaf<Kind::Pointer>(type, static_cast<uint32_t>(value), name);
    }
    switch (type) {
        case TYPE_CHAR:
            return new CTraceLeaf<Kind::Char>(type, static_cast<int8_t>(value), name);
        case TYPE_FLOAT:
            return new CTraceLeaf<Kind::Float>(type, static_cast<float>(value), name);
        case TYPE_DOUBLE:
            return new CTraceLeaf<Kind::Double>(type, value, name);
        case TYPE_STRING:
            return new CTraceLeaf<Kind::String>(value != 0 ? "x" : "", name);
        default:
            return new CTraceLeaf<Kind::Int>(type, static_cast<int32_t>(value), name);
    }
}

// The names traced since the last clear, run together ("RL").
inline std::string TracedOrder() {
    std::string order;
    for (char c : g_trace) {
        if (c != ' ') order += c;
    }
    return order;
}

// The value of a typed node as text: integers in decimal, floats with %.9g, doubles with
// %.17g ("nan" for any NaN), strings as their bytes, pointers as eight hex digits.
inline std::string ValueText(CExpression* node) {
    char buffer[64];
    if (IsPointerType(node->type)) {
        std::snprintf(buffer, sizeof buffer, "%08X",
                      static_cast<CPointerExpression*>(node)->Evaluate());
        return buffer;
    }
    switch (node->type) {
        case TYPE_FLOAT: {
            const float v = static_cast<CFloatExpression*>(node)->Evaluate();
            if (std::isnan(v)) return "nan";
            std::snprintf(buffer, sizeof buffer, "%.9g", v);
            return buffer;
        }
        case TYPE_DOUBLE: {
            const double v = static_cast<CDoubleExpression*>(node)->Evaluate();
            if (std::isnan(v)) return "nan";
            std::snprintf(buffer, sizeof buffer, "%.17g", v);
            return buffer;
        }
        case TYPE_STRING: {
            CString s;
            static_cast<CStringExpression*>(node)->Evaluate(s);
            return std::string(s.text, s.length);
        }
        default:
            return std::to_string(node->EvaluateInt());
    }
}

// The codes of the compile records, in order, as "2003 2007".
inline std::string Codes(const std::vector<CompileRecord>& records) {
    std::string codes;
    for (const auto& r : records) {
        if (!codes.empty()) codes += ' ';
        codes += r.code.size() > 5 ? r.code.substr(5) : r.code;
    }
    return codes;
}

inline std::string Sjis(const char* utf8) {
    return kestu::Cp932Literal(utf8);
}

// A literal expression, parsed and checked, leaves one constant of `type` holding `value`
// (as ValueText writes it).
struct FoldRow {
    const char* source;
    TypeCode type;
    const char* value;
};

class FoldingTest : public CompilerTest {
protected:
    void ExpectFolds(const FoldRow& row) {
        CExpression* node = nullptr;
        ASSERT_NE(ParseExpression(SetText(row.source), node), nullptr) << row.source;
        node = node->Optimize();
        ASSERT_NE(node, nullptr) << row.source;
        EXPECT_TRUE(node->IsConstant()) << row.source;
        EXPECT_EQ(node->type, row.type) << row.source;
        EXPECT_EQ(ValueText(node), row.value) << row.source;
        delete node;
    }
};
