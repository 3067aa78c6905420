// Variable declarations: kind, storage class, element count, initialisers, cell address.
#pragma once

#include <cstdint>

#include "script/nodes/Expression.h"
#include "script/runtime/Declaration.h"

class CArgument;
class CExpression;
class CTypeHandler;

enum VariableKind : int32_t {
    VK_AUTO = 0,          // parameter or auto local: a cell of the call frame
    VK_STATIC_LOCAL = 1,  // static local of a block: one cell per source
    VK_FILE_STATIC = 2,   // static at file scope: one cell per source
    VK_GLOBAL = 3,        // global: one cell in the module
};

enum StorageClass : int32_t {
    SC_NONE = 0,
    SC_LOCALSAVE = 1,   // saved with the numbered save files
    SC_GLOBALSAVE = 2,  // saved with the global save file
    SC_CONST = 3,       // no storage; references fold to the value
};

// The script address at which the running call's frame begins; an auto variable's cell
// lies at this base plus its offset. The runtime sets it around every call.
extern uint32_t g_frameBase;

// Counts the layouts of the static and global cells (made again only when the arena was
// started afresh): whatever keeps such a cell's address keeps it for one layout.
extern uint64_t g_staticLayoutCount;

class CVariable : public CDeclaration {
public:
    int32_t storageIndex = 0;  // place in its storage list (the frame's locals for autos)
    TypeCode type;
    VariableKind kind;
    StorageClass storageClass;
    int32_t elementCount;    // 0 for a scalar; 1 for an array until its check
    CExpression* arraySize;  // owned; null for a scalar
    int32_t initialiserCount = 0;
    CArgument* initialisers = nullptr;  // owned chain, in source order
    const CTypeHandler* handler;        // the shared codec of the type, not owned
    // Laid out by the runtime: the cell's script address for the static kinds, the
    // offset from the frame base for autos.
    uint32_t cell = 0;

    CVariable(const CString& name, TypeCode type, const char* position, VariableKind kind,
              StorageClass storageClass, CExpression* arraySize);
    ~CVariable() override;

    // Appends an initialiser expression and counts it.
    void AddInitialiser(CExpression* expression);
    // The declaration check: the array size, then the initialisers in order. False after
    // its own message (Error1020 to Error1027). A file-scope const scalar is checked at
    // once when it is parsed and is not declared when this fails.
    bool Check();
    // A new constant node of a const variable's value, made from its folded initialiser.
    CExpression* MakeConstant();
    // Runs the initialisers in order and clears the elements behind them; without `force`
    // a variable without initialisers is left as it is (auto locals at block entry).
    void Init(bool force);
    // Bytes of the variable's cell: its elements times the element size; 0 for a const.
    uint64_t CellSize() const;

    // The script address of the variable's cell in the storage in force.
    ScriptAddr CellAddress() const {
        return ScriptAddr{kind == VK_AUTO ? g_frameBase + cell : cell};
    }

private:
    CArgument* m_lastInitialiser = nullptr;

    // One initialiser: its checked form in `checked`, or the message of its failure.
    const char* CheckInitialiser(CExpression* parsed, int element, CExpression*& checked);
    void DropInitialisers();
};
