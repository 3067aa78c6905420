// Test support for the operator families: operands of any TypeCode, tracing operands and the
// value of a typed node as text.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "CompilerFixture.h"
#include "TestNodes.h"
#include "platform/host/TextCodec.h"
#include "script/compiler/Resolvers.h"
#include "script/compiler/UntypedNodes.h"

// An operand that appends its name to a shared log each time it is evaluated.
template <Kind K>
class CTraceLeaf final : public KindTraits<K>::Base {
public:
    using Value = typename KindTraits<K>::Base::Value;
    CTraceLeaf(TypeCode type, std::string* trace, char name, Value value)
        : KindTraits<K>::Base(type, nullptr), trace(trace), name(name), value(value) {}
    CExpression* Optimize() override { return this; }
    Value Evaluate() override {
        *trace += name;
        return value;
    }
    void DumpSelf(int) override { std::fputs("CTraceLeaf\n", stdout); }
    std::string* trace;
    char name;
    Value value;
};

class CTraceStringLeaf final : public CStringExpression {
public:
    CTraceStringLeaf(std::string* trace, char name, const char* value)
        : CStringExpression(TYPE_STRING, nullptr), trace(trace), name(name), value(value) {}
    CExpression* Optimize() override { return this; }
    void Evaluate(CString& out) override {
        *trace += name;
        out = value;
    }
    void DumpSelf(int) override { std::fputs("CTraceStringLeaf\n", stdout); }
    std::string* trace;
    char name;
    CString value;
};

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

// A tracing leaf of `type` named `name`.
inline CExpression* Trace(TypeCode type, std::string* trace, char name, double value = 1) {
    if (IsPointerType(type)) {
        return new CTraceLeaf<Kind::Pointer>(type, trace, name, static_cast<uint32_t>(value));
    }
    switch (type) {
        case TYPE_CHAR:
            return new CTraceLeaf<Kind::Char>(type, trace, name, static_cast<int8_t>(value));
        case TYPE_FLOAT:
            return new CTraceLeaf<Kind::Float>(type, trace, name, static_cast<float>(value));
        case TYPE_DOUBLE:
            return new CTraceLeaf<Kind::Double>(type, trace, name, value);
        case TYPE_STRING:
            return new CTraceStringLeaf(trace, name, value != 0 ? "x" : "");
        default:
            return new CTraceLeaf<Kind::Int>(type, trace, name, static_cast<int32_t>(value));
    }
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
