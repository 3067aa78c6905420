// CIndirectionOperator: `*`, the value at an address, itself an lvalue naming that storage.
#include "script/compiler/CompileError.h"
#include "script/compiler/Resolvers.h"
#include "script/nodes/KindDispatch.h"
#include "script/nodes/MonomialOperator.h"
#include "script/nodes/OperatorMessages.h"
#include "script/nodes/StoredValue.h"

namespace {

// The address is not tested here; the checked load or store that uses it is. Never
// constant, so the check pass never reads script memory while it folds.
template <Kind R, Kind O>
class CIndirectionBase : public CMonomialOperator<R, O> {
public:
    using CMonomialOperator<R, O>::CMonomialOperator;
    bool IsConstant() override { return false; }
    bool IsLValue() override { return true; }
    uint32_t GetAddress() override { return this->operand->Evaluate(); }
    const char* GetOperatorName() override { return "*"; }
    CExpression* Rebuild() override {
        return CreateIndirectionOperator(this->position, this->operand);
    }
};

template <Kind R, Kind O>
class CIndirectionOperator final : public CIndirectionBase<R, O> {
public:
    using CIndirectionBase<R, O>::CIndirectionBase;
    typename KindTraits<R>::Base::Value Evaluate() override {
        return StoredValue<R>::Load(this->operand->Evaluate(), this);
    }
};

// A copy of the string in the cell at the address.
template <>
class CIndirectionOperator<Kind::String, Kind::StringPointer> final
    : public CIndirectionBase<Kind::String, Kind::StringPointer> {
public:
    using CIndirectionBase::CIndirectionBase;
    void Evaluate(CString& out) override {
        StoredValue<Kind::String>::Load(operand->Evaluate(), out, this);
    }
};

}  // namespace

CExpression* CreateIndirectionOperator(const char* position, CExpression* operand) {
    const TypeCode type = operand->type;
    if (!IsPointerType(type)) {
        ReportCompileError(position, kErrorBadIndirection);
        return nullptr;
    }
    if (type == TYPE_VOID + 1) {
        ReportCompileError(position, kErrorVoidPointer);
        return nullptr;
    }
    // Reading a pointer-to-pointer element gives a pointer of any type: the generic kind.
    return DispatchKind<Kind::CharPointer, Kind::IntPointer, Kind::FloatPointer,
                        Kind::DoublePointer, Kind::StringPointer, Kind::PointerPointer>(
        ElementPointerKindOf(type), [&](auto tag) -> CExpression* {
            constexpr Kind O = decltype(tag)::value;
            return new CIndirectionOperator<KindTraits<O>::kElement, O>(type - 1, position,
                                                                        AsKind<O>(operand));
        });
}
