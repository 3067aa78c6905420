// Reading PCM WAV files from memory and converting them once to the mixer's format.
#include "platform/WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using kestu::kMixChannels;
using kestu::kMixRate;
using kestu::SampleBlock;

constexpr uint16_t kPcmTag = 1;
// Rates outside this span are not sound a person could have meant; they only blow up the
// resampled size (a 1 Hz file would grow 44100 times).
constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 200000;
// The classic format record; a longer "fmt " chunk holds extensions we do not read.
constexpr size_t kFormatRecordSize = 18;
constexpr size_t kMinFormatSize = 16;
// Ten minutes at the mix rate: a sound effect is never longer, and it bounds the memory one
// hostile file can ask for after resampling.
constexpr uint64_t kMaxMixFrames = uint64_t{kMixRate} * 600;

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// One chunk found by the walker: its payload, cut to the bytes the file really has.
struct Chunk {
    const uint8_t* body = nullptr;
    size_t size = 0;        // bytes present
    uint64_t declared = 0;  // size the header states
};

// Looks for the chunk `id` among the chunks in [p, end), stepping over the others (payloads are
// padded to even sizes). A chunk that runs past `end` can only be the last one; it is found when
// it is the one we look for, with the bytes that are there.
bool FindChunk(const uint8_t* p, const uint8_t* end, const char* id, Chunk* out,
               const uint8_t** behind) {
    while (end - p >= 8) {
        const uint64_t declared = Le32(p + 4);
        const uint8_t* body = p + 8;
        const size_t present = static_cast<size_t>(std::min<uint64_t>(declared, end - body));
        if (std::memcmp(p, id, 4) == 0) {
            *out = {body, present, declared};
            if (behind) *behind = body + std::min<uint64_t>(present + (declared & 1), end - body);
            return true;
        }
        if (declared + (declared & 1) > static_cast<uint64_t>(end - body)) return false;
        p = body + declared + (declared & 1);
    }
    return false;
}

// The first RIFF chunk whose form type is "WAVE", among the file's top-level chunks.
bool FindWaveRiff(const uint8_t* p, const uint8_t* end, Chunk* out) {
    const uint8_t* behind = nullptr;
    while (FindChunk(p, end, "RIFF", out, &behind)) {
        if (out->size >= 4 && std::memcmp(out->body, "WAVE", 4) == 0) {
            out->body += 4;
            out->size -= 4;
            return true;
        }
        p = behind;
    }
    return false;
}

bool IsConvertible(const WaveFormat& f) {
    if (f.formatTag != kPcmTag) return false;
    if (f.channels != 1 && f.channels != 2) return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    if (f.samplesPerSec < kMinRate || f.samplesPerSec > kMaxRate) return false;
    return f.blockAlign == f.channels * (f.bitsPerSample / 8);
}

}  // namespace

bool ReadWaveFile(const uint8_t* data, size_t size, WaveData* out) {
    const uint8_t* end = data + size;
    Chunk riff;
    if (!data || !FindWaveRiff(data, end, &riff)) return false;
    const uint8_t* riffEnd = riff.body + riff.size;

    Chunk fmt;
    const uint8_t* afterFmt = nullptr;
    if (!FindChunk(riff.body, riffEnd, "fmt ", &fmt, &afterFmt)) return false;
    if (fmt.declared < kMinFormatSize || fmt.size < kMinFormatSize) return false;
    uint8_t record[kFormatRecordSize] = {};
    std::memcpy(record, fmt.body, std::min(fmt.size, kFormatRecordSize));
    WaveFormat f;
    f.formatTag = Le16(record);
    f.channels = Le16(record + 2);
    f.samplesPerSec = Le32(record + 4);
    f.avgBytesPerSec = Le32(record + 8);
    f.blockAlign = Le16(record + 12);
    f.bitsPerSample = Le16(record + 14);
    f.extraSize = Le16(record + 16);
    if (!IsConvertible(f)) return false;

    // The data chunk is looked for behind the format chunk, as a reader descending in order does.
    Chunk pcm;
    if (!FindChunk(afterFmt, riffEnd, "data", &pcm, nullptr)) return false;
    out->format = f;
    out->bytes = pcm.body;
    out->size = pcm.size - pcm.size % f.blockAlign;
    return true;
}

SampleBlock ResampleStereo(const int16_t* frames, size_t count, uint32_t rate) {
    if (rate == static_cast<uint32_t>(kMixRate) || count == 0) {
        return SampleBlock(frames, frames + count * kMixChannels);
    }
    const uint64_t outFrames = std::min<uint64_t>(uint64_t{count} * kMixRate / rate, kMaxMixFrames);
    SampleBlock out(outFrames * kMixChannels);
    const double step = static_cast<double>(rate) / kMixRate;
    for (uint64_t i = 0; i < outFrames; ++i) {
        const double pos = static_cast<double>(i) * step;
        const size_t i0 = std::min(static_cast<size_t>(pos), count - 1);
        const size_t i1 = std::min(i0 + 1, count - 1);
        const double frac = pos - static_cast<double>(i0);
        for (int c = 0; c < kMixChannels; ++c) {
            const double a = frames[i0 * kMixChannels + c];
            const double b = frames[i1 * kMixChannels + c];
            out[i * kMixChannels + c] = static_cast<int16_t>(std::lround(a + (b - a) * frac));
        }
    }
    return out;
}

std::shared_ptr<const SampleBlock> ConvertWave(const WaveData& wave) {
    const WaveFormat& f = wave.format;
    if (!IsConvertible(f)) return nullptr;
    size_t frames = wave.size / f.blockAlign;
    // Never more source frames than the longest sound could use at this rate.
    frames = static_cast<size_t>(
        std::min<uint64_t>(frames, kMaxMixFrames * f.samplesPerSec / kMixRate + 1));
    SampleBlock stereo(frames * kMixChannels);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = wave.bytes + i * f.blockAlign;
        for (int c = 0; c < kMixChannels; ++c) {
            const int src = f.channels == 2 ? c : 0;
            int16_t v;
            if (f.bitsPerSample == 8) {
                v = static_cast<int16_t>((frame[src] - 128) * 256);
            } else {
                v = static_cast<int16_t>(Le16(frame + src * 2));
            }
            stereo[i * kMixChannels + c] = v;
        }
    }
    if (f.samplesPerSec == static_cast<uint32_t>(kMixRate)) {
        if (stereo.size() > kMaxMixFrames * kMixChannels)
            stereo.resize(kMaxMixFrames * kMixChannels);
        return std::make_shared<const SampleBlock>(std::move(stereo));
    }
    return std::make_shared<const SampleBlock>(
        ResampleStereo(stereo.data(), frames, f.samplesPerSec));
}
