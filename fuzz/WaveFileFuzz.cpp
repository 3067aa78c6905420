// Fuzz target: the WAV reader and its conversion to the mix format, on any bytes.
#include <cstddef>
#include <cstdint>

#include "platform/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryWaveSource source(data, size);
    WaveData wave;
    if (ReadWaveFile(source, &wave)) ConvertWave(source, wave);
    return 0;
}
