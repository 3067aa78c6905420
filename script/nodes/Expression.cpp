// Type names, the common operations of every node and the typed bases of the result kinds.
#include "script/nodes/Expression.h"

#include <cstdio>
#include <string>
#include <type_traits>

#include "script/nodes/ConstantExpression.h"
#include "script/nodes/ValueRules.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"

// The high half picks the word and the low half the stars: 0x110002 has base 0x11 and level 2,
// giving "char **".
CString GetTypeName(TypeCode type) {
    const char* base = "void";
    switch (BaseTypeOf(type)) {
        case BaseTypeOf(TYPE_CHAR):
            base = "char";
            break;
        case BaseTypeOf(TYPE_INT):
            base = "int";
            break;
        case BaseTypeOf(TYPE_FLOAT):
            base = "float";
            break;
        case BaseTypeOf(TYPE_DOUBLE):
            base = "double";
            break;
        case BaseTypeOf(TYPE_STRING):
            base = "string";
            break;
    }
    std::string name = base;
    if (const uint32_t level = PointerLevelOf(type)) {
        name += ' ';
        name.append(level, '*');
    }
    return CString(name.c_str());
}

int CExpression::EvaluateConstant() {
    if (!IsConstant()) {
        delete this;
        return 0;
    }
    // Optimize consumes this node and may answer the node itself or a replacement, so from here
    // only the result may be used and deleted.
    CExpression* node = Optimize();
    if (!node) return 0;
    const int value = node->EvaluateInt();
    delete node;
    return value;
}

void CExpression::Dump(CExpression* node, int indent) {
    for (int i = 0; i < indent; ++i) std::fputs("  ", stdout);
    if (!node) {
        std::fputs("NULL\n", stdout);
        return;
    }
    // The prefix ends without a newline; DumpSelf continues the same line.
    std::printf("(%s) ", GetTypeName(node->type).text);
    node->DumpSelf(indent);
}

namespace {

// Maps a value type back to its kind so that FoldConstant can name the constant class; a type not
// tested here falls through to Double.
template <class V>
constexpr Kind KindOfValue() {
    if constexpr (std::is_same_v<V, int8_t>) return Kind::Char;
    if constexpr (std::is_same_v<V, int32_t>) return Kind::Int;
    if constexpr (std::is_same_v<V, float>) return Kind::Float;
    return Kind::Double;
}

}  // namespace

template <class V>
int CValueExpression<V>::EvaluateInt() {
    if constexpr (std::is_integral_v<V>) {
        // A char widens with its sign: int8_t -1 becomes int -1.
        return Evaluate();
    } else {
        return TruncateToInt32(Evaluate());
    }
}

template <class V>
bool CValueExpression<V>::EvaluateBool() {
    if constexpr (std::is_integral_v<V>) {
        return Evaluate() != 0;
    } else {
        return IsTrue(Evaluate());
    }
}

template <class V>
void CValueExpression<V>::EvaluateInto(ScriptAddr cell) {
    g_scriptMemory.Store<V>(cell, Evaluate(), this);
}

template <class V>
CExpression* CValueExpression<V>::FoldConstant() {
    if (!IsConstant()) return this;
    // Built before the delete, since type, position and Evaluate all need the living node.
    CExpression* constant = new CConstantExpression<KindOfValue<V>()>(type, position, Evaluate());
    delete this;
    return constant;
}

// The member bodies are visible only in this source, so a further value type needs its
// instantiation here as well as a case in KindOfValue.
template class CValueExpression<int8_t>;
template class CValueExpression<int32_t>;
template class CValueExpression<float>;
template class CValueExpression<double>;

// The text is built and dropped; evaluating still matters for the side effects of the operands.
void CStringExpression::Execute() {
    CString value;
    Evaluate(value);
}

// A string as an int is its truth, not its parsed digits: "25" gives 1 and "" gives 0.
int CStringExpression::EvaluateInt() {
    return EvaluateBool() ? 1 : 0;
}

bool CStringExpression::EvaluateBool() {
    CString value;
    Evaluate(value);
    // Only emptiness counts, so "0" is true.
    return value.text[0] != '\0';
}

void CStringExpression::EvaluateInto(ScriptAddr cell) {
    CString value;
    // The text is complete in a local before the cell is written, so the expression may read that
    // same cell.
    Evaluate(value);
    StringCell::Store(cell, value, this);
}

CExpression* CStringExpression::FoldConstant() {
    if (!IsConstant()) return this;
    CString value;
    Evaluate(value);
    // Takes the text from the local, then the old node can go.
    CExpression* constant = new CStringConstant(type, position, value);
    delete this;
    return constant;
}

void CPointerExpression::EvaluateInto(ScriptAddr cell) {
    g_scriptMemory.Store<uint32_t>(cell, Evaluate(), this);
}

template <Kind K>
CExpression* CPointerKindExpression<K>::FoldConstant() {
    if (!IsConstant()) return this;
    // K comes from the node's class while type is carried over unchanged, so a generic pointer
    // node typed int* folds to a generic constant still typed int*.
    CExpression* constant = new CConstantExpression<K>(type, position, Evaluate());
    delete this;
    return constant;
}

template class CPointerKindExpression<Kind::Pointer>;
template class CPointerKindExpression<Kind::CharPointer>;
template class CPointerKindExpression<Kind::IntPointer>;
template class CPointerKindExpression<Kind::FloatPointer>;
template class CPointerKindExpression<Kind::DoublePointer>;
template class CPointerKindExpression<Kind::StringPointer>;
template class CPointerKindExpression<Kind::PointerPointer>;
