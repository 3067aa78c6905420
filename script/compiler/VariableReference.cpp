// References to variables: the parse-time lookup, the check-time typing and the twelve
// typed classes that read or locate a variable's cell.
#include "script/compiler/VariableReference.h"

#include <cstdio>

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptSource.h"

// Binds names to variables in two steps. While parsing, NewVariableReference searches the scopes
// known so far and makes an untyped node, bound or not. In the check pass that node's Optimize
// calls CreateVariableReference, which looks up a name still unbound and returns a constant, an
// array reference or a scalar reference according to the declaration. Both steps read the
// compiler's current block, source or script from globals, which must be set for the text in hand;
// a null one skips its lookup.
template <Kind K>
bool CVariableReference<K>::IsConstant() {
    return variable != nullptr && variable->storageClass == SC_CONST;
}

template <Kind K>
bool CVariableReference<K>::IsLValue() {
    return variable == nullptr || variable->storageClass != SC_CONST;
}

// The name is passed by reference out of this node, so the delete must follow the call. When the
// name is undefined the node is gone too and the caller gets null, with the error already
// reported.
template <Kind K>
CExpression* CVariableReference<K>::Optimize() {
    CExpression* typed = CreateVariableReference(this->position, name, variable);
    delete this;
    return typed;
}

template <Kind K>
void CVariableReference<K>::DumpSelf(int) {
    std::printf("CVariableReference( %s )\n", name.text);
}

template <Kind K>
void CArrayReference<K>::DumpSelf(int) {
    std::printf("CArrayReference( %s )\n", name.text);
}

// The member bodies above exist only in this file, so each class used elsewhere must be
// instantiated here. A new kind needs its line.
template class CVariableReference<Kind::Char>;
template class CVariableReference<Kind::Int>;
template class CVariableReference<Kind::Float>;
template class CVariableReference<Kind::Double>;
template class CVariableReference<Kind::String>;
template class CVariableReference<Kind::Pointer>;
template class CArrayReference<Kind::CharPointer>;
template class CArrayReference<Kind::IntPointer>;
template class CArrayReference<Kind::FloatPointer>;
template class CArrayReference<Kind::DoublePointer>;
template class CArrayReference<Kind::StringPointer>;
template class CArrayReference<Kind::PointerPointer>;

// Goes from the innermost scope outwards and stops at the first hit, so a local hides a file
// static, and a file static hides a global of the same name.
CExpression* NewVariableReference(const char* position, const CString& name) {
    CVariable* variable = nullptr;
    if (g_currentBlock != nullptr) variable = CBlockStatement::FindVariable(g_currentBlock, name);
    if (variable == nullptr && g_currentSource != nullptr) {
        variable = g_currentSource->FindFileStatic(name);
    }
    if (variable == nullptr && g_compilingScript != nullptr) {
        // A global of another source may be declared further on in tree order; the check
        // pass binds it, so here only the current source's globals count.
        CVariable* global = g_compilingScript->FindVariable(name);
        if (global != nullptr && global->source == g_currentSource) variable = global;
    }
    return new CVariableReference<Kind::Int>(TYPE_VOID, position, name, variable);
}

namespace {

// The class template is itself a parameter, so one function builds both scalar and array
// references.
template <template <Kind> class Reference, Kind K>
CExpression* Make(TypeCode type, const char* position, const CString& name, CVariable* variable) {
    return new Reference<K>(type, position, name, variable);
}

}  // namespace

CExpression* CreateVariableReference(const char* position, const CString& name,
                                     CVariable* variable) {
    // Only an unbound name is looked up. A binding made by the parser is kept, or a global could
    // replace a local of the same name.
    if (variable == nullptr && g_compilingScript != nullptr) {
        variable = g_compilingScript->FindVariable(name);
    }
    if (variable == nullptr) {
        ReportCompileError(position, kErrorUndefined, name.text);
        return nullptr;
    }
    // Tested before the array and scalar cases, so no reference made below stands for a const.
    if (variable->storageClass == SC_CONST) return variable->MakeConstant();

    const TypeCode type = variable->type;
    // A positive count marks an array, so an array of one element is still an address and not a
    // scalar.
    if (variable->elementCount > 0) {
        // One step up in the type code is the pointer to that type: an array of TYPE_INT becomes
        // TYPE_INT + 1, held by the IntPointer class.
        const TypeCode raised = type + 1;
        // Arrays of pointers share one class whatever they point to; the exact type survives in
        // raised.
        if (IsPointerType(type)) {
            return Make<CArrayReference, Kind::PointerPointer>(raised, position, name, variable);
        }
        switch (type) {
            case TYPE_CHAR:
                return Make<CArrayReference, Kind::CharPointer>(raised, position, name, variable);
            case TYPE_INT:
                return Make<CArrayReference, Kind::IntPointer>(raised, position, name, variable);
            case TYPE_FLOAT:
                return Make<CArrayReference, Kind::FloatPointer>(raised, position, name, variable);
            case TYPE_DOUBLE:
                return Make<CArrayReference, Kind::DoublePointer>(raised, position, name, variable);
            case TYPE_STRING:
                return Make<CArrayReference, Kind::StringPointer>(raised, position, name, variable);
            default:
                // No void arrays pass the declaration parser; an element-less pointer kind
                // keeps such a reference harmless.
                return Make<CArrayReference, Kind::PointerPointer>(raised, position, name,
                                                                   variable);
        }
    }
    if (IsPointerType(type)) {
        return Make<CVariableReference, Kind::Pointer>(type, position, name, variable);
    }
    switch (type) {
        case TYPE_CHAR:
            return Make<CVariableReference, Kind::Char>(type, position, name, variable);
        case TYPE_FLOAT:
            return Make<CVariableReference, Kind::Float>(type, position, name, variable);
        case TYPE_DOUBLE:
            return Make<CVariableReference, Kind::Double>(type, position, name, variable);
        case TYPE_STRING:
            return Make<CVariableReference, Kind::String>(type, position, name, variable);
        // TYPE_INT lands here, together with any code not named above.
        default:
            return Make<CVariableReference, Kind::Int>(type, position, name, variable);
    }
}
