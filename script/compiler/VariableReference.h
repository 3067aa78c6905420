// References to variables: the parse-time lookup, the check-time typing and the twelve
// typed classes that read or locate a variable's cell.
#pragma once

#include "platform/CString.h"
#include "script/ScriptTexts.h"
#include "script/nodes/DirectEvaluation.h"
#include "script/nodes/Expression.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"
#include "script/runtime/Variable.h"

// The value of a variable's cell in the typed base's representation. The cells are the
// engine's own (laid out with the variable), so they are read unchecked.
template <class Base>
class CCellReader : public Base {
public:
    using Base::Base;
    typename Base::Value Evaluate() override {
        return g_scriptMemory.LoadUnchecked<typename Base::Value>(Cell());
    }
    KESTU_DIRECT_EVALUATION(CCellReader)

protected:
    virtual ScriptAddr Cell() = 0;
};

template <>
class CCellReader<CStringExpression> : public CStringExpression {
public:
    using CStringExpression::CStringExpression;
    // A copy of the stored string, built in the caller's object.
    void Evaluate(CString& out) override { StringCell::Load(Cell(), out, this); }

protected:
    virtual ScriptAddr Cell() = 0;
};

// A scalar variable: char, int, float, double, string, and every pointer type as the
// generic pointer kind. The parser's untyped reference is the int class with type 0 and a
// variable that may still be null.
template <Kind K>
class CVariableReference final : public CCellReader<typename KindTraits<K>::Base> {
public:
    CVariable* variable;  // not owned; null while an untyped reference has not found it
    CString name;         // as written

    CVariableReference(TypeCode type, const char* position, const CString& name,
                       CVariable* variable)
        : CCellReader<typename KindTraits<K>::Base>(type, position),
          variable(variable),
          name(name) {
        // A typed reference to a number or a pointer: parents read and write its cell
        // directly. The parser's untyped reference (type 0) is never evaluated.
        if (K != Kind::String && type != TYPE_VOID && variable != nullptr) {
            this->leaf = CExpression::Leaf::Cell;
            this->cellVariable = variable;
        }
    }

    bool IsConstant() override;
    // Only a known const is no lvalue: an unresolved name still counts as one.
    bool IsLValue() override;
    // A new typed reference made by CreateVariableReference; this node is deleted.
    CExpression* Optimize() override;
    uint32_t GetAddress() override { return ToOffset(Cell()); }
    void DumpSelf(int indent) override;

protected:
    ScriptAddr Cell() override { return variable->CellAddress(); }
};

// An array variable, which stands for the address of its first element: char*, int*,
// float*, double*, string* and, for arrays of pointers, the pointer-to-pointer kind.
template <Kind K>
class CArrayReference final : public KindTraits<K>::Base {
public:
    CVariable* variable;  // not owned
    CString name;

    CArrayReference(TypeCode type, const char* position, const CString& name, CVariable* variable)
        : KindTraits<K>::Base(type, position), variable(variable), name(name) {
        this->leaf = CExpression::Leaf::Address;  // parents take the address directly
        this->cellVariable = variable;
    }

    // The declared element count (1 until the declaration's check has set it).
    int GetArraySize() override { return variable->elementCount; }
    CExpression* Optimize() override { return this; }
    uint32_t Evaluate() override { return ToOffset(variable->CellAddress()); }
    void DumpSelf(int indent) override;
};

// The untyped reference the parser makes, bound to the first declaration that the name
// means at this point of the text: the enclosing blocks (static locals before autos, then
// the parameters), the current source's file statics, then a global of the current source.
// A name found nowhere stays unbound until the check pass.
CExpression* NewVariableReference(const char* position, const CString& name);

// The typed reference: an unbound name is looked up among all globals (Error1002 when none
// has it); a const variable gives the constant of its value; an array gives the array
// reference of its raised type; a scalar the reference of its kind.
CExpression* CreateVariableReference(const char* position, const CString& name,
                                     CVariable* variable);

// kErrorUndefined (Error1002) is also the call resolver's.
