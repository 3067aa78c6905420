// The one Shift-JIS character stepper and the case-folding comparison of names.
#include "platform/ShiftJis.h"

const char* CharNext(const char* p) {
    if (*p == '\0') return p;
    if (IsLeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0') return p + 2;
    return p + 1;
}

char* CharNext(char* p) {
    return const_cast<char*>(CharNext(static_cast<const char*>(p)));
}

const char* CharPrev(const char* start, const char* p) {
    if (p <= start) return start;
    // Only a walk from the start knows whether a byte is a lead or a trail byte.
    const char* c = start;
    for (;;) {
        const char* n = CharNext(c);
        if (n >= p || n == c) return c;
        c = n;
    }
}

char* CharPrev(char* start, char* p) {
    return const_cast<char*>(CharPrev(static_cast<const char*>(start), p));
}

namespace {

// One character as a code: a single byte, or lead * 256 + trail. Letters are folded to
// lower case: ASCII A-Z and the full-width Latin capitals 0x8260-0x8279 (their small forms
// are 0x8281-0x829A).
unsigned FoldedCode(const char*& p) {
    const auto b0 = static_cast<unsigned char>(*p);
    if (IsLeadByte(b0) && p[1] != '\0') {
        const unsigned code = b0 * 256u + static_cast<unsigned char>(p[1]);
        p += 2;
        if (code >= 0x8260 && code <= 0x8279) return code + (0x8281 - 0x8260);
        return code;
    }
    if (b0 != 0) ++p;
    if (b0 >= 'A' && b0 <= 'Z') return b0 + ('a' - 'A');
    return b0;
}

}  // namespace

int CompareNoCase(const char* a, const char* b) {
    for (;;) {
        const unsigned ca = FoldedCode(a);
        const unsigned cb = FoldedCode(b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}
