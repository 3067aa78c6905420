// Fuzz target: our reading of a MIDI file before the synthesizer sees it, and what it accepts
// played as a looping stream for a bounded number of blocks, so that a file the synthesizer's
// player cannot get past shows as a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/MidiMusic.h"

namespace {

// Enough blocks to play past the end of a short file and loop it.
constexpr int kBlocks = 8;
constexpr size_t kBlockFrames = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<MidiLength> length = ReadMidiFile(data, size);
    if (!length) return 0;
    static MidiSynth synth;
    const std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<MidiStream> stream = MidiStream::Open(synth, bytes, true);
    if (!stream) std::abort();  // the reading took it, so it opens
    std::vector<int16_t> out(kBlockFrames * kestu::kMixChannels);
    for (int block = 0; block < kBlocks; ++block) stream->Render(out.data(), kBlockFrames);
    // A file that plays at all loops for ever; one that loads in the player but not as we read
    // it would have ended.
    if (stream->IsPlaying() != (length->ticks > 0)) std::abort();
    return 0;
}
