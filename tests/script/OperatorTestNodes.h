// Test-only nodes for operator families: lvalues over arena cells, operands that record the
// order of evaluation, and a probe that names the typed class of a node.
#pragma once

#include <string>

#include "script/compiler/CompileError.h"
#include "script/nodes/BinomialOperator.h"
#include "script/nodes/MonomialOperator.h"
#include "script/nodes/StoredValue.h"
#include "tests/script/CompilerFixture.h"
#include "tests/script/TestNodes.h"

// Events in order: "name@" when an lvalue is asked for its address, "name" when a node is
// evaluated.
inline std::string g_trace;

inline void TraceEvent(const char* tag, const char* suffix = "") {
    if (tag == nullptr) return;
    if (!g_trace.empty()) g_trace += ' ';
    g_trace += tag;
    g_trace += suffix;
}

// An lvalue of kind K over the cell at `address` (checked access, like any stored value).
template <Kind K>
class CCellNode final : public KindTraits<K>::Base {
public:
    using Base = typename KindTraits<K>::Base;
    CCellNode(TypeCode type, uint32_t address, const char* tag = nullptr)
        : Base(type, nullptr), address(address), tag(tag) {}
    bool IsLValue() override { return true; }
    CExpression* Optimize() override { return this; }
    uint32_t GetAddress() override {
        TraceEvent(tag, "@");
        return address;
    }
    typename Base::Value Evaluate() override {
        TraceEvent(tag);
        return StoredValue<K>::Load(address, this);
    }
    void DumpSelf(int) override {}
    uint32_t address;
    const char* tag;
};

template <>
class CCellNode<Kind::String> final : public CStringExpression {
public:
    CCellNode(TypeCode type, uint32_t address, const char* tag = nullptr)
        : CStringExpression(type, nullptr), address(address), tag(tag) {}
    bool IsLValue() override { return true; }
    CExpression* Optimize() override { return this; }
    uint32_t GetAddress() override {
        TraceEvent(tag, "@");
        return address;
    }
    void Evaluate(CString& out) override {
        TraceEvent(tag);
        StoredValue<Kind::String>::Load(address, out, this);
    }
    void DumpSelf(int) override {}
    uint32_t address;
    const char* tag;
};

// An rvalue of kind K that records its evaluation.
template <Kind K>
class CTraceLeaf final : public KindTraits<K>::Base {
public:
    using Base = typename KindTraits<K>::Base;
    using Value = typename Base::Value;
    CTraceLeaf(TypeCode type, Value value, const char* tag, bool constant = false)
        : Base(type, nullptr), value(value), tag(tag), constant(constant) {}
    bool IsConstant() override { return constant; }
    CExpression* Optimize() override { return this; }
    Value Evaluate() override {
        TraceEvent(tag);
        return value;
    }
    void DumpSelf(int) override {}
    Value value;
    const char* tag;
    bool constant;
};

template <>
class CTraceLeaf<Kind::String> final : public CStringExpression {
public:
    CTraceLeaf(const char* value, const char* tag)
        : CStringExpression(TYPE_STRING, nullptr), value(value), tag(tag) {}
    CExpression* Optimize() override { return this; }
    void Evaluate(CString& out) override {
        TraceEvent(tag);
        out = value;
    }
    void DumpSelf(int) override {}
    CString value;
    const char* tag;
};

// "op:Result<-Operand" for a one-operand node, "op:Result<-Left,Right" for a two-operand
// one, "const:Kind" for a constant; "?" for anything else.
std::string ClassOf(CExpression* node);

// A script text as UTF-8.
std::string Utf8Of(const CString& text);

// The compile messages logged so far as UTF-8 texts, in order.
std::vector<std::string> MessageTexts(const CCapturedLog& log);

// Compiler fixture with a fresh arena and an empty trace.
class OperatorTest : public CompilerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh 8-aligned block of the arena (a variable's storage).
    uint32_t NewCell(uint32_t size = 8);
    // A string cell holding `text`.
    uint32_t NewStringCell(const char* text);
    std::string StringAt(uint32_t cell);
};
