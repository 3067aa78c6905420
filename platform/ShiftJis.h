// The one Shift-JIS character stepper and the case-folding comparison of names.
#pragma once

// Lead bytes of a double-byte character: 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The next character: two bytes for a lead byte followed by a non-NUL, else one byte.
// At the NUL it stays put; it never steps over a NUL.
const char* CharNext(const char* p);
char* CharNext(char* p);

// The character before p, found by stepping from `start` (so trail bytes equal to a
// separator or lead-byte code are never taken as characters); `start` itself at the start.
const char* CharPrev(const char* start, const char* p);
char* CharPrev(char* start, char* p);

// Compares two NUL-terminated texts character by character, ASCII and full-width Latin
// letters folded to lower case, a double-byte character taken whole. <0, 0 or >0.
int CompareNoCase(const char* a, const char* b);
