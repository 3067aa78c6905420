// MP3 files for tests and benchmarks, made by the lame encoder from WAVs we write.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pack/SoundsSection.h"
#include "tools/pack/TempFolder.h"

namespace kestu::testing {

// The tone as an MP3 at its own rate (64 kbit/s); empty when the encoder is missing or fails.
inline std::vector<uint8_t> EncodeMp3(const pack::ToneSpec& tone) {
    pack::TempFolder scratch;
    const auto wav = scratch.Path() / "tone.wav";
    const auto mp3 = scratch.Path() / "tone.mp3";
    const std::vector<uint8_t> bytes = pack::MakeToneWave(tone);
    std::ofstream(wav, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string command = "lame --quiet -b 64 '" + wav.string() + "' '" + mp3.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(mp3, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kestu::testing
