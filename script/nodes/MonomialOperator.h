// CMonomialOperator: the base of every one-operand node, one instance per (result, operand) kind.
#pragma once

#include "script/nodes/Expression.h"

// The operand is typed by kind, so a concrete class reads it without any type test. The
// parser's node of a family is the instance <Untyped, Untyped> (a cast node carries its target
// TypeCode); the check pass replaces it through Rebuild by a typed instance.
template <Kind R, Kind O>
class CMonomialOperator : public KindTraits<R>::Base {
public:
    using Base = typename KindTraits<R>::Base;
    using OperandType = typename KindTraits<O>::Operand;

    OperandType* operand;  // owned; may be null

    // Stores the operand and checks nothing.
    CMonomialOperator(TypeCode type, const char* position, OperandType* operand)
        : Base(type, position), operand(operand) {}
    // Deletes the operand only while it is still live, then clears the field.
    ~CMonomialOperator() override;

    bool IsConstant() override;
    CExpression* Optimize() override;
    void DumpSelf(int indent) override;

    // The family's operator text ("&", "cast", "*", "~", "-", "!", "+", "X++", "sizeof", ...).
    virtual const char* GetOperatorName() = 0;
    // The family's resolver called with position and operand (and a cast's own TypeCode): a
    // typed node owning the operand, or null after the resolver reported its error.
    virtual CExpression* Rebuild() = 0;
};

// The lvalue variant of the pairs whose result kind is the operand kind (the step operators):
// every concrete class supplies the address of the storage it names.
template <Kind R, Kind O>
class CMonomialLValueOperator : public CMonomialOperator<R, O> {
public:
    using CMonomialOperator<R, O>::CMonomialOperator;
    bool IsLValue() override { return true; }
    uint32_t GetAddress() override = 0;
};

// X(result, operand), grouped by operand kind.
#define KESTU_MONOMIAL_INSTANCES(X) \
    X(Untyped, Untyped)             \
    X(Char, Char)                   \
    X(Int, Char)                    \
    X(Float, Char)                  \
    X(Double, Char)                 \
    X(String, Char)                 \
    X(CharPointer, Char)            \
    X(Pointer, Char)                \
    X(Char, Int)                    \
    X(Int, Int)                     \
    X(Float, Int)                   \
    X(Double, Int)                  \
    X(String, Int)                  \
    X(IntPointer, Int)              \
    X(Pointer, Int)                 \
    X(Char, Float)                  \
    X(Int, Float)                   \
    X(Float, Float)                 \
    X(Double, Float)                \
    X(String, Float)                \
    X(FloatPointer, Float)          \
    X(Char, Double)                 \
    X(Int, Double)                  \
    X(Float, Double)                \
    X(Double, Double)               \
    X(String, Double)               \
    X(DoublePointer, Double)        \
    X(Char, String)                 \
    X(Int, String)                  \
    X(Float, String)                \
    X(Double, String)               \
    X(String, String)               \
    X(StringPointer, String)        \
    X(Char, Pointer)                \
    X(Int, Pointer)                 \
    X(String, Pointer)              \
    X(Pointer, Pointer)             \
    X(Char, CharPointer)            \
    X(CharPointer, CharPointer)     \
    X(Int, IntPointer)              \
    X(IntPointer, IntPointer)       \
    X(Float, FloatPointer)          \
    X(FloatPointer, FloatPointer)   \
    X(Double, DoublePointer)        \
    X(DoublePointer, DoublePointer) \
    X(String, StringPointer)        \
    X(StringPointer, StringPointer) \
    X(Pointer, PointerPointer)      \
    X(PointerPointer, PointerPointer)

#define KESTU_MONOMIAL_LVALUE_INSTANCES(X) \
    X(Char, Char)                          \
    X(Int, Int)                            \
    X(Float, Float)                        \
    X(Double, Double)                      \
    X(CharPointer, CharPointer)            \
    X(IntPointer, IntPointer)              \
    X(FloatPointer, FloatPointer)          \
    X(DoublePointer, DoublePointer)        \
    X(StringPointer, StringPointer)        \
    X(PointerPointer, PointerPointer)

#define KESTU_MONOMIAL_EXTERN(R, O) extern template class CMonomialOperator<Kind::R, Kind::O>;
KESTU_MONOMIAL_INSTANCES(KESTU_MONOMIAL_EXTERN)
#undef KESTU_MONOMIAL_EXTERN
#define KESTU_MONOMIAL_LVALUE_EXTERN(R, O) \
    extern template class CMonomialLValueOperator<Kind::R, Kind::O>;
KESTU_MONOMIAL_LVALUE_INSTANCES(KESTU_MONOMIAL_LVALUE_EXTERN)
#undef KESTU_MONOMIAL_LVALUE_EXTERN
