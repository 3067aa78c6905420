// Variable declarations: kind, storage class, element count, initialisers, cell address.
#include "script/runtime/Variable.h"

#include "script/compiler/FunctionCall.h"
#include "script/runtime/TypeHandler.h"

// Creates variable declarations and owns their initialiser chains, and holds the frame base and
// the layout counter that all variables share. Initialisers are gathered here while parsing; the
// check and the initialisation later walk the chain from its head.
uint32_t g_frameBase = 0;
uint64_t g_staticLayoutCount = 0;

CVariable::CVariable(const CString& name, TypeCode type, const char* position, VariableKind kind,
                     StorageClass storageClass, CExpression* arraySize)
    : CDeclaration(name, position),
      type(type),
      kind(kind),
      storageClass(storageClass),
      elementCount(arraySize != nullptr ? 1 : 0),
      arraySize(arraySize),
      handler(HandlerFor(type)) {}

CVariable::~CVariable() {
    if (initialisers != nullptr && IsLiveScriptObject(initialisers)) delete initialisers;
    initialisers = nullptr;
}

void CVariable::AddInitialiser(CExpression* expression) {
    CArgument::Append(initialisers, m_lastInitialiser, expression);
    // Must match the chain's length: Check compares it with the array size, and Init starts
    // clearing at this index.
    ++initialiserCount;
}
