// Script type codes, the expression node base and the typed bases of the twelve result kinds.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "platform/ScriptAddress.h"
#include "script/runtime/ScriptObject.h"

class CCounterForm;
class CVariable;
struct CFlatShape;

// High 16 bits: base type; low 16 bits: pointer level. T + 1 is a pointer to T.
using TypeCode = uint32_t;

constexpr TypeCode TYPE_VOID = 0x000000;
constexpr TypeCode TYPE_CHAR = 0x110000;
constexpr TypeCode TYPE_INT = 0x120000;
constexpr TypeCode TYPE_FLOAT = 0x210000;
constexpr TypeCode TYPE_DOUBLE = 0x220000;
constexpr TypeCode TYPE_STRING = 0x410000;

constexpr uint32_t kTypeIntegerBit = 0x10;   // char, int
constexpr uint32_t kTypeFloatingBit = 0x20;  // float, double
constexpr uint32_t kTypeStringBit = 0x40;

constexpr uint32_t BaseTypeOf(TypeCode t) {
    return t >> 16;
}
constexpr uint32_t PointerLevelOf(TypeCode t) {
    return t & 0xFFFF;
}
constexpr bool IsPointerType(TypeCode t) {
    return PointerLevelOf(t) != 0;
}
constexpr bool IsIntegerScalar(TypeCode t) {
    return (BaseTypeOf(t) & kTypeIntegerBit) != 0 && PointerLevelOf(t) == 0;
}
constexpr bool IsFloatingScalar(TypeCode t) {
    return (BaseTypeOf(t) & kTypeFloatingBit) != 0 && PointerLevelOf(t) == 0;
}

// "char", "int", "float", "double", "string", else "void"; then " " and one '*' per level.
CString GetTypeName(TypeCode type);

// The result kinds of typed nodes, plus Untyped for the parser's nodes before the check pass.
enum class Kind : uint8_t {
    Untyped,
    Char,
    Int,
    Float,
    Double,
    String,
    Pointer,  // the generic pointer: no element arithmetic
    CharPointer,
    IntPointer,
    FloatPointer,
    DoublePointer,
    StringPointer,
    PointerPointer,
};

// The node of every expression. Operations in the order of the node protocol; the typed bases
// below add Evaluate in the value representation of their kind.
class CExpression : public CScriptObject {
public:
    // What a parent may read straight from the node, without a virtual call: the cell of a
    // scalar variable (the engine lays those cells out itself, so they are read unchecked),
    // the address of an array variable's cell, or the value of a char, int, float or double
    // constant.
    enum class Leaf : uint8_t { None, Cell, Address, Constant };

    TypeCode type;         // 0 while untyped
    const char* position;  // start of the construct in the source text, or null
    Leaf leaf = Leaf::None;
    const CVariable* cellVariable = nullptr;  // the variable of a Cell or Address leaf

    CExpression(TypeCode type, const char* position) : type(type), position(position) {}
    ~CExpression() override = default;

    // Consumes the node: the value converted to int when constant, else 0.
    virtual int EvaluateConstant();
    virtual void Execute() = 0;
    virtual int EvaluateInt() = 0;
    virtual bool EvaluateBool() = 0;
    // Stores the value into a cell of the node's kind (string cells through the codec).
    virtual void EvaluateInto(ScriptAddr cell) = 0;
    virtual bool IsConstant() { return false; }
    virtual bool IsLValue() { return false; }
    virtual int GetArraySize() { return 0; }
    // Consumes the node; a constant node answers a new constant of its kind.
    virtual CExpression* FoldConstant() = 0;
    // Consumes the node: its typed, folded replacement, or null after a reported error.
    virtual CExpression* Optimize() = 0;
    // The script address an lvalue names; 0 for every other node.
    virtual uint32_t GetAddress() { return 0; }
    // The class's own dump line, then its children at indent + 1.
    virtual void DumpSelf(int indent) = 0;
    // True, with `form` filled, for a node a loop may run in place (CounterForm.h).
    virtual bool DescribeCounter(CCounterForm& form) {
        (void)form;
        return false;
    }
    // True, with `shape` filled, for a node the flat form may run as its own operations
    // (script/runtime/FlatShape.h).
    virtual bool DescribeFlat(CFlatShape& shape) {
        (void)shape;
        return false;
    }

    // Diagnostic print to stdout: indent pairs of blanks, then "NULL\n" for a missing node or
    // "(type) " and the node's DumpSelf. Static so that a missing child can be dumped.
    static void Dump(CExpression* node, int indent);
};

// Nodes the parser makes before the check pass. They are never evaluated; the evaluation
// operations do nothing and answer zero so that a stray call stays harmless.
class CUntypedExpression : public CExpression {
public:
    using CExpression::CExpression;
    void Execute() override {}
    int EvaluateInt() override { return 0; }
    bool EvaluateBool() override { return false; }
    void EvaluateInto(ScriptAddr) override {}
    CExpression* FoldConstant() override { return this; }
};

// char, int, float and double: one base over the value type.
template <class V>
class CValueExpression : public CExpression {
public:
    using Value = V;
    using CExpression::CExpression;
    void Execute() override { (void)Evaluate(); }
    int EvaluateInt() override;
    bool EvaluateBool() override;
    void EvaluateInto(ScriptAddr cell) override;
    CExpression* FoldConstant() override;
    virtual V Evaluate() = 0;
};

