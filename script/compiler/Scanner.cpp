// The scanner's recognisers: literal text, blanks and comments, identifiers, type words,
// token texts for messages and the recovery skips of the declaration parser.
#include "script/compiler/Scanner.h"

#include <cstring>

#include "platform/ShiftJis.h"
#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"

namespace {

// Recognises the pieces of script source that the parsers ask for. MatchText compares bytes,
// MatchWord adds the word boundary, and SkipSpace passes blanks and comments, so the cursor that
// ScanIdentifier, ParseTypeName or ParsePointerStars answers already stands at the next piece.
// Null means no match, or an error that has already been reported. DescribeToken supplies the
// token text for messages, and the three recovery skips at the end find a place from which parsing
// can go on.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

CString CopyRange(const char* begin, const char* end) {
    int length = static_cast<int>(end - begin);
    char* buffer = new char[length + 1];
    std::memcpy(buffer, begin, length);
    buffer[length] = '\0';
    return CString(length, buffer);
}

namespace {

// The describe buffer: made on first use, lives to the end of the program.
CString& DescribeBuffer() {
    static CString buffer;
    return buffer;
}

}  // namespace

const char* MatchText(const char* p, const char* literal) {
    while (*literal != '\0') {
        // The end of the source fails here as well, because its NUL never equals a literal byte,
        // so no read goes past the text.
        if (*p != *literal) return nullptr;
        ++p;
        ++literal;
    }
    return p;
}

const char* MatchWord(const char* p, const char* word) {
    const char* end = MatchText(p, word);
    // `int` in `integer` is followed by `e`, an identifier character, and does not match; in
    // `int*` or `int(` it does.
    if (end == nullptr || IsIdentifierChar(static_cast<unsigned char>(*end))) return nullptr;
    return end;
}

const char* SkipSpace(const char* p) {
    for (;;) {
        if (IsBlank(*p)) {
            ++p;
        } else if (p[0] == '/' && p[1] == '/') {
            p += 2;
            while (*p != '\0' && *p != '\n') p = CharNext(p);
            if (*p == '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            // The search starts behind the opener, so "/*/" does not close the comment.
            p += 2;
            while (!(p[0] == '*' && p[1] == '/')) {
                if (*p == '\0') {
                    ReportCompileError(p, kErrorOpenComment);
                    return nullptr;
                }
                p = CharNext(p);
            }
            p += 2;
        } else {
            return p;
        }
    }
}

const char* IdentifierEnd(const char* p) {
    if (!IsIdentifierStart(static_cast<unsigned char>(*p))) return nullptr;
    const char* end = p + 1;
    while (IsIdentifierChar(static_cast<unsigned char>(*end))) ++end;
    return end;
}

const char* ScanIdentifier(const char* p, CString& name) {
    const char* end = IdentifierEnd(p);
    if (end == nullptr) return nullptr;
    const char* next = SkipSpace(end);
    if (next == nullptr) return nullptr;
    name = CopyRange(p, end);
    return next;
}

bool IsKeyword(const char* name, size_t length) {
    // Compares `length` bytes and needs no terminator, so a name may lie in the middle of the
    // source; each case below may list only words of exactly that length.
    auto is = [&](const char* word) { return std::memcmp(name, word, length) == 0; };
    switch (length) {
        case 2:
            return is("if") || is("do");
        case 3:
            return is("int") || is("for");
        case 4:
            return is("void") || is("char") || is("else") || is("case") || is("auto") || is("goto");
        case 5:
            return is("float") || is("while") || is("break") || is("const");
        case 6:
            return is("double") || is("string") || is("sizeof") || is("switch") || is("extern") ||
                   is("static") || is("return");
        case 7:
            return is("default");
        case 8:
            return is("continue");
        case 9:
            return is("localsave");
        case 10:
            return is("globalsave");
        default:
            return false;
    }
}

bool IsKeyword(const CString& name) {
    return IsKeyword(name.text, name.length);
}

const char* ParseIdentifier(const char* p, CString& name) {
    const char* next = ScanIdentifier(p, name);
    if (next == nullptr || IsKeyword(name)) return nullptr;
    return next;
}

const char* ParseTypeName(const char* p, TypeCode& type) {
    static const struct {
        const char* word;
        TypeCode type;
    } kTypeWords[] = {
        {"void", TYPE_VOID},   {"char", TYPE_CHAR},     {"int", TYPE_INT},
        {"float", TYPE_FLOAT}, {"double", TYPE_DOUBLE}, {"string", TYPE_STRING},
    };
    for (const auto& entry : kTypeWords) {
        const char* end = MatchWord(p, entry.word);
        if (end == nullptr) continue;
        const char* next = SkipSpace(end);
        if (next == nullptr) return nullptr;
        type = entry.type;
        return next;
    }
    return nullptr;
}

const char* ParsePointerStars(const char* p, TypeCode& type) {
    p = SkipSpace(p);
    // Counted in a copy, so that `type` keeps its old value when a later star or comment fails.
    TypeCode raised = type;
    while (p != nullptr && *p == '*') {
        if ((raised & 0xFFFF) == kMaxPointerLevel) {
            ReportCompileError(p, kErrorTooDeep);
            return nullptr;
        }
        ++raised;
        p = SkipSpace(p + 1);
    }
    if (p != nullptr) type = raised;
    return p;
}

const char* ScanNumberEnd(const char* p) {
    const char* q = p;
    bool fraction = false;
    if (IsDigit(*q)) {
        while (IsDigit(*q)) ++q;
        if (*q == '.') {
            fraction = true;
            ++q;
            while (IsDigit(*q)) ++q;
        }
    } else if (q[0] == '.' && IsDigit(q[1])) {
        fraction = true;
        ++q;
        while (IsDigit(*q)) ++q;
    } else {
        return nullptr;
    }
    // The suffix belongs to the token only behind a point: `1.5f` is taken whole, while `12f` ends
    // behind `12`.
    if (fraction && (*q == 'f' || *q == 'F')) ++q;
    return q;
}

const char* DescribeToken(const char* p) {
    static const char kPunctuation[] = ";'\".,()[]{}~?:";
    static const char* const kOperators[] = {
        "<<=", ">>=", "++", "--", "*=", "/=", "%=", "+=", "-=", "&=", "^=", "|=", "<=", ">=", "==",
        "!=",  "<<",  ">>", "&&", "||", "!",  "=",  "*",  "/",  "%",  "+",  "-",  "&",  "^",  "|",
    };
    CString& buffer = DescribeBuffer();
    const char* end = nullptr;
    // strchr also finds the terminator of its string, so the end of the source must be ruled out
    // first.
    if (*p != '\0' && std::strchr(kPunctuation, *p) != nullptr) {
        end = p + 1;
    } else {
        // The first match wins, so a longer operator must stand before its own beginnings: with
        // `<<` ahead of `<<=`, the text `<<=` would be described as `<<`. A lone `<` or `>` is not
        // listed and falls through to the one-byte case.
        for (const char* op : kOperators) {
            if ((end = MatchText(p, op)) != nullptr) break;
        }
    }
    if (end == nullptr && IsIdentifierStart(static_cast<unsigned char>(*p))) {
        end = p + 1;
        while (IsIdentifierChar(static_cast<unsigned char>(*end))) ++end;
    }
    if (end == nullptr) end = ScanNumberEnd(p);
    // Anything else is its one byte, so the end of the text describes as the empty text
    // and a double-byte character as its lead byte alone.
    if (end == nullptr) end = *p == '\0' ? p : p + 1;
    buffer = CopyRange(p, end);
    return buffer.text;
}

const char* SkipToStatementEnd(const char* p) {
    for (;;) {
        p = SkipSpace(p);
        if (p == nullptr) return nullptr;
        // A `}` ends the search too. Braces are not counted, so in `x { a; }` the stop is behind
        // `a;`.
        if (*p == ';' || *p == '}') return SkipSpace(p + 1);
        // The end of the text is answered as a cursor, not as null, so a caller that loops must
        // test for it.
        if (*p == '\0') return p;
        // CharNext passes a double-byte character whole: in Shift-JIS its second byte can have the
        // code of `{` or `}`, which a step of one byte would mistake for a brace.
        p = CharNext(p);
    }
}

const char* SkipBlock(const char* p) {
    long depth = 0;
    for (;;) {
        p = SkipSpace(p);
        if (p == nullptr) return nullptr;
        if (*p == '{') {
            ++depth;
        } else if (*p == '}') {
            // In `{ a { b } c }` the depth goes 1, 2, 1, 0 and only the last brace ends the skip.
            // A `}` met before any `{` brings it to -1 and ends it at once.
            if (--depth < 1) return SkipSpace(p + 1);
        } else if (*p == '\0') {
            return p;
        }
        p = CharNext(p);
    }
}

const char* SkipDeclaration(const char* p) {
    for (;;) {
        p = SkipSpace(p);
        if (p == nullptr) return nullptr;
        // SkipToStatementEnd stops at once on this `;` and skips the blanks behind it. A `}` met
        // in this loop is passed over, unlike in SkipToStatementEnd.
        if (*p == ';') return SkipToStatementEnd(p);
        if (*p == '{') return SkipBlock(p);
        if (*p == '\0') return p;
        p = CharNext(p);
    }
}
