// The single-conversion formatter behind FormInt, FormFloat and FormDouble.
#include "app/builtins/ScriptFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/Format.h"
#include "platform/ShiftJis.h"

namespace {

// The flags in the order a rebuilt conversion writes them.
constexpr char kFlagOrder[] = "-+ #0";
constexpr int kFlagCount = 5;

struct Conversion {
    bool flags[kFlagCount] = {};
    int width = -1;      // -1: none given
    int precision = -1;  // -1: none given
    int intBits = 32;    // "h": 16, "hh": 8; an integer letter takes its value cut to these
    char letter = 0;
};

bool IsValueLetter(char c) {
    return c != 0 && std::strchr("diouxXcpeEfFgGaA", c) != nullptr;
}

int FlagIndex(char c) {
    const char* at = c != 0 ? std::strchr(kFlagOrder, c) : nullptr;
    return at != nullptr ? static_cast<int>(at - kFlagOrder) : -1;
}

// Decimal digits, saturating at kFormFieldLimit.
const char* ReadField(const char* p, int& out) {
    uint32_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = std::min<uint32_t>(v * 10 + uint32_t(*p - '0'), kFormFieldLimit);
        ++p;
    }
    out = static_cast<int>(v);
    return p;
}

// The length modifiers: "h" and "hh" cut an integer to a short or a char, as printf does; the
// others are read and ignored, since the value's kind follows from the letter alone.
const char* ReadLength(const char* p, Conversion& c) {
    switch (*p) {
        case 'h':
            c.intBits = p[1] == 'h' ? 8 : 16;
            return c.intBits == 8 ? p + 2 : p + 1;
        case 'l':
            return p[1] == p[0] ? p + 2 : p + 1;
        case 'L':
        case 'q':
        case 'j':
        case 'z':
        case 't':
            return p + 1;
        case 'I':
            if ((p[1] == '3' && p[2] == '2') || (p[1] == '6' && p[2] == '4')) return p + 3;
            return p + 1;
        default:
            return p;
    }
}

// Parses the conversion after a '%' at `p`. Answers where it ends: after its letter when it
// is complete (letter set, any letter), else at the first byte that does not belong to it.
const char* ParseConversion(const char* p, Conversion& c) {
    for (int f; (f = FlagIndex(*p)) >= 0; ++p) c.flags[f] = true;
    if (*p >= '0' && *p <= '9') p = ReadField(p, c.width);
    if (*p == '.') p = ReadField(p + 1, c.precision);
    p = ReadLength(p, c);
    const unsigned char letter = static_cast<unsigned char>(*p);
    if (letter < 0x80 && std::isalpha(letter)) {
        c.letter = static_cast<char>(letter);
        return p + 1;
    }
    return p;
}

