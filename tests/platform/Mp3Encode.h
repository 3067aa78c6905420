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

// An MP3 of one sample at 44.1 kHz: looping, it would start again with every frame of the mix.
inline std::vector<uint8_t> EncodeOneSampleMp3() {
    std::vector<uint8_t> wave = pack::MakeToneWave({1000, 1, 44100, 16, 1, 0.5});
    constexpr size_t kHeader = 44;
    wave.resize(kHeader + 2);
    wave[kHeader + 1] = 0x60;  // the one sample, at three quarters of full scale
    wave[40] = 2;              // the data chunk's size
    wave[41] = wave[42] = wave[43] = 0;
    wave[4] = uint8_t(wave.size() - 8);  // the RIFF chunk's
    return EncodeMp3(wave, 44100);
}

}  // namespace kestu::testing
