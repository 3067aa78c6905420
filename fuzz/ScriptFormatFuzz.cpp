// Fuzz target: the Form built-ins' formatter on any format bytes, with an int or a double.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/builtins/ScriptFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Byte 0 picks the kind, the next 8 bytes are the value, the rest the format (a C text).
    if (size < 9) return 0;
    uint64_t bits = 0;
    std::memcpy(&bits, data + 1, sizeof bits);
    FormValue value;
    if (data[0] & 1) {
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        value = FormValue::OfDouble(d);
    } else {
        value = FormValue::OfInt(static_cast<int32_t>(bits));
    }
    const std::string format(reinterpret_cast<const char*>(data + 9), size - 9);
    const std::string got = FormatScriptValue(format.c_str(), value);
    if (got.size() > kFormResultLimit) std::abort();
    if (got.find('\0') != std::string::npos) std::abort();
    // Without a conversion that takes the value nothing may be added to the bytes: each "%%"
    // shrinks, everything else is copied.
    if (format.find('%') == std::string::npos && got != format.substr(0, got.size())) std::abort();
    return 0;
}