// An integer letter takes a double truncated toward zero, saturating, NaN as 0.
int32_t ToInt(const FormValue& v) {
    if (!v.isDouble) return v.intValue;
    const double d = v.doubleValue;
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

// The value cut to its low `bits` (32, 16 or 8), as a printf of a short or a char sees it.
uint32_t UnsignedIn(int32_t v, int bits) {
    const uint32_t u = static_cast<uint32_t>(v);
    return bits >= 32 ? u : u & ((uint32_t{1} << bits) - 1);
}
int32_t SignedIn(int32_t v, int bits) {
    if (bits == 16) return static_cast<int16_t>(UnsignedIn(v, bits));
    if (bits == 8) return static_cast<int8_t>(UnsignedIn(v, bits));
    return v;
}

double ToDouble(const FormValue& v) {
    return v.isDouble ? v.doubleValue : static_cast<double>(v.intValue);
}

// "%" with the flags of `allowed` that are set, the width and (when `withPrecision`) the
// precision, then `letter`: only flags the letter defines, so printf sees a well-formed spec.
std::string RebuildSpec(const Conversion& c, const char* allowed, bool withPrecision, char letter) {
    std::string spec = "%";
    for (int f = 0; f < kFlagCount; ++f) {
        if (c.flags[f] && std::strchr(allowed, kFlagOrder[f]) != nullptr) spec += kFlagOrder[f];
    }
    if (c.width >= 0) spec += std::to_string(c.width);
    if (withPrecision && c.precision >= 0) {
        spec += '.';
        spec += std::to_string(c.precision);
    }
    spec += letter;
    return spec;
}

void FormatPiece(std::vector<char>& buffer, const char* spec, ...) {
    va_list args;
    va_start(args, spec);
    FormatBounded(buffer.data(), buffer.size(), spec, args);
    va_end(args);
}

// The one conversion, at most `room` bytes of it.
std::string FormatConversion(const Conversion& c, const FormValue& value, size_t room) {
    std::vector<char> buffer(room + 1);
    const char letter = c.letter;
    switch (letter) {
        case 'd':
        case 'i':
            FormatPiece(buffer, RebuildSpec(c, "-+ 0", true, letter).c_str(),
                        SignedIn(ToInt(value), c.intBits));
            break;
        case 'u':
            FormatPiece(buffer, RebuildSpec(c, "-0", true, letter).c_str(),
                        UnsignedIn(ToInt(value), c.intBits));
            break;
        case 'o':
        case 'x':
        case 'X':
            FormatPiece(buffer, RebuildSpec(c, "-#0", true, letter).c_str(),
                        UnsignedIn(ToInt(value), c.intBits));
            break;
        case 'c':
            FormatPiece(buffer, RebuildSpec(c, "-", false, letter).c_str(),
                        static_cast<int>(static_cast<unsigned char>(ToInt(value))));
            break;
        case 'p': {
            // A script pointer is our own eight upper-case hex digits.
            char digits[9];
            std::snprintf(digits, sizeof digits, "%08X", static_cast<uint32_t>(ToInt(value)));
            FormatPiece(buffer, RebuildSpec(c, "-", false, 's').c_str(), digits);
            break;
        }
        default: {  // e E f F g G a A
            const double d = ToDouble(value);
            if (std::isfinite(d)) {
                FormatPiece(buffer, RebuildSpec(c, "-+ #0", true, letter).c_str(), d);
            } else {
                const char* text = std::isnan(d) ? "nan" : (d < 0 ? "-inf" : "inf");
                FormatPiece(buffer, RebuildSpec(c, "-", false, 's').c_str(), text);
            }
            break;
        }
    }
    return std::string(buffer.data());
}

}  // namespace

std::string FormatScriptValue(const char* format, const FormValue& value) {
    std::string out;
    bool valueTaken = false;
    const char* p = format != nullptr ? format : "";
    // Appends what still fits under the result cap.
    const auto append = [&out](const char* begin, size_t n) {
        out.append(begin, std::min(n, kFormResultLimit - out.size()));
    };
    while (*p != '\0' && out.size() < kFormResultLimit) {
        if (*p != '%') {
            append(p, 1);
            ++p;
            continue;
        }
        if (p[1] == '%') {
            append("%", 1);
            p += 2;
            continue;
        }
        Conversion c;
        const char* end = ParseConversion(p + 1, c);
        if (valueTaken || !IsValueLetter(c.letter)) {
            append(p, size_t(end - p));  // copied as it stands
        } else {
            valueTaken = true;
            const std::string piece = FormatConversion(c, value, kFormResultLimit - out.size());
            append(piece.data(), piece.size());
        }
        p = end;
    }
    if (out.size() == kFormResultLimit) {
        // Cut at the cap: a lead byte whose trail byte fell off the end goes too.
        const char* s = out.c_str();
        for (const char* q = s; *q != '\0'; q = CharNext(q)) {
            if (IsLeadByte(static_cast<unsigned char>(*q)) && q[1] == '\0') {
                out.resize(size_t(q - s));
                break;
            }
        }
    }
    return out;
}
