// What the operator families share: operand classes, value types, ordered operand evaluation
// and the resolvers' message handler.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/CString.h"
#include "script/nodes/ConstantExpression.h"
#include "script/nodes/Expression.h"
#include "script/nodes/ValueRules.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/Variable.h"

// Which operand a class evaluates completely before the other; scripts see it through
// side effects, so it is part of each class.
enum class Order : uint8_t { LeftFirst, RightFirst };

// True when (l, r) is one of `pairs`: the order tables of the families.
constexpr bool IsPairOf(Kind l, Kind r, std::initializer_list<std::pair<Kind, Kind>> pairs) {
    for (const auto& p : pairs) {
        if (p.first == l && p.second == r) return true;
    }
    return false;
}

// The value an operand of kind K gives: its typed Evaluate's answer, or a string object.
template <Kind K>
struct KindValueOf {
    using type = uint32_t;  // every pointer kind
};
template <>
struct KindValueOf<Kind::Char> {
    using type = int8_t;
};
template <>
struct KindValueOf<Kind::Int> {
    using type = int32_t;
};
template <>
struct KindValueOf<Kind::Float> {
    using type = float;
};
template <>
struct KindValueOf<Kind::Double> {
    using type = double;
};
template <>
struct KindValueOf<Kind::String> {
    using type = CString;
};
template <Kind K>
using KindValue = typename KindValueOf<K>::type;

template <Kind K>
constexpr bool IsPointerKind() {
    return K >= Kind::Pointer;
}

// Variables and constants, the most common operands, are read in place: a variable's
// cell is the engine's own (so unchecked), an array variable stands for its cell's address,
// a number constant's value sits in its node. Such an operand has no side effects, so a
// node whose operands are all of them may read them in any order.
template <Kind K>
constexpr bool kLeafKind = K != Kind::String&& K != Kind::Untyped;

template <Kind K>
[[gnu::always_inline]] inline bool IsLeafOperand(const CExpression* node) {
    if constexpr (K == Kind::Char || K == Kind::Int || K == Kind::Float || K == Kind::Double) {
        return node->leaf == CExpression::Leaf::Cell || node->leaf == CExpression::Leaf::Constant;
    } else if constexpr (K >= Kind::Pointer) {
        return node->leaf == CExpression::Leaf::Cell || node->leaf == CExpression::Leaf::Address;
    } else {
        return false;
    }
}

// The value of an operand for which IsLeafOperand holds.
template <Kind K>
[[gnu::always_inline]] inline KindValue<K> LeafValue(typename KindTraits<K>::Operand* node) {
    static_assert(K != Kind::String && K != Kind::Untyped);
    if (node->leaf == CExpression::Leaf::Cell) {
        return g_scriptMemory.LoadUnchecked<KindValue<K>>(node->cellVariable->CellAddress());
    }
    if constexpr (K == Kind::Char || K == Kind::Int || K == Kind::Float || K == Kind::Double) {
        return static_cast<CConstantExpression<K>*>(node)->value;
    } else {
        return ToOffset(node->cellVariable->CellAddress());
    }
}

// The value of a number or pointer operand of kind K: in place for a leaf, else evaluated.
template <Kind K>
[[gnu::always_inline]] inline KindValue<K> ReadOperand(typename KindTraits<K>::Operand* node) {
    static_assert(K != Kind::String);
    if (node->leaf == CExpression::Leaf::Cell) {
        return g_scriptMemory.LoadUnchecked<KindValue<K>>(node->cellVariable->CellAddress());
    }
    if constexpr (K == Kind::Char || K == Kind::Int || K == Kind::Float || K == Kind::Double) {
        if (node->leaf == CExpression::Leaf::Constant) {
            return static_cast<CConstantExpression<K>*>(node)->value;
        }
    } else {
        if (node->leaf == CExpression::Leaf::Address) {
            return ToOffset(node->cellVariable->CellAddress());
        }
    }
    return node->Evaluate();
}

template <Kind K>
[[gnu::always_inline]] inline void EvaluateOperand(typename KindTraits<K>::Operand* node,
                                                   KindValue<K>& out) {
    if constexpr (K == Kind::String) {
        node->Evaluate(out);
    } else {
        out = ReadOperand<K>(node);
    }
}

