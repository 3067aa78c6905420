// Constant nodes: the literal readers and the dump line.
#include "script/nodes/ConstantExpression.h"

#include <cstdio>
#include <string>

#include "platform/ShiftJis.h"

namespace {

// The literal as a text of its own; the source buffer is never written.
std::string LiteralText(const char* begin, const char* end) {
    return std::string(begin, end);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%x" from the third character on: hex digits accumulated modulo 2^32.
int32_t ScanHex(const char* text) {
    uint32_t value = 0;
    for (int digit; (digit = HexDigit(*text)) >= 0; ++text) value = value * 16 + uint32_t(digit);
    return static_cast<int32_t>(value);
}

const char kConstantDumpLine[] = "CConstantExpression(  )\n";

}  // namespace

template <>
CConstantExpression<Kind::Int>::CConstantExpression(const char* begin, const char* end)
    : CIntExpression(TYPE_INT, begin), value(0) {
    MarkLeaf();
    const std::string text = LiteralText(begin, end);
    if (text.size() > 2 && (text[1] == 'x' || text[1] == 'X')) {
        value = ScanHex(text.c_str() + 2);
    } else {
        value = CString::ScanInt(text.c_str());
    }
}

template <>
CConstantExpression<Kind::Float>::CConstantExpression(const char* begin, const char* end)
    : CFloatExpression(TYPE_FLOAT, begin), value(0) {
    MarkLeaf();
    value = CString::ScanFloat(LiteralText(begin, end).c_str());
}

template <>
CConstantExpression<Kind::Double>::CConstantExpression(const char* begin, const char* end)
    : CDoubleExpression(TYPE_DOUBLE, begin), value(0) {
    MarkLeaf();
    value = CString::ScanDouble(LiteralText(begin, end).c_str());
}

template <Kind K>
void CConstantExpression<K>::DumpSelf(int) {
    std::fputs(kConstantDumpLine, stdout);
}

template class CConstantExpression<Kind::Char>;
template class CConstantExpression<Kind::Int>;
template class CConstantExpression<Kind::Float>;
template class CConstantExpression<Kind::Double>;
template class CConstantExpression<Kind::Pointer>;
template class CConstantExpression<Kind::CharPointer>;
template class CConstantExpression<Kind::IntPointer>;
template class CConstantExpression<Kind::FloatPointer>;
template class CConstantExpression<Kind::DoublePointer>;
template class CConstantExpression<Kind::StringPointer>;
template class CConstantExpression<Kind::PointerPointer>;

CConstantExpression<Kind::String>::CConstantExpression(CStringExpression* node)
    : CStringExpression(node->type, nullptr) {
    node->Evaluate(value);
}

// Escapes: \r \n \t \0 \" \' \\ as in C; a backslash before CR LF stays one backslash and the
// line break goes; before anything else the backslash is dropped. A double-byte character is
// copied whole, so a trail byte 0x5C starts no escape. The text ends at the first NUL.
CConstantExpression<Kind::String>::CConstantExpression(const char* begin, const char* end)
    : CStringExpression(TYPE_STRING, begin) {
    const std::string source = LiteralText(begin, end);
    std::string decoded;
    decoded.reserve(source.size());
    const char* p = source.c_str();
    while (*p) {
        if (*p == '\\') {
            const char c = p[1];
            switch (c) {
                case 'r':
                    decoded += '\r';
                    p += 2;
                    continue;
                case 'n':
                    decoded += '\n';
                    p += 2;
                    continue;
                case 't':
                    decoded += '\t';
                    p += 2;
                    continue;
                case '0':
                    decoded += '\0';
                    p += 2;
                    continue;
                case '"':
                case '\'':
                case '\\':
                    decoded += c;
                    p += 2;
                    continue;
                case '\r':
                    if (p[2] == '\n') {
                        decoded += '\\';
                        p += 3;
                        continue;
                    }
                    break;
            }
            p += 1;
            continue;
        }
        const char* next = CharNext(p);
        decoded.append(p, next);
        p = next;
    }
    value.Assign(decoded.c_str());
}

void CConstantExpression<Kind::String>::DumpSelf(int) {
    std::fputs(kConstantDumpLine, stdout);
}
