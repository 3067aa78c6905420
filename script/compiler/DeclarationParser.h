// The top of the compiler's first pass: file-scope declarations, function headers and the
// local declarations at the head of every block.
#pragma once

class CBlockStatement;

// Set by AbortParse: every enclosing statement and block parser stops, up to the function
// definition, which then skips the body. Cleared at the start of every block.
extern bool g_parseAborted;

// Reads the declarations of one source text, positioned on its first token, into the
// module, the current source and the blocks. Answers the end of the text, or null when the
// parse of the source was stopped (Error3004, or a comment the text never closes). The
// declarations made before a stop stay.
const char* ParseSource(const char* p);

// One file-scope declaration: the position behind it, or behind the text skipped after an
// error; null when no declaration starts at the cursor.
const char* ParseGlobalDeclaration(const char* p);

// One local declaration at the head of `block`: the position behind it; null when none
// starts here or after an abort.
const char* ParseLocalDeclaration(const char* p, CBlockStatement* block);
// Local declarations until one does not parse: the position behind the last that did, or
// the cursor itself.
const char* ParseLocalDeclarations(const char* p, CBlockStatement* block);

// A storage or statement word at `p` (with the word-boundary test): the cursor behind it
// and its blanks; null when the word does not stand there.
const char* SkipWord(const char* p, const char* word);

// Sets g_parseAborted and answers null.
const char* AbortParse();
