// Conversion between the player's Shift-JIS (CP932) texts and UTF-8 at the host boundary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestu {

// CP932 bytes to UTF-8. False, with out emptied, when the input holds a byte sequence CP932 does
// not define (a lone lead byte at the end, an invalid trail byte). 0x5C stays '\' and 0x7E '~'.
bool Cp932ToUtf8(std::string_view cp932, std::string& out);
// UTF-8 to CP932 bytes. False, with out emptied, for invalid UTF-8 or a character CP932 cannot
// hold.
bool Utf8ToCp932(std::string_view utf8, std::string& out);

// For display only (boxes, titles, messages): undefined sequences become U+FFFD.
std::string Cp932ToUtf8Lossy(std::string_view cp932);
// UTF-8 to CP932 keeping what CP932 can hold: each character it lacks, and each byte that
// starts no whole UTF-8 sequence, becomes `replacement` ("?" for a host path in a message,
// nothing for typed text); the rest is kept in order.
std::string Utf8ToCp932Lossy(std::string_view utf8, std::string_view replacement = "?");

// The CP932 bytes of a UTF-8 text written in the source, for tests and tools that state an
// expected text readably. The player's own texts never come through here: the build writes
// them as CP932 arrays from the text tables. Aborts with a message when CP932 cannot hold the
// text: that is a fault in the program, not in data.
std::string Cp932Literal(std::string_view utf8);

// The Unicode code point of one CP932 character code (a single byte 0..255 or lead * 256 +
// trail), from a table built once; 0 when the code is no CP932 character.
char32_t Cp932CodeToUnicode(uint32_t code);

}  // namespace kestu
