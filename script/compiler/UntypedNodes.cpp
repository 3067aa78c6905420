// The parser's untyped operator nodes, their New operations and their tree height.
#include "script/compiler/UntypedNodes.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/compiler/FunctionCall.h"
#include "script/compiler/Resolvers.h"
#include "script/nodes/ConstantExpression.h"

// Makes the parser's untyped operator nodes and turns them into typed ones in the check pass. A
// New operation stores the children unexamined, and the node's constructor takes its height from
// theirs, so children must be built before their parent. For one and two operands the family
// number then picks a table row, which gives the operator's text and the Create resolver that
// Rebuild calls. The conditional has no row and does the same work in its own Optimize.
int NodeHeight(CExpression* node) {
    // Must come first: typeid on a dereferenced null pointer throws std::bad_typeid.
    if (node == nullptr) return 0;
    // The raw classes are final, so the exact type tells them; a cross-cast to the height
    // part would walk the class graph at every node the parser makes.
    const std::type_info& type = typeid(*node);
    // The cast goes to the concrete class because the height sits in a second base, which
    // CExpression cannot reach directly.
    if (type == typeid(CUntypedBinaryOperator)) {
        return static_cast<CUntypedBinaryOperator*>(node)->height;
    }
    if (type == typeid(CUntypedUnaryOperator)) {
        return static_cast<CUntypedUnaryOperator*>(node)->height;
    }
    if (type == typeid(CFunctionCall)) return static_cast<CFunctionCall*>(node)->height;
    if (type == typeid(CUntypedTrinomialOperator)) {
        return static_cast<CUntypedTrinomialOperator*>(node)->height;
    }
    // A new node class that keeps a height needs its own branch above. Without one it counts 1
    // here, and every tree over it measures too short.
    return 1;
}

// For a + b * c the names count 1 each, the product 1 + max(1, 1, 0) = 2 and the sum 1 + max(1, 2,
// 0) = 3.
int HeightAbove(CExpression* a, CExpression* b, CExpression* c) {
    return 1 + std::max({NodeHeight(a), NodeHeight(b), NodeHeight(c)});
}

namespace {

using BinaryResolver = CExpression* (*)(const char*, CExpression*, CExpression*);

// Rows are found by position alone, so a row's text and resolver must both belong to the
// enumerator with that number.
struct BinaryEntry {
    const char* name;
    BinaryResolver resolver;
};

// Indexed by BinaryFamily.
const BinaryEntry kBinaryFamilies[] = {
    {"*", CreateMultiplyOperator},
    {"/", CreateDivideOperator},
    {"%", CreateModuloOperator},
    {"+", CreateAddOperator},
    {"-", CreateSubtractOperator},
    {"<<", CreateShiftLeftOperator},
    {">>", CreateShiftRightOperator},
    {"<=", CreateLessEqualOperator},
    {">=", CreateGreaterEqualOperator},
    {"<", CreateLessOperator},
    {">", CreateGreaterOperator},
    {"==", CreateEqualOperator},
    {"!=", CreateNotEqualOperator},
    {"&", CreateAndOperator},
    {"|", CreateOrOperator},
    {"^", CreateXorOperator},
    {"&&", CreateLogicalAndOperator},
    {"||", CreateLogicalOrOperator},
    {"[]", CreateSubscriptOperator},
    {",", CreateCommaOperator},
    {"=", CreateAssignOperator},
    {"*=", CreateMultiplyAssignOperator},
    {"/=", CreateDivideAssignOperator},
    {"%=", CreateModuloAssignOperator},
    {"+=", CreateAddAssignOperator},
    {"-=", CreateSubtractAssignOperator},
    {"<<=", CreateShiftLeftAssignOperator},
    {">>=", CreateShiftRightAssignOperator},
    {"&=", CreateAndAssignOperator},
    {"^=", CreateXorAssignOperator},
    {"|=", CreateOrAssignOperator},
};
// OrAssign is 30, so 31 rows are required. This catches a missing or extra row but not two swapped
// ones, and it holds only while OrAssign stays the last enumerator.
static_assert(sizeof kBinaryFamilies / sizeof kBinaryFamilies[0] ==
              static_cast<size_t>(BinaryFamily::OrAssign) + 1);

using UnaryResolver = CExpression* (*)(const char*, CExpression*);

struct UnaryEntry {
    const char* name;
    UnaryResolver resolver;  // null for the cast, whose resolver also takes the type
};

// Indexed by UnaryFamily.
const UnaryEntry kUnaryFamilies[] = {
    {"++X", CreatePreIncrementOperator},  {"--X", CreatePreDecrementOperator},
    {"X++", CreatePostIncrementOperator}, {"X--", CreatePostDecrementOperator},
    {"&", CreateAddressOperator},         {"*", CreateIndirectionOperator},
    {"+", CreateUnaryPlusOperator},       {"-", CreateNegateOperator},
    {"~", CreateComplementOperator},      {"!", CreateNotOperator},
    {"sizeof", CreateSizeofOperator},     {"cast", nullptr},
};
static_assert(sizeof kUnaryFamilies / sizeof kUnaryFamilies[0] ==
              static_cast<size_t>(UnaryFamily::Cast) + 1);

// Takes the field by reference and nulls it whether or not the child was deleted, so the same
// field cannot delete a node twice.
void DeleteIfLive(CExpression*& child) {
    if (child != nullptr && IsLiveScriptObject(child)) delete child;
    child = nullptr;
}

}  // namespace

