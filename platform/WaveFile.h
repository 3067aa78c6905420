// Reading PCM WAV files piece by piece and converting them once to the mixer's format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

// Where the bytes of a WAV file come from. The reader asks for the chunk headers and then for
// the samples block by block, so a long sound is never held whole beside its conversion.
class WaveSource {
public:
    virtual ~WaveSource() = default;
    virtual uint64_t GetSize() const = 0;
    // The `n` bytes at `offset`, all of them, or false.
    virtual bool ReadAt(uint64_t offset, uint8_t* out, size_t n) = 0;
};

// Bytes already in memory (the fuzz target and the tests).
class MemoryWaveSource : public WaveSource {
public:
    MemoryWaveSource(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
    uint64_t GetSize() const override { return size_; }
    bool ReadAt(uint64_t offset, uint8_t* out, size_t n) override;

private:
    const uint8_t* data_;
    size_t size_;
};

// A file relative to the resolver's current folder, read as far as it is needed. Small reads
// (the chunk headers) come from one window of the file, so walking many chunks costs few reads.
class FileWaveSource : public WaveSource {
public:
    FileWaveSource() = default;
    ~FileWaveSource() override;
    FileWaveSource(const FileWaveSource&) = delete;
    FileWaveSource& operator=(const FileWaveSource&) = delete;

    // False when it does not open: missing, a folder, outside the project.
    bool Open(const char* name);
    uint64_t GetSize() const override { return size_; }
    bool ReadAt(uint64_t offset, uint8_t* out, size_t n) override;

private:
    bool ReadFully(uint64_t offset, uint8_t* out, size_t n) const;

    int fd_ = -1;
    uint64_t size_ = 0;
    std::vector<uint8_t> window_;
    uint64_t windowStart_ = 0;
};

// The sample bytes of a WAV file: where they lie in its source.
struct WaveData {
    WaveFormat format;
    uint64_t offset = 0;
    uint64_t size = 0;  // whole frames only, all of them inside the source
};

// Walks the RIFF structure: the first "WAVE" RIFF chunk, its "fmt " chunk, then the "data"
// chunk behind it. False for anything but a PCM file the mixer can convert; never reads outside
// the source.
bool ReadWaveFile(WaveSource& source, WaveData* out);

// Converts the samples to 44100 Hz 16-bit stereo through the resampler, block by block as they
// are read (8-bit samples are unsigned around 128). Null when the format is not one
// `ReadWaveFile` accepts or the samples cannot be read.
std::shared_ptr<const kestu::SampleBlock> ConvertWave(WaveSource& source, const WaveData& wave);
