// Reading PCM WAV files from memory and converting them once to the mixer's format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/host/AudioMixer.h"

// The format record of a WAV file, as stored (the 18 bytes of the classic record).
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

// The sample bytes of a WAV file: a view into the file's bytes.
struct WaveData {
    WaveFormat format;
    const uint8_t* bytes = nullptr;
    size_t size = 0;  // whole frames only
};

// Walks the RIFF structure: the first "WAVE" RIFF chunk, its "fmt " chunk, then the "data"
// chunk behind it. False for anything but a PCM file the mixer can convert; never reads outside
// [data, data + size).
bool ReadWaveFile(const uint8_t* data, size_t size, WaveData* out);

// Converts PCM samples to 44100 Hz 16-bit stereo (linear resampling; 8-bit samples are unsigned
// around 128). Null when the format is not one `ReadWaveFile` accepts.
std::shared_ptr<const kestu::SampleBlock> ConvertWave(const WaveData& wave);

// Resamples interleaved stereo frames from `rate` to the mix rate, linearly.
kestu::SampleBlock ResampleStereo(const int16_t* frames, size_t count, uint32_t rate);
