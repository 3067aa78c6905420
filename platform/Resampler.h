// The player's one rate conversion: 16-bit frames of any rate to the mix rate, band-limited.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/AudioMixer.h"

typedef struct soxr* soxr_t;

namespace kestu {

// Converts interleaved 16-bit frames of one rate and one or two channels to stereo at the mix
// rate, through libsoxr: once for a whole sound, or piece by piece for a stream. A sound at the
// mix rate passes unchanged.
class Resampler {
public:
    Resampler(uint32_t rate, int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // False when the library could not be set up for this rate (the callers bound the rates).
    bool IsReady() const { return IsPassing() || soxr_ != nullptr; }
    uint32_t Rate() const { return rate_; }
    int Channels() const { return channels_; }

    // Takes up to `inFrames` frames from `in` (their count in `*used`) and writes up to
    // `outFrames` stereo frames to `out`; answers how many it wrote. A filter holds some input
    // back, so the last frames come only with `Drain`.
    size_t Process(const int16_t* in, size_t inFrames, size_t* used, int16_t* out,
                   size_t outFrames);
    // The input has ended: writes up to `outFrames` of what the filter still holds; 0 once it
    // is empty. Everything taken since the start comes out as OutputFrames of it, to the frame.
    // Only Reset makes it take input again.
    size_t Drain(int16_t* out, size_t outFrames);
    // Forgets every frame taken, as if just made.
    void Reset();

    // How long `frames` frames of input are at the mix rate.
    uint64_t OutputFrames(uint64_t frames) const;

private:
    bool IsPassing() const { return rate_ == uint32_t{kMixRate}; }
    size_t Run(const int16_t* in, size_t inFrames, size_t* used, int16_t* out, size_t outFrames);

    uint32_t rate_;
    int channels_;
    soxr_t soxr_ = nullptr;
    uint64_t taken_ = 0;  // input frames since the start
    uint64_t given_ = 0;  // output frames since the start
};

}  // namespace kestu
