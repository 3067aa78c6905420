// The scanner's recognisers: literal text, blanks and comments, identifiers, type words,
// token texts for messages and the recovery skips of the declaration parser.
#pragma once

#include <cstddef>

#include "platform/CString.h"
#include "script/ScriptTexts.h"
#include "script/nodes/Expression.h"

// The compiler has no token stream: every routine takes a cursor into the NUL-terminated
// source text and answers the cursor behind what it recognised, with the blanks and
// comments behind it skipped, or null having consumed nothing. The text is never written.

// Behind `literal` when the text at `p` begins with it byte for byte; null otherwise.
const char* MatchText(const char* p, const char* literal);

// The first position that is no blank and lies in no comment; null (after Error1058) for
// a block comment that the text never closes.
const char* SkipSpace(const char* p);

// An identifier at `p`: its text in `name` and SkipSpace behind it; else null, `name`
// untouched.
const char* ScanIdentifier(const char* p, CString& name);

// The end of the identifier characters at `p`, blanks not skipped; null when no identifier
// starts there. The hot paths test a word before they pay for its text.
const char* IdentifierEnd(const char* p);

// A text of its own holding the bytes from `begin` to `end`.
CString CopyRange(const char* begin, const char* end);

// True for the 25 reserved words.
bool IsKeyword(const char* name, size_t length);
bool IsKeyword(const CString& name);

// ScanIdentifier, then null when the name is a reserved word (`name` then holds the word).
const char* ParseIdentifier(const char* p, CString& name);

// One of the six type words, its base TypeCode stored; null, nothing stored, otherwise.
const char* ParseTypeName(const char* p, TypeCode& type);

// Raises the pointer level of `type` once per `*`; answers the cursor behind the last
// one (the cursor itself with no star). Null when a comment is left open, or when the
// level would pass kMaxPointerLevel (Error3005 at that star).
const char* ParsePointerStars(const char* p, TypeCode& type);

// The pointer level lives in the low 16 bits of a TypeCode; one more star would carry
// into the base type and make a type that does not exist.
constexpr unsigned kMaxPointerLevel = 0xFFFF;

// The text of the token at `p`, for the %s of Error1028 and Error1029. It lives in one
// program-wide buffer, valid until the next call.
const char* DescribeToken(const char* p);

// The end of a number token for DescribeToken; null when no number starts at `p`.
const char* ScanNumberEnd(const char* p);

// Recovery: behind the next `;` or `}`.
const char* SkipToStatementEnd(const char* p);
// Recovery from a `{`: behind its matching `}`.
const char* SkipBlock(const char* p);
// Recovery: behind the next `;`, or behind a whole brace group met first.
const char* SkipDeclaration(const char* p);

// Identifier characters: letters and `_` anywhere, digits after the first character.
constexpr bool IsIdentifierStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool IsIdentifierChar(unsigned char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

// A reserved or type word at `p`: behind it when the byte there ends the word; else null.
const char* MatchWord(const char* p, const char* word);

// kErrorTooDeep (Error3005) ends a construct nested beyond what the compiler's recursive
// passes can hold (expression nesting, node height, pointer stars).