// The truth of an operand of kind K: not 0, not null, a non-empty text; floating values by
// IsTrue, so NaN, 0.0 and -0.0 are false. A string is taken into a temporary and released.
template <Kind K>
[[gnu::always_inline]] inline bool TestOperand(typename KindTraits<K>::Operand* node) {
    if constexpr (K == Kind::String) {
        CString text;
        node->Evaluate(text);
        return text.text[0] != '\0';
    } else if constexpr (K == Kind::Float || K == Kind::Double) {
        return IsTrue(ReadOperand<K>(node));
    } else {
        return ReadOperand<K>(node) != 0;
    }
}

// Both operand values, evaluated in the order O. The right value is declared first so that
// the left temporary is released first; both are released when an evaluation throws.
template <Kind L, Kind Rt, Order O>
struct OrderedValues {
    KindValue<Rt> right;
    KindValue<L> left;

    [[gnu::always_inline]] OrderedValues(typename KindTraits<L>::Operand* l,
                                         typename KindTraits<Rt>::Operand* r) {
        if constexpr (O == Order::RightFirst) {
            EvaluateOperand<Rt>(r, right);
            EvaluateOperand<L>(l, left);
        } else {
            EvaluateOperand<L>(l, left);
            EvaluateOperand<Rt>(r, right);
        }
    }
};

// Where a node's two paths go. An optimized build keeps the general path out of line, so
// that the leaves' path needs no stack frame. An unoptimized build keeps the general path
// inline and the leaves' path out of line instead: there each level of a deep tree then
// costs one host stack frame of the old size.
#if defined(__OPTIMIZE__)
#define KESTU_LEAF_PATH gnu::always_inline
#define KESTU_GENERAL_PATH gnu::noinline
#else
#define KESTU_LEAF_PATH gnu::noinline
#define KESTU_GENERAL_PATH gnu::always_inline
#endif

// `apply` of both operand values, read in place: the path of two leaves.
template <Kind L, Kind Rt, class Apply>
[[KESTU_LEAF_PATH]] inline auto ApplyToLeaves(typename KindTraits<L>::Operand* l,
                                              typename KindTraits<Rt>::Operand* r, Apply apply) {
    return apply(LeafValue<L>(l), LeafValue<Rt>(r));
}

// `apply` of both operand values, evaluated in the order O: the general path.
template <Kind L, Kind Rt, Order O, class Apply>
[[KESTU_GENERAL_PATH]] inline auto ApplyInOrder(typename KindTraits<L>::Operand* l,
                                                typename KindTraits<Rt>::Operand* r, Apply apply) {
    const OrderedValues<L, Rt, O> v(l, r);
    return apply(v.left, v.right);
}

// `apply` of both operand values, evaluated in the order O. Two leaves are read in place
// (they have no side effects to order), so that a node working on them makes no call and
// needs no stack frame of its own; any other pair goes through ApplyInOrder.
template <Kind L, Kind Rt, Order O, class Apply>
[[gnu::always_inline]] inline auto ApplyToOperands(typename KindTraits<L>::Operand* l,
                                                   typename KindTraits<Rt>::Operand* r,
                                                   Apply apply) {
    if constexpr (kLeafKind<L> && kLeafKind<Rt>) {
        if (IsLeafOperand<L>(l) && IsLeafOperand<Rt>(r)) return ApplyToLeaves<L, Rt>(l, r, apply);
    }
    return ApplyInOrder<L, Rt, O>(l, r, apply);
}

// The operand classes of the resolvers' matrices, from a TypeCode. A one-level pointer is
// classed by its base; every deeper pointer is one class, whatever its base.
enum class OperandClass : uint8_t {
    Void,
    Char,
    Int,
    Float,
    Double,
    String,
    VoidPointer,
    CharPointer,
    IntPointer,
    FloatPointer,
    DoublePointer,
    StringPointer,
    PointerPointer,
};

constexpr OperandClass ClassifyOperand(TypeCode type) {
    const uint32_t level = PointerLevelOf(type);
    if (level >= 2) return OperandClass::PointerPointer;
    switch (type & 0xFFFF0000u) {
        case TYPE_CHAR:
            return level ? OperandClass::CharPointer : OperandClass::Char;
        case TYPE_INT:
            return level ? OperandClass::IntPointer : OperandClass::Int;
        case TYPE_FLOAT:
            return level ? OperandClass::FloatPointer : OperandClass::Float;
        case TYPE_DOUBLE:
            return level ? OperandClass::DoublePointer : OperandClass::Double;
        case TYPE_STRING:
            return level ? OperandClass::StringPointer : OperandClass::String;
        default:
            return level ? OperandClass::VoidPointer : OperandClass::Void;
    }
}