using CCharExpression = CValueExpression<int8_t>;
using CIntExpression = CValueExpression<int32_t>;
using CFloatExpression = CValueExpression<float>;
using CDoubleExpression = CValueExpression<double>;

extern template class CValueExpression<int8_t>;
extern template class CValueExpression<int32_t>;
extern template class CValueExpression<float>;
extern template class CValueExpression<double>;

// A string value is built into the caller's object, so evaluation allocates only the text.
class CStringExpression : public CExpression {
public:
    using CExpression::CExpression;
    void Execute() override;
    int EvaluateInt() override;
    bool EvaluateBool() override;
    void EvaluateInto(ScriptAddr cell) override;
    CExpression* FoldConstant() override;
    virtual void Evaluate(CString& out) = 0;
};

// Every pointer kind evaluates alike, to a 32-bit script address; an operand declared of one
// pointer kind holds a CPointerExpression and so takes a node of any pointer kind.
class CPointerExpression : public CExpression {
public:
    using Value = uint32_t;
    using CExpression::CExpression;
    void Execute() override { (void)Evaluate(); }
    int EvaluateInt() override { return static_cast<int32_t>(Evaluate()); }
    bool EvaluateBool() override { return Evaluate() != 0; }
    void EvaluateInto(ScriptAddr cell) override;
    virtual uint32_t Evaluate() = 0;
};

// The seven pointer kinds differ only in the constant their folding makes.
template <Kind K>
class CPointerKindExpression : public CPointerExpression {
public:
    using CPointerExpression::CPointerExpression;
    CExpression* FoldConstant() override;
};

using CGenericPointerExpression = CPointerKindExpression<Kind::Pointer>;
using CCharPointerExpression = CPointerKindExpression<Kind::CharPointer>;
using CIntPointerExpression = CPointerKindExpression<Kind::IntPointer>;
using CFloatPointerExpression = CPointerKindExpression<Kind::FloatPointer>;
using CDoublePointerExpression = CPointerKindExpression<Kind::DoublePointer>;
using CStringPointerExpression = CPointerKindExpression<Kind::StringPointer>;
using CPointerPointerExpression = CPointerKindExpression<Kind::PointerPointer>;

extern template class CPointerKindExpression<Kind::Pointer>;
extern template class CPointerKindExpression<Kind::CharPointer>;
extern template class CPointerKindExpression<Kind::IntPointer>;
extern template class CPointerKindExpression<Kind::FloatPointer>;
extern template class CPointerKindExpression<Kind::DoublePointer>;
extern template class CPointerKindExpression<Kind::StringPointer>;
extern template class CPointerKindExpression<Kind::PointerPointer>;

// Per kind: Base, the typed base of a node of that result kind; Operand, the class an operand
// field of that kind holds; kElementSize, the step of pointer arithmetic (0: none);
// kElement, the kind of the element a subscript or indirection reads.
template <Kind K>
struct KindTraits;

template <>
struct KindTraits<Kind::Untyped> {
    using Base = CUntypedExpression;
    using Operand = CExpression;
};
template <>
struct KindTraits<Kind::Char> {
    using Base = CCharExpression;
    using Operand = CCharExpression;
};
template <>
struct KindTraits<Kind::Int> {
    using Base = CIntExpression;
    using Operand = CIntExpression;
};
template <>
struct KindTraits<Kind::Float> {
    using Base = CFloatExpression;
    using Operand = CFloatExpression;
};
template <>
struct KindTraits<Kind::Double> {
    using Base = CDoubleExpression;
    using Operand = CDoubleExpression;
};
template <>
struct KindTraits<Kind::String> {
    using Base = CStringExpression;
    using Operand = CStringExpression;
};

template <Kind K, uint32_t ElementSize, Kind Element>
struct PointerKindTraits {
    using Base = CPointerKindExpression<K>;
    using Operand = CPointerExpression;
    static constexpr uint32_t kElementSize = ElementSize;
    static constexpr Kind kElement = Element;
};
template <>
struct KindTraits<Kind::Pointer> : PointerKindTraits<Kind::Pointer, 0, Kind::Untyped> {};
template <>
struct KindTraits<Kind::CharPointer> : PointerKindTraits<Kind::CharPointer, 1, Kind::Char> {};
template <>
struct KindTraits<Kind::IntPointer> : PointerKindTraits<Kind::IntPointer, 4, Kind::Int> {};
template <>
struct KindTraits<Kind::FloatPointer> : PointerKindTraits<Kind::FloatPointer, 4, Kind::Float> {};
template <>
struct KindTraits<Kind::DoublePointer> : PointerKindTraits<Kind::DoublePointer, 8, Kind::Double> {};
template <>
struct KindTraits<Kind::StringPointer> : PointerKindTraits<Kind::StringPointer, 8, Kind::String> {};
template <>
struct KindTraits<Kind::PointerPointer>
    : PointerKindTraits<Kind::PointerPointer, 4, Kind::Pointer> {};

// The view of a checked node as an operand of kind K. Resolvers pick kinds by TypeCode; the
// node's class then is the kind's class (any pointer class for a pointer kind).
template <Kind K>
typename KindTraits<K>::Operand* AsKind(CExpression* node) {
    return static_cast<typename KindTraits<K>::Operand*>(node);
}
