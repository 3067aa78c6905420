// Fuzz target: the envelope reader, then stored strings read from what it gives.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/CString.h"
#include "platform/DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Strings from the unscrambled payload when the envelope holds, else from the raw bytes.
    CDataFile file;
    file.OpenMemory(std::vector<uint8_t>(data, data + size));
    if (!file.Unscramble("FuzzKey")) file.OpenMemory(std::vector<uint8_t>(data, data + size));
    CString s;
    while (s.Load(file)) {
        if (s.length != static_cast<int32_t>(__builtin_strlen(s.text))) __builtin_trap();
    }
    if (s.length != 0 || s.text[0] != '\0') __builtin_trap();  // a failed load leaves ""
    return 0;
}
