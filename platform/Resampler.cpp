// The player's one rate conversion: 16-bit frames of any rate to the mix rate, band-limited.
#include "platform/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cstring>

namespace kestu {

namespace {

static_assert(kMixChannels == 2, "a mono conversion is widened to the mix's two channels");

// Medium quality: a stopband 16 bits down, all that 16-bit output can show, and a passband to
// 91.6% of the source's Nyquist frequency, linear in phase. The low recipe's passband ends at
// 67.6%, which takes 3 dB off a 9 kHz tone of a 22,050 Hz effect; the high ones are finer than
// 16 bits can carry.
constexpr unsigned long kQuality = SOXR_MQ;

// A mono conversion writes its frames into the first half of the stereo output; spreading
// them from the back never overwrites one not yet read.
void WidenMono(int16_t* out, size_t frames) {
    for (size_t i = frames; i-- > 0;) {
        out[i * 2] = out[i];
        out[i * 2 + 1] = out[i];
    }
}

}  // namespace

Resampler::Resampler(uint32_t rate, int channels) : rate_(rate), channels_(channels) {
    if (IsPassing()) return;
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    // Dither would turn digital silence into noise.
    io.flags = SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(kQuality, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(rate_, kMixRate, unsigned(channels_), &error, &io, &quality, &runtime);
    if (error) {
        soxr_delete(soxr_);
        soxr_ = nullptr;
    }
}

Resampler::~Resampler() {
    soxr_delete(soxr_);
}

size_t Resampler::Process(const int16_t* in, size_t inFrames, size_t* used, int16_t* out,
                          size_t outFrames) {
    size_t made = 0;
    if (IsPassing()) {
        made = std::min(inFrames, outFrames);
        std::memcpy(out, in, made * static_cast<size_t>(channels_) * sizeof(int16_t));
        if (channels_ == 1) WidenMono(out, made);
        *used = made;
    } else {
        made = Run(in, inFrames, used, out, outFrames);
    }
    taken_ += *used;
    given_ += made;
    return made;
}

size_t Resampler::Drain(int16_t* out, size_t outFrames) {
    // The filter's tail is cut at the sound's length, or made up with silence where rounding
    // left it a frame short.
    const uint64_t length = OutputFrames(taken_);
    const size_t owed =
        static_cast<size_t>(std::min<uint64_t>(outFrames, length > given_ ? length - given_ : 0));
    if (owed == 0) return 0;
    size_t used = 0;
    size_t made = IsPassing() ? 0 : Run(nullptr, 0, &used, out, owed);
    if (made == 0) {
        std::fill(out, out + owed * kMixChannels, int16_t{0});
        made = owed;
    }
    given_ += made;
    return made;
}

size_t Resampler::Run(const int16_t* in, size_t inFrames, size_t* used, int16_t* out,
                      size_t outFrames) {
    *used = 0;
    if (!soxr_) return 0;
    size_t written = 0;
    if (soxr_process(soxr_, in, inFrames, used, out, outFrames, &written) != nullptr) {
        *used = inFrames;  // a failed conversion drops its input instead of stalling
        return 0;
    }
    if (channels_ == 1) WidenMono(out, written);
    return written;
}

void Resampler::Reset() {
    if (soxr_) soxr_clear(soxr_);
    taken_ = 0;
    given_ = 0;
}

uint64_t Resampler::OutputFrames(uint64_t frames) const {
    return frames * kMixRate / rate_;
}

}  // namespace kestu
