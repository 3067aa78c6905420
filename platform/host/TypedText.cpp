// Typed text to CP932: what CP932 cannot hold is dropped, one character at a time.
#include "platform/host/TypedText.h"

#include "platform/host/TextCodec.h"

namespace kestu {

std::string TypedTextToCp932(std::string_view utf8) {
    return Utf8ToCp932Lossy(utf8, "");
}

}  // namespace kestu
