// Typed text to CP932, one character at a time so that one foreign character loses only itself.
#include "platform/host/TypedText.h"

#include "platform/host/TextCodec.h"

namespace kestu {

namespace {

// Bytes of the UTF-8 sequence that starts with lead; 1 for a byte that starts none.
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::string TypedTextToCp932(std::string_view utf8) {
    std::string out;
    std::string one;
    for (size_t i = 0; i < utf8.size();) {
        size_t length = SequenceLength(static_cast<unsigned char>(utf8[i]));
        if (i + length > utf8.size()) length = 1;
        if (Utf8ToCp932(utf8.substr(i, length), one)) out += one;
        i += length;
    }
    return out;
}

}  // namespace kestu
