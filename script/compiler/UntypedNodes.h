// The parser's untyped operator nodes, their New operations and their tree height.
#pragma once

#include "script/nodes/BinomialOperator.h"
#include "script/nodes/Expression.h"
#include "script/nodes/MonomialOperator.h"

// Later passes (Optimize, the destructors, Dump, Evaluate) recurse once per level of a
// tree. A chain that the parser builds in a loop (a + b + ... , p[0][0]...) can still be
// as tall as the text is long, so every raw node keeps its height (1 plus its tallest
// child's) and the parser refuses a node above this bound with Error3005. The passes after
// the parse run on the main thread's 8 MiB. In the sanitizer build the check and run of a
// tree this tall take 2 to 3 MiB of it and the deepest statements around it 4 to 5 MiB
// more; a tree twice as tall alone needs 5 to 6 MiB, too much beside those statements.
constexpr int kMaxNodeHeight = 4096;

// The height part of a raw node; a node without one (a constant, a typed node) counts 1.
struct CNodeHeight {
    int height = 1;
};
int NodeHeight(CExpression* node);
// 1 plus the tallest of the children given (nulls count 0).
int HeightAbove(CExpression* a, CExpression* b = nullptr, CExpression* c = nullptr);

// The two-operand families. Order and texts as the resolver table in UntypedNodes.cpp.
enum class BinaryFamily : uint8_t {
    Multiply,
    Divide,
    Modulo,
    Add,
    Subtract,
    ShiftLeft,
    ShiftRight,
    LessEqual,
    GreaterEqual,
    Less,
    Greater,
    Equal,
    NotEqual,
    And,
    Or,
    Xor,
    LogicalAnd,
    LogicalOr,
    Subscript,
    Comma,
    Assign,
    MultiplyAssign,
    DivideAssign,
    ModuloAssign,
    AddAssign,
    SubtractAssign,
    ShiftLeftAssign,
    ShiftRightAssign,
    AndAssign,
    XorAssign,
    OrAssign,
};

// The untyped node of every two-operand family: CBinomialOperator's check pass with the
// family's text and resolver.
class CUntypedBinaryOperator final
    : public CBinomialOperator<Kind::Untyped, Kind::Untyped, Kind::Untyped>,
      public CNodeHeight {
public:
    BinaryFamily family;

    CUntypedBinaryOperator(BinaryFamily family, const char* position, CExpression* left,
                           CExpression* right);
    const char* GetOperatorName() override;
    CExpression* Rebuild() override;
};

// The one-operand families.
enum class UnaryFamily : uint8_t {
    PreIncrement,
    PreDecrement,
    PostIncrement,
    PostDecrement,
    Address,
    Indirection,
    UnaryPlus,
    Negate,
    Complement,
    Not,
    Sizeof,
    Cast,
};

// The untyped node of every one-operand family: CMonomialOperator's check pass with the
// family's text and resolver. A cast carries its target TypeCode as its type, which its
// Rebuild hands to the resolver; every other family carries 0.
class CUntypedUnaryOperator final : public CMonomialOperator<Kind::Untyped, Kind::Untyped>,
                                    public CNodeHeight {
public:
    UnaryFamily family;

    CUntypedUnaryOperator(UnaryFamily family, TypeCode type, const char* position,
                          CExpression* operand);
    const char* GetOperatorName() override;
    CExpression* Rebuild() override;
};

// The untyped conditional: condition ? then : otherwise.
class CUntypedTrinomialOperator final : public CUntypedExpression, public CNodeHeight {
public:
    CExpression* condition;  // owned
    CExpression* then;       // owned
    CExpression* otherwise;  // owned

    CUntypedTrinomialOperator(const char* position, CExpression* condition, CExpression* then,
                              CExpression* otherwise);
    ~CUntypedTrinomialOperator() override;

    bool IsConstant() override;
    // All three first, so each reports its errors; then the resolver, folded, or null.
    CExpression* Optimize() override;
    void DumpSelf(int indent) override;
};

// The New operations the expression parser calls: each makes the family's untyped node
// holding the children, and checks nothing.
CExpression* NewMultiplyOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewDivideOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewModuloOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewAddOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewSubtractOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewShiftLeftOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewShiftRightOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewLessEqualOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewGreaterEqualOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewLessOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewGreaterOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewEqualOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewNotEqualOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewAndOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewOrOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewXorOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewLogicalAndOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewLogicalOrOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewSubscriptOperator(const char* position, CExpression* base, CExpression* index);
CExpression* NewCommaOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewAssignOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewMultiplyAssignOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewDivideAssignOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewModuloAssignOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewAddAssignOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewSubtractAssignOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewShiftLeftAssignOperator(const char* position, CExpression* left,
                                        CExpression* right);
CExpression* NewShiftRightAssignOperator(const char* position, CExpression* left,
                                         CExpression* right);
CExpression* NewAndAssignOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewXorAssignOperator(const char* position, CExpression* left, CExpression* right);
CExpression* NewOrAssignOperator(const char* position, CExpression* left, CExpression* right);

CExpression* NewPreIncrementOperator(const char* position, CExpression* operand);
CExpression* NewPreDecrementOperator(const char* position, CExpression* operand);
CExpression* NewPostIncrementOperator(const char* position, CExpression* operand);
CExpression* NewPostDecrementOperator(const char* position, CExpression* operand);
CExpression* NewAddressOperator(const char* position, CExpression* operand);
CExpression* NewIndirectionOperator(const char* position, CExpression* operand);
CExpression* NewUnaryPlusOperator(const char* position, CExpression* operand);
CExpression* NewNegateOperator(const char* position, CExpression* operand);
CExpression* NewComplementOperator(const char* position, CExpression* operand);
CExpression* NewNotOperator(const char* position, CExpression* operand);
CExpression* NewSizeofOperator(const char* position, CExpression* operand);
CExpression* NewCastOperator(const char* position, CExpression* operand, TypeCode type);

CExpression* NewTrinomialOperator(const char* position, CExpression* condition, CExpression* then,
                                  CExpression* otherwise);

// sizeof of a type name, typed at once: an int constant of count times the type's size,
// or null after "Error2018" for void.
CExpression* CreateSizeofType(const char* position, TypeCode type, int count);
