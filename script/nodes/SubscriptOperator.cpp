// The family []: twelve classes by element and index kind; an lvalue whose address is
// base + index * element size.
#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/compiler/Resolvers.h"
#include "script/nodes/BinomialOperator.h"
#include "script/nodes/DirectEvaluation.h"
#include "script/nodes/KindDispatch.h"
#include "script/nodes/OperatorSupport.h"
#include "script/nodes/StoredValue.h"
#include "script/runtime/FlatShape.h"

namespace {

// The pointer kind whose elements a subscript of result kind E reads.
template <Kind E>
constexpr Kind kBaseKind = E == Kind::Char     ? Kind::CharPointer
                           : E == Kind::Int    ? Kind::IntPointer
                           : E == Kind::Float  ? Kind::FloatPointer
                           : E == Kind::Double ? Kind::DoublePointer
                           : E == Kind::String ? Kind::StringPointer
                                               : Kind::PointerPointer;

// Element E through a base of its pointer kind with an index of kind I. The index is
// evaluated first, except for a char element with an int index. The memory layer checks
// the access; the subscript tests nothing itself.
template <Kind E, Kind I>
class CSubscriptOperator final : public CBinomialOperator<E, kBaseKind<E>, I> {
public:
    using Node = CBinomialOperator<E, kBaseKind<E>, I>;
    using Node::Node;
    static constexpr uint32_t kScale = KindTraits<kBaseKind<E>>::kElementSize;
    static constexpr bool kBaseFirst = E == Kind::Char && I == Kind::Int;

    bool IsLValue() override { return true; }
    uint32_t GetAddress() override {
        // A char index is sign-extended.
        return ApplyToOperands < kBaseKind<E>, I,
               kBaseFirst ? Order::LeftFirst
                          : Order::RightFirst >
                                (this->left, this->right, [](uint32_t base, int32_t index) {
                                    return base + uint32_t(index) * kScale;
                                });
    }
    typename Node::Base::Value Evaluate() override {
        return StoredValue<E>::Load(CSubscriptOperator::GetAddress(), this);
    }
    KESTU_DIRECT_EVALUATION(CSubscriptOperator)
    bool DescribeFlat(CFlatShape& shape) override {
        shape.family = FlatFamily::Subscript;
        shape.name = "[]";
        shape.result = E;
        shape.left = kBaseKind<E>;
        shape.right = I;
        shape.rightFirst = !kBaseFirst;
        shape.a = this->left;
        shape.b = this->right;
        shape.scale = kScale;
        return true;
    }
    const char* GetOperatorName() override { return "[]"; }
    CExpression* Rebuild() override {
        return CreateSubscriptOperator(this->position, this->left, this->right);
    }
};

// A string element read is a copy built in the caller's object.
template <Kind I>
class CSubscriptOperator<Kind::String, I> final
    : public CBinomialOperator<Kind::String, Kind::StringPointer, I> {
public:
    using Node = CBinomialOperator<Kind::String, Kind::StringPointer, I>;
    using Node::Node;

    bool IsLValue() override { return true; }
    uint32_t GetAddress() override {
        const int32_t index = ReadOperand<I>(this->right);
        const uint32_t base = ReadOperand<Kind::StringPointer>(this->left);
        return base + uint32_t(index) * StringCell::kCellSize;
    }
    void Evaluate(CString& out) override {
        StoredValue<Kind::String>::Load(CSubscriptOperator::GetAddress(), out, this);
    }
    const char* GetOperatorName() override { return "[]"; }
    CExpression* Rebuild() override {
        return CreateSubscriptOperator(this->position, this->left, this->right);
    }
};

template <Kind E>
CExpression* Make(TypeCode type, const char* position, CExpression* base, CExpression* index) {
    auto* b = AsKind<kBaseKind<E>>(base);
    if (index->type == TYPE_CHAR) {
        return new CSubscriptOperator<E, Kind::Char>(type, position, b, AsKind<Kind::Char>(index));
    }
    return new CSubscriptOperator<E, Kind::Int>(type, position, b, AsKind<Kind::Int>(index));
}

}  // namespace

CExpression* CreateSubscriptOperator(const char* position, CExpression* base, CExpression* index) {
    // The base is judged before the index: a bad base is reported alone.
    const TypeCode type = base->type;
    const char* error = nullptr;
    if (PointerLevelOf(type) == 0) {
        error = kErrorNotSubscriptable;
    } else if (type == TYPE_VOID + 1) {
        error = kErrorVoidSubscript;
    } else if (index->type != TYPE_CHAR && index->type != TYPE_INT) {
        error = kErrorBadIndex;
    }
    if (error != nullptr) {
        ReportCompileError(position, error);
        return nullptr;
    }
    const TypeCode element = type - 1;
    if (PointerLevelOf(type) >= 2) return Make<Kind::Pointer>(element, position, base, index);
    switch (element) {
        case TYPE_CHAR:
            return Make<Kind::Char>(element, position, base, index);
        case TYPE_INT:
            return Make<Kind::Int>(element, position, base, index);
        case TYPE_FLOAT:
            return Make<Kind::Float>(element, position, base, index);
        case TYPE_DOUBLE:
            return Make<Kind::Double>(element, position, base, index);
        case TYPE_STRING:
            return Make<Kind::String>(element, position, base, index);
        default:
            // A pointer to another base type (not made by the declaration parser): one level
            // is no element this language has.
            ReportCompileError(position, kErrorVoidSubscript);
            return nullptr;
    }
}
