// The one mixer: every sound effect voice and one music stream, 44100 Hz 16-bit stereo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestu {

// The output format of the whole player; sound files are converted to it once, at load.
constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;
constexpr double kMixFramesPerMs = kMixRate / 1000.0;
// Frames mixed in one pass: one block of the voices and the music, all the work the mixer does
// under one hold of its lock, however many frames the device asks for.
constexpr size_t kMixBlockFrames = 1024;

// Interleaved stereo samples at the mix rate, shared by a loaded sound and the voice playing it.
using SampleBlock = std::vector<int16_t>;

// One sound effect voice: a sample block played once from its start.
class MixerVoice {
public:
    explicit MixerVoice(std::shared_ptr<const SampleBlock> samples);
    size_t GetFrameCount() const { return samples_->size() / kMixChannels; }

private:
    friend class AudioMixer;
    // Moves on by up to `frames` and answers how many it passed; the flag drops in the very
    // step that passes the last frame.
    size_t Advance(size_t frames);
    std::shared_ptr<const SampleBlock> samples_;
    size_t position_ = 0;  // next frame to mix
    bool playing_ = false;
};

// A music source the mixer pulls; it renders on the audio thread, under the mixer's lock, a
// block of at most kMixBlockFrames at a time.
class MusicStream {
public:
    virtual ~MusicStream() = default;
    // Writes `frames` interleaved stereo frames; silence once the music has ended.
    virtual void Render(int16_t* out, size_t frames) = 0;
    // Moves on by `frames` that nobody hears, at a cost that does not grow with them: a music
    // played once comes that much nearer its end; a looping one may stay where it is.
    virtual void Skip(size_t frames) = 0;
    // True while the music still sounds (a looping music never ends).
    virtual bool IsPlaying() const = 0;
};

// Renders voices and music into one saturating sum. The audio device pulls `Render` from its
// own thread; the main thread changes voices and music through the other entries, all under one
// lock. Without a device the mixer is driven by a clock instead: every entry first catches up
// with the frames that the clock has passed, so sounds end on time and music advances as if
// heard. Those frames are rendered only into a capture; with none, nobody hears them, and the
// voices and the music move on by arithmetic, however long the clock ran since the last entry.
class AudioMixer {
public:
    AudioMixer() = default;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Device side: mixes `frames` frames into `out` (interleaved stereo), taking the lock for
    // one block at a time.
    void Render(int16_t* out, size_t frames);

    // Drive the mixer from a millisecond clock (no device, or the headless host); null stops it.
    void SetClock(std::function<double()> nowMs);
    bool IsClockDriven() const;
    // Keeps every clock-rendered frame in `capture` (tests); null drops them.
    void SetCapture(SampleBlock* capture);
    // Catches up with what the clock has passed; every entry below does this first.
    void CatchUp();

    // A voice is known to the mixer from `Attach` to `Detach`; the owner keeps it alive.
    void Attach(MixerVoice* voice);
    void Detach(MixerVoice* voice);
    // Stops the voice, rewinds it and plays it once.
    void Play(MixerVoice* voice);
    void Stop(MixerVoice* voice);
    bool IsPlaying(const MixerVoice* voice);

    // Replaces the music; the old stream is destroyed outside the lock. Null: no music.
    void SetMusic(std::unique_ptr<MusicStream> music);
    bool IsMusicPlaying();
    // How many streams SetMusic has started so far: a restart shows as a new count.
    uint64_t MusicStarts();

private:
    void RenderLocked(int16_t* out, size_t frames);
    void CatchUpLocked();
    // Moves the voices and the music on by frames that are not rendered.
    void SkipLocked(uint64_t frames);

    std::mutex lock_;
    std::vector<MixerVoice*> voices_;
    std::unique_ptr<MusicStream> music_;
    std::vector<int32_t> sum_;           // mixing accumulator, reused between calls
    std::vector<int16_t> musicScratch_;  // one block of music, reused
    std::vector<int16_t> clockScratch_;  // clock-driven output on its way to the capture
    std::function<double()> clock_;
    double clockStartMs_ = 0;
    uint64_t clockFrames_ = 0;  // frames caught up with since the clock was set
    SampleBlock* capture_ = nullptr;
    uint64_t musicStarts_ = 0;
};

// The process-wide mixer that the device, the sound effects and the music share.
AudioMixer& GetMixer();

}  // namespace kestu
