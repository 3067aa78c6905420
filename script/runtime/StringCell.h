// The string-cell codec: a script string is an 8-byte cell {u32 text address, i32 length}.
#pragma once

#include "platform/CString.h"
#include "platform/ScriptAddress.h"

class CExpression;

// The text is a TEXT block of the arena holding the bytes and their NUL. The engine frees only
// TEXT blocks it made, so a corrupted cell can neither free nor alias foreign memory.
namespace StringCell {

constexpr uint32_t kCellSize = 8;
constexpr uint32_t kLengthOffset = 4;

// A fresh empty string: a 1-byte text holding NUL, length 0.
void Init(ScriptAddr cell, const CExpression* node = nullptr);
// Frees the cell's text when it is the start of a live TEXT block; leaves the cell as it is.
void Destroy(ScriptAddr cell, const CExpression* node = nullptr);
// The cell's text: text address 0 reads empty; the bytes up to the NUL, a byte that is not
// addressable ending the text as a soft fault. The stored length is not trusted.
void Load(ScriptAddr cell, CString& out, const CExpression* node = nullptr);
// Checks the 8 cell bytes, copies the value into a new text, writes the cell, then destroys
// the old text.
void Store(ScriptAddr cell, const CString& value, const CExpression* node = nullptr);

}  // namespace StringCell
