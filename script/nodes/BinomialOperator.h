// CBinomialOperator: the base of every two-operand node, one instance per (result, left, right).
#pragma once

#include "script/nodes/Expression.h"

// The operands are typed by kind, so a concrete class evaluates them without any type test.
// The parser's node of a family is the instance <Untyped, Untyped, Untyped>, whose operands are
// unchecked nodes; the check pass replaces it through Rebuild by a typed instance.
template <Kind R, Kind L, Kind Rt>
class CBinomialOperator : public KindTraits<R>::Base {
public:
    using Base = typename KindTraits<R>::Base;
    using LeftType = typename KindTraits<L>::Operand;
    using RightType = typename KindTraits<Rt>::Operand;

    LeftType* left;    // owned
    RightType* right;  // owned

    // Stores the operands and checks nothing.
    CBinomialOperator(TypeCode type, const char* position, LeftType* left, RightType* right)
        : Base(type, position), left(left), right(right) {}
    // Deletes each operand only while it is still live, then clears the field.
    ~CBinomialOperator() override;

    bool IsConstant() override;
    // Both operands first (so both report their errors), then Rebuild and fold.
    CExpression* Optimize() override;
    void DumpSelf(int indent) override;

    // The operator's text, such as "+=" or "==", a constant the caller does not free.
    virtual const char* GetOperatorName() = 0;
    // The family's resolver called with position, left and right: a typed node owning the
    // operands, or null after the resolver reported its error (the operands stay here).
    virtual CExpression* Rebuild() = 0;
};

// The instances in use, by result kind; X(result, left, right).
#define KESTU_BINOMIAL_INSTANCES(X)         \
    X(Untyped, Untyped, Untyped)            \
    X(Char, Char, Char)                     \
    X(Char, Char, Int)                      \
    X(Char, Char, Float)                    \
    X(Char, Char, Double)                   \
    X(Char, Int, Char)                      \
    X(Char, Float, Char)                    \
    X(Char, Double, Char)                   \
    X(Char, String, Char)                   \
    X(Char, Pointer, Char)                  \
    X(Char, CharPointer, Char)              \
    X(Char, CharPointer, Int)               \
    X(Int, Char, Char)                      \
    X(Int, Char, Int)                       \
    X(Int, Char, Float)                     \
    X(Int, Char, Double)                    \
    X(Int, Char, String)                    \
    X(Int, Char, Pointer)                   \
    X(Int, Int, Char)                       \
    X(Int, Int, Int)                        \
    X(Int, Int, Float)                      \
    X(Int, Int, Double)                     \
    X(Int, Int, String)                     \
    X(Int, Int, Pointer)                    \
    X(Int, Float, Char)                     \
    X(Int, Float, Int)                      \
    X(Int, Float, Float)                    \
    X(Int, Float, Double)                   \
    X(Int, Float, String)                   \
    X(Int, Float, Pointer)                  \
    X(Int, Double, Char)                    \
    X(Int, Double, Int)                     \
    X(Int, Double, Float)                   \
    X(Int, Double, Double)                  \
    X(Int, Double, String)                  \
    X(Int, Double, Pointer)                 \
    X(Int, String, Char)                    \
    X(Int, String, Int)                     \
    X(Int, String, Float)                   \
    X(Int, String, Double)                  \
    X(Int, String, String)                  \
    X(Int, String, Pointer)                 \
    X(Int, Pointer, Char)                   \
    X(Int, Pointer, Int)                    \
    X(Int, Pointer, Float)                  \
    X(Int, Pointer, Double)                 \
    X(Int, Pointer, String)                 \
    X(Int, Pointer, Pointer)                \
    X(Int, CharPointer, CharPointer)        \
    X(Int, IntPointer, Char)                \
    X(Int, IntPointer, Int)                 \
    X(Int, IntPointer, IntPointer)          \
    X(Int, FloatPointer, FloatPointer)      \
    X(Int, DoublePointer, DoublePointer)    \
    X(Int, StringPointer, StringPointer)    \
    X(Int, PointerPointer, PointerPointer)  \
    X(Float, Char, Float)                   \
    X(Float, Int, Float)                    \
    X(Float, Float, Char)                   \
    X(Float, Float, Int)                    \
    X(Float, Float, Float)                  \
    X(Float, Float, Double)                 \
    X(Float, Double, Float)                 \
    X(Float, String, Float)                 \
    X(Float, Pointer, Float)                \
    X(Float, FloatPointer, Char)            \
    X(Float, FloatPointer, Int)             \
    X(Double, Char, Double)                 \
    X(Double, Int, Double)                  \
    X(Double, Float, Double)                \
    X(Double, Double, Char)                 \
    X(Double, Double, Int)                  \
    X(Double, Double, Float)                \
    X(Double, Double, Double)               \
    X(Double, String, Double)               \
    X(Double, Pointer, Double)              \
    X(Double, DoublePointer, Char)          \
    X(Double, DoublePointer, Int)           \
    X(String, Char, String)                 \
    X(String, Int, String)                  \
    X(String, Float, String)                \
    X(String, Double, String)               \
    X(String, String, Char)                 \
    X(String, String, Int)                  \
    X(String, String, Float)                \
    X(String, String, Double)               \
    X(String, String, String)               \
    X(String, String, Pointer)              \
    X(String, Pointer, String)              \
    X(String, StringPointer, Char)          \
    X(String, StringPointer, Int)           \
    X(Pointer, Char, Pointer)               \
    X(Pointer, Int, Pointer)                \
    X(Pointer, Float, Pointer)              \
    X(Pointer, Double, Pointer)             \
    X(Pointer, String, Pointer)             \
    X(Pointer, Pointer, Pointer)            \
    X(Pointer, PointerPointer, Char)        \
    X(Pointer, PointerPointer, Int)         \
    X(CharPointer, Char, CharPointer)       \
    X(CharPointer, Int, CharPointer)        \
    X(CharPointer, CharPointer, Char)       \
    X(CharPointer, CharPointer, Int)        \
    X(IntPointer, Char, IntPointer)         \
    X(IntPointer, Int, IntPointer)          \
    X(IntPointer, IntPointer, Char)         \
    X(IntPointer, IntPointer, Int)          \
    X(FloatPointer, Char, FloatPointer)     \
    X(FloatPointer, Int, FloatPointer)      \
    X(FloatPointer, FloatPointer, Char)     \
    X(FloatPointer, FloatPointer, Int)      \
    X(DoublePointer, Char, DoublePointer)   \
    X(DoublePointer, Int, DoublePointer)    \
    X(DoublePointer, DoublePointer, Char)   \
    X(DoublePointer, DoublePointer, Int)    \
    X(StringPointer, Char, StringPointer)   \
    X(StringPointer, Int, StringPointer)    \
    X(StringPointer, StringPointer, Char)   \
    X(StringPointer, StringPointer, Int)    \
    X(PointerPointer, Char, PointerPointer) \
    X(PointerPointer, Int, PointerPointer)  \
    X(PointerPointer, PointerPointer, Char) \
    X(PointerPointer, PointerPointer, Int)

#define KESTU_BINOMIAL_EXTERN(R, L, Rt) \
    extern template class CBinomialOperator<Kind::R, Kind::L, Kind::Rt>;
KESTU_BINOMIAL_INSTANCES(KESTU_BINOMIAL_EXTERN)
#undef KESTU_BINOMIAL_EXTERN
