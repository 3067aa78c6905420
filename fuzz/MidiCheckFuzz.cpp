// Fuzz target: the standard-MIDI-file check that runs before the synthesizer sees a file.
#include <cstddef>
#include <cstdint>

#include "platform/MidiMusic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IsStandardMidiFile(data, size);
    return 0;
}