constexpr bool IsArithmeticClass(OperandClass c) {
    return c >= OperandClass::Char && c <= OperandClass::Double;
}
constexpr bool IsIntegerClass(OperandClass c) {
    return c == OperandClass::Char || c == OperandClass::Int;
}
constexpr bool IsPointerClass(OperandClass c) {
    return c >= OperandClass::VoidPointer;
}
// The element pointer classes, whose arithmetic has a step (void* has none).
constexpr bool IsElementPointerClass(OperandClass c) {
    return c >= OperandClass::CharPointer;
}

// The four arithmetic kinds, indexed as the classes Char..Double; the six element pointer
// kinds, indexed as CharPointer..PointerPointer; the six kinds of the families that take
// every value (the generic pointer last).
constexpr Kind kArithmeticKinds[] = {Kind::Char, Kind::Int, Kind::Float, Kind::Double};
constexpr Kind kElementPointerKinds[] = {Kind::CharPointer,   Kind::IntPointer,
                                         Kind::FloatPointer,  Kind::DoublePointer,
                                         Kind::StringPointer, Kind::PointerPointer};
constexpr Kind kValueKinds[] = {Kind::Char,   Kind::Int,    Kind::Float,
                                Kind::Double, Kind::String, Kind::Pointer};

constexpr int ArithmeticIndex(OperandClass c) {
    return static_cast<int>(c) - static_cast<int>(OperandClass::Char);
}
constexpr int ElementPointerIndex(OperandClass c) {
    return static_cast<int>(c) - static_cast<int>(OperandClass::CharPointer);
}
// Index into kValueKinds: char, int, float, double, string, and every other type the
// generic pointer.
constexpr int ValueKindIndex(TypeCode type) {
    const OperandClass c = ClassifyOperand(type);
    return IsPointerClass(c) ? 5 : static_cast<int>(c) - static_cast<int>(OperandClass::Char);
}

// The result kind of an arithmetic pair: int for char and int (char with char too), double
// when either is double, else float.
constexpr Kind PromotedKind(Kind l, Kind r) {
    if (l == Kind::Double || r == Kind::Double) return Kind::Double;
    if (l == Kind::Float || r == Kind::Float) return Kind::Float;
    return Kind::Int;
}

constexpr TypeCode TypeCodeOfKind(Kind k) {
    switch (k) {
        case Kind::Char:
            return TYPE_CHAR;
        case Kind::Int:
            return TYPE_INT;
        case Kind::Float:
            return TYPE_FLOAT;
        case Kind::Double:
            return TYPE_DOUBLE;
        case Kind::String:
            return TYPE_STRING;
        default:
            return TYPE_VOID;
    }
}

// A node factory: the typed node of class N over the checked operands, which it then owns.
using NodeFactory = CExpression* (*)(TypeCode type, const char* position, CExpression* left,
                                     CExpression* right);

template <class N>
CExpression* MakeBinaryNode(TypeCode type, const char* position, CExpression* left,
                            CExpression* right) {
    return new N(type, position, AsKind<N::kLeft>(left), AsKind<N::kRight>(right));
}

// A table of factories over every pair of a kind of `lefts` and a kind of `rights` (left
// major), for a class template N<L, R>.
template <template <Kind, Kind> class N, const auto& lefts, const auto& rights, size_t... I>
constexpr auto MakeFactoryTable(std::index_sequence<I...>) {
    constexpr size_t n = std::size(rights);
    return std::array<NodeFactory, sizeof...(I)>{
        {&MakeBinaryNode<N<lefts[I / n], rights[I % n]>>...}};
}
template <template <Kind, Kind> class N, const auto& lefts, const auto& rights>
constexpr auto kPairFactories = MakeFactoryTable<N, lefts, rights>(
    std::make_index_sequence<std::size(lefts) * std::size(rights)>());

// The compile messages of the operator families, each "ErrorNNNN: '<operator>': <text>".
enum class OperatorError : uint16_t {
    VoidOperand = 2001,
    BadLeft = 2002,
    BadRight = 2003,
    CannotConvert = 2006,  // then-type, else-type
    LevelsDiffer = 2007,   // left type, right type
    DifferentTypes = 2008,
    SubtractNeedsInteger = 2015,
    SubtractFromNonPointer = 2016,
    VoidPointerSize = 2017,
    AddNonInteger = 2019,
    AddPointer = 2020,
};

// Reports `error` of the operator with text `name` at `position` through ReportCompileError.
// The two messages that name types take them from `first` and `second`.
void ReportOperatorError(const char* position, const char* name, OperatorError error,
                         TypeCode first = TYPE_VOID, TypeCode second = TYPE_VOID);
