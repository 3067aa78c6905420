// The variable check (array size, initialisers into assignments), initialisation and scopes.
#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/compiler/FunctionCall.h"
#include "script/compiler/Resolvers.h"
#include "script/compiler/VariableReference.h"
#include "script/nodes/CastOperator.h"
#include "script/nodes/ConstantExpression.h"
#include "script/runtime/Scope.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/TypeHandler.h"
#include "script/runtime/Variable.h"

namespace {

// An array's cell must stay addressable by 32-bit offsets and sizes.
constexpr uint64_t kMaxArrayBytes = 0x7FFFFFFF;

}  // namespace

// Multiplied in 64 bits, so a large array cannot wrap. Ten elements of 4 bytes give 40; a scalar,
// whose count is 0, gives 4.
uint64_t CVariable::CellSize() const {
    if (storageClass == SC_CONST) return 0;
    return uint64_t(CTypeHandler::Elements(elementCount)) * handler->ElementSize();
}

// Settles the array size first, because the limit on initialisers and the choice between a plain
// and a subscripted target both depend on elementCount. Each failure reports one message, drops
// the whole chain and stops.
bool CVariable::Check() {
    g_currentSource = source;
    if (arraySize != nullptr) {
        CExpression* size = arraySize->Optimize();
        arraySize = size;
        const char* error = nullptr;
        if (size == nullptr) {
            error = kErrorBadArraySize;
        } else if (!size->IsConstant()) {
            error = kErrorArraySizeNotConstant;
        } else if (size->type != TYPE_CHAR && size->type != TYPE_INT) {
            error = kErrorArraySizeNotInteger;
        }
        if (error == nullptr) {
            arraySize = nullptr;
            const int value = size->EvaluateConstant();
            // Ruling out values below 1 first keeps a negative size from becoming a huge unsigned
            // number in the cast. With 4-byte elements, 536870911 of them take 2147483644 bytes
            // and pass, while one more reaches 2147483648 and is refused.
            if (value < 1) {
                error = kErrorArraySizeNotPositive;
            } else if (uint64_t(value) * handler->ElementSize() > kMaxArrayBytes) {
                error = kErrorBadArraySize;  // its byte size would overflow the storage
            } else {
                elementCount = value;
            }
        }
        if (error != nullptr) {
            ReportCompileError(position, error, name.text);
            DropInitialisers();
            return false;
        }
    }
    // A scalar has count 0 and skips this test. Fewer initialisers than elements are accepted,
    // since Init clears the rest.
    if (elementCount != 0 && initialiserCount > elementCount) {
        ReportCompileError(position, kErrorTooManyInitialisers, name.text);
        DropInitialisers();
        return false;
    }
    int element = 0;
    for (CArgument* item = initialisers; item != nullptr; item = item->next, ++element) {
        CExpression* parsed = item->expression;
        // The slot is emptied before the check and refilled only on success, so dropping the chain
        // after a failure cannot touch an expression that folding or conversion has already
        // replaced.
        item->expression = nullptr;
        const char* error = CheckInitialiser(parsed, element, item->expression);
        if (error != nullptr) {
            ReportCompileError(position, error, name.text);
            DropInitialisers();
            return false;
        }
    }
    return true;
}

// A const keeps its folded value, which references read. For other variables the initialiser
// becomes an assignment that Init executes: in an array, the second value 6 turns into "element 1
// = 6".
const char* CVariable::CheckInitialiser(CExpression* parsed, int element, CExpression*& checked) {
    const bool isConst = storageClass == SC_CONST;
    if (parsed == nullptr) return kErrorBadInitialiser;
    // At file scope the expression must be constant as parsed, before any folding; a const in a
    // block only has to be constant after Optimize and conversion.
    if (isConst && (kind == VK_FILE_STATIC || kind == VK_GLOBAL) && !parsed->IsConstant()) {
        return kErrorConstNotConstant;
    }
    CExpression* value = parsed->Optimize();
    if (value == nullptr) return kErrorBadInitialiser;
    if (isConst) {
        if (value->type != type) value = CreateConversion(position, value, type);
        if (value == nullptr) return kErrorBadInitialiser;
        if (!value->IsConstant()) return kErrorConstNotConstant;
        checked = value;
        return nullptr;
    }
    // Only an auto may be initialised with a value computed at run time.
    if (kind != VK_AUTO && !value->IsConstant()) return kErrorInitialiserNotConstant;
    CExpression* target = CreateVariableReference(position, name, this);
    // An array of one element has count 1 and still gets its subscript; only a scalar is assigned
    // directly.
    if (target != nullptr && elementCount > 0) {
        auto* index = new CIntConstant(TYPE_INT, position, element);
        CExpression* subscript = CreateSubscriptOperator(position, target, index);
        // A failed subscript leaves both operands with the caller, so they are deleted here. The
        // null it returned then goes through the same test as a failed reference.
        if (subscript == nullptr) {
            delete index;
            delete target;
        }
        target = subscript;
    }
    if (target == nullptr) return kErrorBadInitialiser;
    CExpression* assignment = CreateAssignOperator(position, target, value);
    if (assignment == nullptr) {
        delete target;
        return kErrorBadInitialiser;
    }
    checked = assignment;
    return nullptr;
}

void CVariable::DropInitialisers() {
    // A variable that failed its check starts zero or empty: its unconverted initialisers
    // must never run.
    if (initialisers != nullptr && IsLiveScriptObject(initialisers)) delete initialisers;
    initialisers = nullptr;
    // With the count back at 0, a forced Init clears from element 0.
    initialiserCount = 0;
}

void CVariable::Init(bool force) {
    if (storageClass == SC_CONST) return;
    if (!force && initialisers == nullptr) return;
    for (CArgument* item = initialisers; item != nullptr; item = item->next) {
        if (item->expression != nullptr) item->expression->Execute();
    }
    const ScriptAddr block = CellAddress();
    // Five elements with two initialisers clear 2, 3 and 4. A scalar counts as one element, so it
    // is cleared only when it has no initialiser.
    for (int i = initialiserCount; i < CTypeHandler::Elements(elementCount); ++i) {
        handler->Zero(block, i);
    }
}

CExpression* CVariable::MakeConstant() {
    return handler->MakeConstant(initialisers != nullptr ? initialisers->expression : nullptr);
}

// A scope is a stretch of a longer list: firstLink is the address of the link to its first
// declaration, and the walk stops at last because later declarations may follow. The first failure
// leaves the rest of the scope unchecked.
bool CScope::Check() {
    if (last == nullptr) return true;
    for (CDeclaration* d = *firstLink; d != nullptr; d = d->next) {
        if (!static_cast<CVariable*>(d)->Check()) return false;
        if (d == last) break;
    }
    return true;
}

// Runs in declaration order, so an initialiser can use the variables declared before it.
void CScope::Init() {
    if (last == nullptr) return;
    for (CDeclaration* d = *firstLink; d != nullptr; d = d->next) {
        static_cast<CVariable*>(d)->Init(false);
        if (d == last) break;
    }
}
