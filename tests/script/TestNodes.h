// Test-only nodes: leaves of every kind, a failing operand and a small two-operand family.
#pragma once

#include <cstdio>
#include <string>

#include "script/nodes/BinomialOperator.h"
#include "script/nodes/ConstantExpression.h"
#include "script/nodes/MonomialOperator.h"

// A variable-like leaf of kind K: not constant unless told, optimises to itself.
template <Kind K>
class CTestLeaf final : public KindTraits<K>::Base {
public:
    using Base = typename KindTraits<K>::Base;
    using Value = typename Base::Value;
    CTestLeaf(TypeCode type, Value value, bool constant = false)
        : Base(type, nullptr), value(value), constant(constant) {}
    bool IsConstant() override { return constant; }
    CExpression* Optimize() override { return this; }
    Value Evaluate() override { return value; }
    void DumpSelf(int) override { std::fputs("CTestLeaf\n", stdout); }
    Value value;
    bool constant;
};

class CTestStringLeaf final : public CStringExpression {
public:
    explicit CTestStringLeaf(const char* value, bool constant = false)
        : CStringExpression(TYPE_STRING, nullptr), value(value), constant(constant) {}
    bool IsConstant() override { return constant; }
    CExpression* Optimize() override { return this; }
    void Evaluate(CString& out) override { out = value; }
    void DumpSelf(int) override { std::fputs("CTestStringLeaf\n", stdout); }
    CString value;
    bool constant;
};

// An untyped operand whose check fails: it reports by counting, deletes itself, answers null.
class CFailingNode final : public CUntypedExpression {
public:
    static inline int reports = 0;
    CFailingNode() : CUntypedExpression(TYPE_VOID, nullptr) {}
    CExpression* Optimize() override {
        ++reports;
        delete this;
        return nullptr;
    }
    void DumpSelf(int) override { std::fputs("CFailingNode\n", stdout); }
};

// An untyped leaf that optimises into an int leaf.
class CUntypedIntLeaf final : public CUntypedExpression {
public:
    static inline int optimized = 0;
    explicit CUntypedIntLeaf(int32_t value)
        : CUntypedExpression(TYPE_VOID, nullptr), value(value) {}
    CExpression* Optimize() override {
        ++optimized;
        CExpression* typed = new CTestLeaf<Kind::Int>(TYPE_INT, value);
        delete this;
        return typed;
    }
    void DumpSelf(int) override { std::fputs("CUntypedIntLeaf\n", stdout); }
    int32_t value;
};

// A test family: int addition, its untyped node and its resolver, which refuses non-int
// operands (and then leaves them with the caller, as every resolver does).
class CTestAdd final : public CBinomialOperator<Kind::Int, Kind::Int, Kind::Int> {
public:
    using CBinomialOperator::CBinomialOperator;
    int32_t Evaluate() override { return left->Evaluate() + right->Evaluate(); }
    const char* GetOperatorName() override { return "+"; }
    CExpression* Rebuild() override;
};

inline CExpression* CreateTestAdd(const char* position, CExpression* left, CExpression* right) {
    if (left->type != TYPE_INT || right->type != TYPE_INT) return nullptr;
    return new CTestAdd(TYPE_INT, position, AsKind<Kind::Int>(left), AsKind<Kind::Int>(right));
}

inline CExpression* CTestAdd::Rebuild() {
    return CreateTestAdd(position, left, right);
}

class CTestUntypedAdd final
    : public CBinomialOperator<Kind::Untyped, Kind::Untyped, Kind::Untyped> {
public:
    using CBinomialOperator::CBinomialOperator;
    const char* GetOperatorName() override { return "+"; }
    CExpression* Rebuild() override { return CreateTestAdd(position, left, right); }
};

// Unary minus over int, typed and untyped.
class CTestNegate final : public CMonomialOperator<Kind::Int, Kind::Int> {
public:
    using CMonomialOperator::CMonomialOperator;
    int32_t Evaluate() override { return -operand->Evaluate(); }
    const char* GetOperatorName() override { return "-"; }
    CExpression* Rebuild() override {
        return new CTestNegate(TYPE_INT, position, AsKind<Kind::Int>(operand));
    }
};

class CTestUntypedNegate final : public CMonomialOperator<Kind::Untyped, Kind::Untyped> {
public:
    using CMonomialOperator::CMonomialOperator;
    const char* GetOperatorName() override { return "-"; }
    CExpression* Rebuild() override {
        if (operand->type != TYPE_INT) return nullptr;
        return new CTestNegate(TYPE_INT, position, AsKind<Kind::Int>(operand));
    }
};