CUntypedBinaryOperator::CUntypedBinaryOperator(BinaryFamily family, const char* position,
                                               CExpression* left, CExpression* right)
    : CBinomialOperator(TYPE_VOID, position, left, right), family(family) {
    // Taken once; replacing a child later does not update it.
    height = HeightAbove(left, right);
}

const char* CUntypedBinaryOperator::GetOperatorName() {
    return kBinaryFamilies[static_cast<int>(family)].name;
}

// The resolver chooses by the operands' types, so both children must be checked by now:
// CreateAddOperator, for one, reads left->type at once, and a raw operator child would still show
// TYPE_VOID.
CExpression* CUntypedBinaryOperator::Rebuild() {
    return kBinaryFamilies[static_cast<int>(family)].resolver(position, left, right);
}

CUntypedUnaryOperator::CUntypedUnaryOperator(UnaryFamily family, TypeCode type,
                                             const char* position, CExpression* operand)
    : CMonomialOperator(type, position, operand), family(family) {
    height = HeightAbove(operand);
}

const char* CUntypedUnaryOperator::GetOperatorName() {
    return kUnaryFamilies[static_cast<int>(family)].name;
}

CExpression* CUntypedUnaryOperator::Rebuild() {
    // Must stay ahead of the table call, since the cast's row holds a null resolver.
    if (family == UnaryFamily::Cast) return CreateCastOperator(position, operand, type);
    return kUnaryFamilies[static_cast<int>(family)].resolver(position, operand);
}

CUntypedTrinomialOperator::CUntypedTrinomialOperator(const char* position, CExpression* condition,
                                                     CExpression* then, CExpression* otherwise)
    : CUntypedExpression(TYPE_VOID, position),
      condition(condition),
      then(then),
      otherwise(otherwise) {
    height = HeightAbove(condition, then, otherwise);
}

// Frees what the node still owns. After a successful Optimize the three fields are null and
// nothing is deleted here.
CUntypedTrinomialOperator::~CUntypedTrinomialOperator() {
    DeleteIfLive(condition);
    DeleteIfLive(then);
    DeleteIfLive(otherwise);
}

bool CUntypedTrinomialOperator::IsConstant() {
    return condition->IsConstant() && then->IsConstant() && otherwise->IsConstant();
}

// Consumes the node: each path deletes it, so the caller must replace its pointer with the result,
// even when that is null.
CExpression* CUntypedTrinomialOperator::Optimize() {
    // A child's Optimize may delete the child and return another node, so the result goes straight
    // back into the field, where the destructor will look for it.
    condition = condition->Optimize();
    then = then->Optimize();
    otherwise = otherwise->Optimize();
    if (condition == nullptr || then == nullptr || otherwise == nullptr) {
        delete this;
        return nullptr;
    }
    CExpression* typed = CreateTrinomialOperator(position, condition, then, otherwise);
    // After a failed resolve the children still belong to this node, and deleting it frees them.
    if (typed == nullptr) {
        delete this;
        return nullptr;
    }
    // The typed node holds the children now. Without this line the destructor would delete them
    // under it.
    condition = then = otherwise = nullptr;
    delete this;
    return typed->FoldConstant();
}

void CUntypedTrinomialOperator::DumpSelf(int indent) {
    std::printf("CTrinomialOperator(  )\n");
    Dump(condition, indent + 1);
    Dump(then, indent + 1);
    Dump(otherwise, indent + 1);
}

