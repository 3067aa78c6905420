// Choosing a node class by TypeCode: calls a generic function with the kind as a constant.
#pragma once

#include <type_traits>

#include "script/nodes/Expression.h"

template <Kind K>
using KindTag = std::integral_constant<Kind, K>;

// The kind of a scalar TypeCode (exactly char, int, float, double or string), Untyped else.
constexpr Kind ScalarKindOf(TypeCode type) {
    switch (type) {
        case TYPE_CHAR:
            return Kind::Char;
        case TYPE_INT:
            return Kind::Int;
        case TYPE_FLOAT:
            return Kind::Float;
        case TYPE_DOUBLE:
            return Kind::Double;
        case TYPE_STRING:
            return Kind::String;
        default:
            return Kind::Untyped;
    }
}

// The element pointer kind of a pointer TypeCode: char* to string* by their pointee, `void*`
// and every pointer to a pointer as the pointer-to-pointer kind (4-byte elements).
constexpr Kind ElementPointerKindOf(TypeCode type) {
    switch (type) {
        case TYPE_CHAR + 1:
            return Kind::CharPointer;
        case TYPE_INT + 1:
            return Kind::IntPointer;
        case TYPE_FLOAT + 1:
            return Kind::FloatPointer;
        case TYPE_DOUBLE + 1:
            return Kind::DoublePointer;
        case TYPE_STRING + 1:
            return Kind::StringPointer;
        default:
            return Kind::PointerPointer;
    }
}

// Calls f(KindTag<K>{}) for the kind of `type` among the kinds a family accepts, or answers
// null when the type has none of them. Only the accepted kinds are instantiated.
template <Kind... Accepted, class F>
CExpression* DispatchKind(Kind kind, F&& f) {
    CExpression* result = nullptr;
    (void)((kind == Accepted ? (result = f(KindTag<Accepted>{}), true) : false) || ...);
    return result;
}

constexpr bool IsArithmeticKind(Kind k) {
    return k == Kind::Char || k == Kind::Int || k == Kind::Float || k == Kind::Double;
}
constexpr bool IsIntegerKind(Kind k) {
    return k == Kind::Char || k == Kind::Int;
}
