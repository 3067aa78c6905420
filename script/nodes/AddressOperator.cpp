// CAddressOperator: `&`, the address of the storage an lvalue names.
#include "script/compiler/CompileError.h"
#include "script/compiler/Resolvers.h"
#include "script/nodes/KindDispatch.h"
#include "script/nodes/MonomialOperator.h"
#include "script/nodes/OperatorMessages.h"

namespace {

// R is the pointer kind of the operand kind O (the generic pointer for a pointer operand).
template <Kind R, Kind O>
class CAddressOperator final : public CMonomialOperator<R, O> {
public:
    using CMonomialOperator<R, O>::CMonomialOperator;
    // Asked at every evaluation, so `&x++` steps x each time.
    uint32_t Evaluate() override { return this->operand->GetAddress(); }
    const char* GetOperatorName() override { return "&"; }
    CExpression* Rebuild() override { return CreateAddressOperator(this->position, this->operand); }
};

template <Kind O>
constexpr Kind kAddressKind = O == Kind::Char     ? Kind::CharPointer
                              : O == Kind::Int    ? Kind::IntPointer
                              : O == Kind::Float  ? Kind::FloatPointer
                              : O == Kind::Double ? Kind::DoublePointer
                              : O == Kind::String ? Kind::StringPointer
                                                  : Kind::Pointer;

}  // namespace

CExpression* CreateAddressOperator(const char* position, CExpression* operand) {
    // The lvalue test comes first: a void operand that is no lvalue gets Error2009.
    if (!operand->IsLValue()) {
        ReportCompileError(position, kErrorNoLValue, "&");
        return nullptr;
    }
    const TypeCode type = operand->type;
    const Kind kind = IsPointerType(type) ? Kind::Pointer : ScalarKindOf(type);
    CExpression* node =
        DispatchKind<Kind::Char, Kind::Int, Kind::Float, Kind::Double, Kind::String, Kind::Pointer>(
            kind, [&](auto tag) -> CExpression* {
                constexpr Kind O = decltype(tag)::value;
                return new CAddressOperator<kAddressKind<O>, O>(type + 1, position,
                                                                AsKind<O>(operand));
            });
    if (node == nullptr) ReportCompileError(position, kErrorVoidOperand, "&");
    return node;
}
