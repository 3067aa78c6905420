// The one mixer: every sound effect voice and one music stream, 44100 Hz 16-bit stereo.
#include "platform/host/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace kestu {

namespace {

// Milliseconds times 44.1 is rarely exact in binary; a whole frame must not be lost to that.
constexpr double kFrameEpsilon = 1e-6;

// Two samples of 30000 and 10000 add up to 40000 and come out as 32767; a plain cast would wrap to
// -25536, a loud click.
int16_t Clamp16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

}  // namespace

MixerVoice::MixerVoice(std::shared_ptr<const SampleBlock> samples) : samples_(std::move(samples)) {
    // An empty block stands in for null, so the other methods need no null test. Play leaves such
    // a voice stopped.
    if (!samples_) samples_ = std::make_shared<const SampleBlock>();
}

size_t MixerVoice::Advance(size_t frames) {
    // position_ never passes the frame count, so the subtraction cannot wrap. A voice of 1500
    // frames passes 1024 in the first block, then 476, and stops there.
    const size_t take = std::min(GetFrameCount() - position_, frames);
    position_ += take;
    if (position_ >= GetFrameCount()) playing_ = false;
    return take;
}

void AudioMixer::Render(int16_t* out, size_t frames) {
    // The game thread waits at most one block's work for the lock, however large the
    // device's buffer.
    for (size_t done = 0; done < frames; done += kMixBlockFrames) {
        // Taken anew for each block, so a change from another thread can take effect between two
        // blocks of one request.
        std::lock_guard<std::mutex> guard(lock_);
        RenderLocked(out + done * kMixChannels, std::min(frames - done, kMixBlockFrames));
    }
}

void AudioMixer::RenderLocked(int16_t* out, size_t frames) {
    while (frames > 0) {
        const size_t n = std::min(frames, kMixBlockFrames);
        const size_t samples = n * kMixChannels;
        sum_.assign(samples, 0);
        for (MixerVoice* voice : voices_) {
            if (!voice->playing_) continue;
            // The source address is taken before Advance moves position_ past these frames.
            const int16_t* src = voice->samples_->data() + voice->position_ * kMixChannels;
            const size_t take = voice->Advance(n);
            // A voice that ends inside the block adds only what it had left; the rest of the sum
            // is untouched.
            for (size_t i = 0; i < take * kMixChannels; ++i) sum_[i] += src[i];
        }
        if (music_) {
            musicScratch_.resize(samples);
            music_->Render(musicScratch_.data(), n);
            for (size_t i = 0; i < samples; ++i) sum_[i] += musicScratch_[i];
        }
        // Clamping waits for the full 32-bit sum, so loud voices of opposite sign can still cancel
        // out.
        for (size_t i = 0; i < samples; ++i) out[i] = Clamp16(sum_[i]);
        out += samples;
        frames -= n;
    }
}

// Counting restarts from the new clock's present reading. The clock is called with the lock held,
// so it must not call back into the mixer.
void AudioMixer::SetClock(std::function<double()> nowMs) {
    std::lock_guard<std::mutex> guard(lock_);
    clock_ = std::move(nowMs);
    clockFrames_ = 0;
    if (clock_) clockStartMs_ = clock_();
}

bool AudioMixer::IsClockDriven() const {
    return static_cast<bool>(clock_);
}

void AudioMixer::SetCapture(SampleBlock* capture) {
    std::lock_guard<std::mutex> guard(lock_);
    // Frames due before the switch still belong to the old capture.
    CatchUpLocked();
    capture_ = capture;
}

void AudioMixer::CatchUp() {
    std::lock_guard<std::mutex> guard(lock_);
    CatchUpLocked();
}

void AudioMixer::CatchUpLocked() {
    if (!clock_) return;
    const double elapsed = clock_() - clockStartMs_;
    // Written as a negation so that a NaN is turned away along with zero and negative times.
    if (!(elapsed > 0)) return;
    // The total is worked out from the start each time, so fractions do not add up to drift: 15 ms
    // gives 661 frames (661.5 cut down), and 20 ms gives 882, hence 221 more.
    const uint64_t due =
        static_cast<uint64_t>(std::floor(elapsed * kMixFramesPerMs + kFrameEpsilon));
    // Nothing to do within the same frame, or when the clock has stepped back.
    if (due <= clockFrames_) return;
    if (!capture_) {
        // Rendering what nobody hears would cost the game thread the whole quiet spell at once.
        SkipLocked(due - clockFrames_);
        clockFrames_ = due;
        return;
    }
    while (clockFrames_ < due) {
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(due - clockFrames_, kMixBlockFrames));
        clockScratch_.resize(n * kMixChannels);
        RenderLocked(clockScratch_.data(), n);
        if (capture_) capture_->insert(capture_->end(), clockScratch_.begin(), clockScratch_.end());
        clockFrames_ += n;
    }
}

void AudioMixer::SkipLocked(uint64_t frames) {
    const size_t n = static_cast<size_t>(frames);
    for (MixerVoice* voice : voices_) {
        if (voice->playing_) voice->Advance(n);
    }
    if (music_) music_->Skip(n);
}

void AudioMixer::Attach(MixerVoice* voice) {
    std::lock_guard<std::mutex> guard(lock_);
    // Time that passed before the voice was known must not move it.
    CatchUpLocked();
    // A voice listed twice would be mixed twice and advance at double speed.
    if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end()) voices_.push_back(voice);
}

// The voice must still be alive here, as catching up may move it. Once this returns, the mixer
// holds no pointer to it and the owner can free it.
void AudioMixer::Detach(MixerVoice* voice) {
    std::lock_guard<std::mutex> guard(lock_);
    CatchUpLocked();
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void AudioMixer::Play(MixerVoice* voice) {
    std::lock_guard<std::mutex> guard(lock_);
    // Catching up after the rewind would charge the new sound for time before its start.
    CatchUpLocked();
    voice->position_ = 0;
    voice->playing_ = voice->GetFrameCount() > 0;
}

void AudioMixer::Stop(MixerVoice* voice) {
    std::lock_guard<std::mutex> guard(lock_);
    CatchUpLocked();
    voice->playing_ = false;
}

bool AudioMixer::IsPlaying(const MixerVoice* voice) {
    std::lock_guard<std::mutex> guard(lock_);
    // With a clock, this is what ends a sound on time: 441 frames started at 0 ms read as stopped
    // at 10 ms.
    CatchUpLocked();
    return voice->playing_;
}

void AudioMixer::SetMusic(std::unique_ptr<MusicStream> music) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The time up to now is charged to the old stream, not the new one.
        CatchUpLocked();
        std::swap(music_, music);
        // Setting null ends the music without counting as a start.
        if (music_) ++musicStarts_;
    }
    // `music` now holds the old stream: freeing a synthesizer can take a while.
}

bool AudioMixer::IsMusicPlaying() {
    std::lock_guard<std::mutex> guard(lock_);
    CatchUpLocked();
    return music_ && music_->IsPlaying();
}

uint64_t AudioMixer::MusicStarts() {
    // No catching up here, since the count does not depend on time.
    std::lock_guard<std::mutex> guard(lock_);
    return musicStarts_;
}

AudioMixer& GetMixer() {
    static AudioMixer mixer;
    return mixer;
}

}  // namespace kestu
