// What an operator node tells the flat form about itself (CExpression::DescribeFlat): its
// family, operand kinds, the order its operands are evaluated in and, for the number
// classes, its own operation as a plain function. The flat form runs a node that describes
// itself as these operations in that order; every other node runs as its tree.
#pragma once

#include <cstdint>

#include "script/nodes/Expression.h"

enum class FlatFamily : uint8_t {
    None,
    Arithmetic,  // left (op) right, in the promoted kind
    Comparison,  // int 0 or 1
    Logical,     // && and ||: the right operand only when the left does not decide
    Assignment,  // `=` and the compound forms; left is an lvalue of kind `left`
    Step,        // ++ and --; the operand in `a`, its kind in `left`
    Subscript,   // base `a` of pointer kind `left`, index `b`; element kind `result`
    Unary,       // one operand `a` of kind `left` (the casts among numbers too)
};

struct CFlatShape {
    FlatFamily family = FlatFamily::None;
    const char* name = nullptr;  // the operator text, as GetOperatorName answers it
    Kind result = Kind::Untyped;
    Kind left = Kind::Untyped;
    Kind right = Kind::Untyped;
    bool rightFirst = false;  // the right operand is evaluated completely before the left
    CExpression* a = nullptr;
    CExpression* b = nullptr;
    // The node's own operation on two ints (arithmetic; an assignment's new value from the
    // old and the right one) or two doubles; null where the kinds are others.
    int32_t (*intApply)(int32_t, int32_t) = nullptr;
    double (*doubleApply)(double, double) = nullptr;
    // A one-operand node's own operation, by operand and result kind.
    int32_t (*intUnary)(int32_t) = nullptr;
    double (*doubleUnary)(double) = nullptr;
    int32_t (*intFromDouble)(double) = nullptr;
    double (*doubleFromInt)(int32_t) = nullptr;
    bool readsLeft = false;  // an assignment that combines with the old value
    bool decidedBy = false;  // the left truth that decides a logical operator
    int step = 0;            // +1 or -1
    bool prefix = false;     // a step that answers the new value
    uint32_t scale = 0;      // a subscript's element size
};
