// CConstantExpression: the leaf node of a value known at compile time, one class per kind.
#pragma once

#include "script/nodes/Expression.h"

// A constant is constant, no lvalue, optimises and folds to itself and evaluates to its value.
// Literal constructors read the range [begin, end) of the source and never write it.
template <Kind K>
class CConstantExpression final : public KindTraits<K>::Base {
public:
    using Base = typename KindTraits<K>::Base;
    using Value = typename Base::Value;

    Value value;

    CConstantExpression(TypeCode type, const char* position, Value value)
        : Base(type, position), value(value) {
        MarkLeaf();
    }
    // The value of a typed node of the same kind, its TypeCode, no position; the node stays
    // with the caller.
    explicit CConstantExpression(typename KindTraits<K>::Operand* node)
        : Base(node->type, nullptr), value(node->Evaluate()) {
        MarkLeaf();
    }
    // Int, float and double literals (defined for those kinds only).
    CConstantExpression(const char* begin, const char* end);

    bool IsConstant() override { return true; }
    CExpression* FoldConstant() override { return this; }
    CExpression* Optimize() override { return this; }
    Value Evaluate() override { return value; }
    void DumpSelf(int indent) override;

private:
    // Parents read the numbers' value directly (see ReadOperand); pointers stay virtual.
    void MarkLeaf() {
        if constexpr (K == Kind::Char || K == Kind::Int || K == Kind::Float || K == Kind::Double) {
            this->leaf = CExpression::Leaf::Constant;
        }
    }
};

// The string constant owns its text; Evaluate copies it into the caller's string.
template <>
class CConstantExpression<Kind::String> final : public CStringExpression {
public:
    CString value;

    CConstantExpression(TypeCode type, const char* position, const CString& value)
        : CStringExpression(type, position), value(value) {}
    explicit CConstantExpression(CStringExpression* node);
    // The text between the quotes, escapes decoded; ends at the first NUL it produces.
    CConstantExpression(const char* begin, const char* end);

    bool IsConstant() override { return true; }
    CExpression* FoldConstant() override { return this; }
    CExpression* Optimize() override { return this; }
    void Evaluate(CString& out) override { out = value; }
    void DumpSelf(int indent) override;
};

// "%x" after 0x/0X (when longer than two characters) or "%d"; digits past 32 bits wrap.
template <>
CConstantExpression<Kind::Int>::CConstantExpression(const char* begin, const char* end);
// "%f" into a single, the suffix stopping the scan; C-locale results, overflow is infinity.
template <>
CConstantExpression<Kind::Float>::CConstantExpression(const char* begin, const char* end);
// "%lf".
template <>
CConstantExpression<Kind::Double>::CConstantExpression(const char* begin, const char* end);

using CCharConstant = CConstantExpression<Kind::Char>;
using CIntConstant = CConstantExpression<Kind::Int>;
using CFloatConstant = CConstantExpression<Kind::Float>;
using CDoubleConstant = CConstantExpression<Kind::Double>;
using CStringConstant = CConstantExpression<Kind::String>;
using CPointerConstant = CConstantExpression<Kind::Pointer>;
using CCharPointerConstant = CConstantExpression<Kind::CharPointer>;
using CIntPointerConstant = CConstantExpression<Kind::IntPointer>;
using CFloatPointerConstant = CConstantExpression<Kind::FloatPointer>;
using CDoublePointerConstant = CConstantExpression<Kind::DoublePointer>;
using CStringPointerConstant = CConstantExpression<Kind::StringPointer>;
using CPointerPointerConstant = CConstantExpression<Kind::PointerPointer>;

extern template class CConstantExpression<Kind::Char>;
extern template class CConstantExpression<Kind::Int>;
extern template class CConstantExpression<Kind::Float>;
extern template class CConstantExpression<Kind::Double>;
extern template class CConstantExpression<Kind::Pointer>;
extern template class CConstantExpression<Kind::CharPointer>;
extern template class CConstantExpression<Kind::IntPointer>;
extern template class CConstantExpression<Kind::FloatPointer>;
extern template class CConstantExpression<Kind::DoublePointer>;
extern template class CConstantExpression<Kind::StringPointer>;
extern template class CConstantExpression<Kind::PointerPointer>;
