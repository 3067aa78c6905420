// The per-type cell codecs of script variables: element size, clearing, constants, load and save.
#pragma once

#include <cstdint>

#include "platform/ScriptAddress.h"
#include "script/nodes/Expression.h"

class CDataFile;

// Stateless: one shared instance per type (HandlerFor), so a variable keeps a pointer it does
// not own. Every operation works on `count` elements from `block`, a count of 0 (a scalar)
// counting as one. The cells are the engine's own, laid out by the storage code, so they are
// accessed unchecked.
class CTypeHandler {
public:
    virtual ~CTypeHandler() = default;

    // Bytes of one element in a cell.
    virtual uint32_t ElementSize() const = 0;
    // Cells fresh from zero-filled storage: a string cell gets its empty text; the others
    // are already zero.
    virtual void Prepare(ScriptAddr block, int count) const;
    // Before the storage goes: a string cell's text is freed.
    virtual void Destroy(ScriptAddr block, int count) const;
    // Element `index` becomes zero, null or the empty string.
    virtual void Zero(ScriptAddr block, int index) const;
    // A new constant node of this type with the constant value of `expression`, which
    // stays with the caller; null when it is not a constant of this type.
    virtual CExpression* MakeConstant(CExpression* expression) const = 0;
    // The values as stored in save files: raw little-endian bytes, a string as a CString
    // record. False when the file ends first: the whole elements present are read, those
    // past the end keep their values, a string record cut short becomes the empty string,
    // and the bytes left behind the cut are passed over.
    virtual bool Load(CDataFile& file, ScriptAddr block, int count) const;
    virtual bool Save(CDataFile& file, ScriptAddr block, int count) const;

    static int Elements(int count) { return count == 0 ? 1 : count; }
};

// The handler of a type: char, int, float, double, string, and every pointer type as one.
const CTypeHandler* HandlerFor(TypeCode type);
