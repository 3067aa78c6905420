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

// A WAV file of the given rate as an MP3 at that rate (64 kbit/s; the encoder would pick a
// lower rate for a stereo 44.1 kHz file); empty when the encoder is missing or fails.
inline std::vector<uint8_t> EncodeMp3(const std::vector<uint8_t>& wave, int rate) {
    pack::TempFolder scratch;
    const auto wav = scratch.Path() / "in.wav";
    const auto mp3 = scratch.Path() / "out.mp3";
    std::ofstream(wav, std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    const std::string command = "lame --quiet -b 64 --resample " + std::to_string(rate / 1000.0) +
                                " '" + wav.string() + "' '" + mp3.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(mp3, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> EncodeMp3(const pack::ToneSpec& tone) {
    return EncodeMp3(pack::MakeToneWave(tone), tone.rate);
}

}  // namespace kestu::testing
