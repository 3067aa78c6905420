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

// A text where it lies: `length` bytes from `bytes`, a NUL behind them when `terminated`
// (a text read from a cell has no NUL among its bytes).
struct Text {
    const char* bytes;
    uint32_t length;
    bool terminated;
};

// A fresh empty string: a 1-byte text holding NUL, length 0.
void Init(ScriptAddr cell, const CExpression* node = nullptr);
// Frees the cell's text when it is the start of a live TEXT block; leaves the cell as it is.
void Destroy(ScriptAddr cell, const CExpression* node = nullptr);
// The cell's text: text address 0 reads empty; the bytes up to the NUL, a byte that is not
// addressable ending the text as a soft fault. The stored length is not trusted.
void Load(ScriptAddr cell, CString& out, const CExpression* node = nullptr);
// The text Load reads, with the same checks and faults, left where it lies: valid until the
// arena next changes (a block made or freed).
Text View(ScriptAddr cell, const CExpression* node = nullptr);
// `out` becomes the text (a viewed one: no NUL among its bytes).
void Assign(CString& out, const Text& text);
// Checks the 8 cell bytes, copies the value into a new text, writes the cell, then destroys
// the old text.
void Store(ScriptAddr cell, const CString& value, const CExpression* node = nullptr);
// Store of `first` followed by `second`, either of which may be a view of any cell's text,
// this cell's too. Answers the new text's bytes, or null when the cell's check failed and
// nothing was stored.
const char* Store(ScriptAddr cell, const Text& first, const Text& second,
                  const CExpression* node = nullptr);

}  // namespace StringCell