// The name is pasted into both the function and the enumerator: Add defines NewAddOperator, which
// makes a BinaryFamily::Add node. It must therefore match the enumerator and the header's
// declaration exactly.
#define KESTU_NEW_BINARY(Family)                                                        \
    CExpression* New##Family##Operator(const char* position, CExpression* left,         \
                                       CExpression* right) {                            \
        return new CUntypedBinaryOperator(BinaryFamily::Family, position, left, right); \
    }
KESTU_NEW_BINARY(Multiply)
KESTU_NEW_BINARY(Divide)
KESTU_NEW_BINARY(Modulo)
KESTU_NEW_BINARY(Add)
KESTU_NEW_BINARY(Subtract)
KESTU_NEW_BINARY(ShiftLeft)
KESTU_NEW_BINARY(ShiftRight)
KESTU_NEW_BINARY(LessEqual)
KESTU_NEW_BINARY(GreaterEqual)
KESTU_NEW_BINARY(Less)
KESTU_NEW_BINARY(Greater)
KESTU_NEW_BINARY(Equal)
KESTU_NEW_BINARY(NotEqual)
KESTU_NEW_BINARY(And)
KESTU_NEW_BINARY(Or)
KESTU_NEW_BINARY(Xor)
KESTU_NEW_BINARY(LogicalAnd)
KESTU_NEW_BINARY(LogicalOr)
KESTU_NEW_BINARY(Subscript)
KESTU_NEW_BINARY(Comma)
KESTU_NEW_BINARY(Assign)
KESTU_NEW_BINARY(MultiplyAssign)
KESTU_NEW_BINARY(DivideAssign)
KESTU_NEW_BINARY(ModuloAssign)
KESTU_NEW_BINARY(AddAssign)
KESTU_NEW_BINARY(SubtractAssign)
KESTU_NEW_BINARY(ShiftLeftAssign)
KESTU_NEW_BINARY(ShiftRightAssign)
KESTU_NEW_BINARY(AndAssign)
KESTU_NEW_BINARY(XorAssign)
KESTU_NEW_BINARY(OrAssign)
#undef KESTU_NEW_BINARY

#define KESTU_NEW_UNARY(Family)                                                              \
    CExpression* New##Family##Operator(const char* position, CExpression* operand) {         \
        return new CUntypedUnaryOperator(UnaryFamily::Family, TYPE_VOID, position, operand); \
    }
KESTU_NEW_UNARY(PreIncrement)
KESTU_NEW_UNARY(PreDecrement)
KESTU_NEW_UNARY(PostIncrement)
KESTU_NEW_UNARY(PostDecrement)
KESTU_NEW_UNARY(Address)
KESTU_NEW_UNARY(Indirection)
KESTU_NEW_UNARY(UnaryPlus)
KESTU_NEW_UNARY(Negate)
KESTU_NEW_UNARY(Complement)
KESTU_NEW_UNARY(Not)
KESTU_NEW_UNARY(Sizeof)
#undef KESTU_NEW_UNARY

CExpression* NewCastOperator(const char* position, CExpression* operand, TypeCode type) {
    // This raw node has its target type from the start, so a type other than void does not show
    // that a node has been checked.
    return new CUntypedUnaryOperator(UnaryFamily::Cast, type, position, operand);
}

CExpression* NewTrinomialOperator(const char* position, CExpression* condition, CExpression* then,
                                  CExpression* otherwise) {
    return new CUntypedTrinomialOperator(position, condition, then, otherwise);
}

// Pointers are sorted out first because the switch lists only the plain types. A string counts its
// 8-byte cell, whatever its text length. The product is taken unsigned, where overflow is defined:
// three doubles give 24, while 268435456 doubles wrap to -2147483648.
CExpression* CreateSizeofType(const char* position, TypeCode type, int count) {
    uint32_t size;
    if (IsPointerType(type)) {
        size = 4;
    } else {
        switch (type) {
            case TYPE_CHAR:
                size = 1;
                break;
            case TYPE_INT:
                size = 4;
                break;
            case TYPE_FLOAT:
                size = 4;
                break;
            case TYPE_DOUBLE:
                size = 8;
                break;
            case TYPE_STRING:
                size = 8;
                break;
            default:
                ReportCompileError(position, kErrorSizeofVoid);
                return nullptr;
        }
    }
    // An int result wraps like every int product of the language.
    int32_t value = static_cast<int32_t>(static_cast<uint32_t>(count) * size);
    return new CIntConstant(TYPE_INT, position, value);
}
