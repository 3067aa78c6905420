// The mixer: saturating sums, restarts, end flags and the clock-driven rendering.
#include <gtest/gtest.h>

#include <memory>

#include "platform/host/AudioMixer.h"

namespace kestu {
namespace {

// Fills every channel of every frame with one value. A mixed sample then equals the sum of the
// values playing at that moment, wherever it is read.
std::shared_ptr<const SampleBlock> Constant(int16_t value, size_t frames) {
    return std::make_shared<const SampleBlock>(frames * kMixChannels, value);
}

// Writes the frame's own index into all its channels, so an output sample tells which source frame
// it came from. The index has to fit int16_t, which limits a ramp to 32768 frames.
std::shared_ptr<const SampleBlock> Ramp(size_t frames) {
    SampleBlock block;
    for (size_t i = 0; i < frames; ++i) block.insert(block.end(), kMixChannels, int16_t(i));
    return std::make_shared<const SampleBlock>(std::move(block));
}

// Pulls frames straight from the mixer, with no clock involved. Samples are interleaved: channel c
// of frame i is at i * kMixChannels + c.
SampleBlock Render(AudioMixer& mixer, size_t frames) {
    SampleBlock out(frames * kMixChannels);
    mixer.Render(out.data(), frames);
    return out;
}

// 30000 + 10000 = 40000 must stop at 32767, where wrapping would give -25536. The last case stays
// in range, so its exact sum of -20000 must come through.
TEST(AudioMixer, FullScaleVoicesClipInsteadOfWrapping) {
    struct Case {
        int16_t a, b, expected;
    } cases[] = {
        {32767, 32767, 32767},
        {-32768, -32768, -32768},
        {30000, 10000, 32767},
        {-30000, 10000, -20000},
    };
    for (const Case& c : cases) {
        // A new mixer for each case keeps the voices of the one before out of the sum.
        AudioMixer mixer;
        MixerVoice first(Constant(c.a, 8)), second(Constant(c.b, 8));
        mixer.Attach(&first);
        mixer.Attach(&second);
        mixer.Play(&first);
        mixer.Play(&second);
        for (int16_t s : Render(mixer, 8)) ASSERT_EQ(s, c.expected) << c.a << " + " << c.b;
    }
}

TEST(AudioMixer, PlayOfAPlayingVoiceStartsItAgainAtZero) {
    AudioMixer mixer;
    MixerVoice voice(Ramp(100));
    mixer.Attach(&voice);
    mixer.Play(&voice);
    SampleBlock out = Render(mixer, 40);
    EXPECT_EQ(out[39 * kMixChannels], 39);
    // Frame 40 is next. Going on would put 40 in the first sample, and so would a second copy laid
    // over the first (40 + 0); only a restart gives 0.
    mixer.Play(&voice);
    out = Render(mixer, 3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2 * kMixChannels + 1], 2);
}

TEST(AudioMixer, FlagDropsWithTheLastFrameAndSilenceFollows) {
    AudioMixer mixer;
    MixerVoice voice(Constant(1000, 2500));  // more than two mixing passes
    mixer.Attach(&voice);
    mixer.Play(&voice);
    // Stops one frame short of the end, so the next render holds the last frame followed by two of
    // silence.
    Render(mixer, 2499);
    EXPECT_TRUE(mixer.IsPlaying(&voice));
    SampleBlock out = Render(mixer, 3);
    EXPECT_FALSE(mixer.IsPlaying(&voice));
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[kMixChannels], 0);
}

// Both voices are started first, so silence shows that Stop and Detach each end a voice that was
// playing. A leak would read 500, 700 or 1200.
TEST(AudioMixer, DetachedAndStoppedVoicesAreSilent) {
    AudioMixer mixer;
    MixerVoice stopped(Constant(500, 10)), detached(Constant(700, 10));
    mixer.Attach(&stopped);
    mixer.Attach(&detached);
    mixer.Play(&stopped);
    mixer.Play(&detached);
    mixer.Stop(&stopped);
    mixer.Detach(&detached);
    for (int16_t s : Render(mixer, 10)) ASSERT_EQ(s, 0);
}

// A music stream that writes a constant, to see it summed with the voices, and counts the
// frames it was asked to render and to skip.
class ConstantMusic : public MusicStream {
public:
    explicit ConstantMusic(int16_t value) : value_(value) {}
    void Render(int16_t* out, size_t frames) override {
        std::fill(out, out + frames * kMixChannels, value_);
        rendered += frames;
    }
    // Only counts, so a test can tell skipped frames from rendered ones.
    void Skip(size_t frames) override { skipped += frames; }
    bool IsPlaying() const override { return true; }
    size_t rendered = 0;
    size_t skipped = 0;

private:
    int16_t value_;
};

TEST(AudioMixer, ClockDrivesRenderingAtFramesPerMillisecond) {
    AudioMixer mixer;
    double now = 5000;
    // The clock reads the local by reference, so adding to `now` is all it takes to let time pass.
    mixer.SetClock([&now] { return now; });
    SampleBlock captured;
    mixer.SetCapture(&captured);
    auto music = std::make_unique<ConstantMusic>(-3);
    // Ownership moves into the mixer below; this pointer stays behind to read the counters.
    ConstantMusic* stream = music.get();
    mixer.SetMusic(std::move(music));
    MixerVoice voice(Constant(10, 441));  // exactly 10 ms
    mixer.Attach(&voice);
    mixer.Play(&voice);

    // IsPlaying has to follow the clock by itself, as CatchUp is not called before it. 436 whole
    // frames are due, fewer than the voice's 441.
    now += 9.9;  // 436.59 frames
    EXPECT_TRUE(mixer.IsPlaying(&voice));
    // The fraction of a frame left over must carry on: 0.1 ms alone is 4.41 frames, and 436 + 4
    // would leave the voice one short of its end.
    now += 0.1;
    EXPECT_FALSE(mixer.IsPlaying(&voice));
    now += 1000;
    mixer.CatchUp();
    // 1010 ms at 44.1 frames each. The clock's starting value of 5000 adds nothing, since time
    // counts from where the clock stood.
    ASSERT_EQ(captured.size(), (441u + 44100u) * kMixChannels);
    EXPECT_EQ(stream->rendered, 441u + 44100u);
    // Voice and music sum to 10 - 3 = 7 up to frame 440, the voice's last; from 441 on the music
    // is alone.
    EXPECT_EQ(captured[0], 7);
    EXPECT_EQ(captured[440 * kMixChannels], 7);
    EXPECT_EQ(captured[441 * kMixChannels], -3);
}

// With no capture nobody hears the clock's frames: voices end at the frame they end at when
// rendered, and the music is told to skip what it was not asked to render, however long the
// clock ran.
TEST(AudioMixer, ClockWithoutCaptureMovesOnWithoutRendering) {
    AudioMixer mixer;
    double now = 5000;
    mixer.SetClock([&now] { return now; });
    auto music = std::make_unique<ConstantMusic>(-3);
    ConstantMusic* stream = music.get();
    mixer.SetMusic(std::move(music));
    MixerVoice shortVoice(Constant(10, 441)), longVoice(Constant(10, 3 * kMixRate));
    mixer.Attach(&shortVoice);
    mixer.Attach(&longVoice);
    mixer.Play(&shortVoice);
    mixer.Play(&longVoice);

    now += 9.9;
    EXPECT_TRUE(mixer.IsPlaying(&shortVoice));
    now += 0.1;
    EXPECT_FALSE(mixer.IsPlaying(&shortVoice));
    // Brings the total to 2999.9 ms, or 132295 whole frames of the long voice's 132300.
    now += 2990 - 0.1;
    EXPECT_TRUE(mixer.IsPlaying(&longVoice));
    now += 0.1;
    EXPECT_FALSE(mixer.IsPlaying(&longVoice));
    mixer.Play(&shortVoice);
    // One jump of five minutes has to end a 10 ms voice just as small steps do.
    now += 5 * 60'000.0;
    EXPECT_FALSE(mixer.IsPlaying(&shortVoice));
    EXPECT_EQ(stream->rendered, 0u);
    EXPECT_EQ(stream->skipped, size_t(3 + 5 * 60) * kMixRate);

    // A capture from now on gets every frame again.
    SampleBlock captured;
    mixer.SetCapture(&captured);
    mixer.Play(&shortVoice);
    // 20 ms are 882 frames. The rendered count starts from 0 here, so none of the frames skipped
    // earlier are rendered late.
    now += 20;
    mixer.CatchUp();
    EXPECT_EQ(stream->rendered, 882u);
    ASSERT_EQ(captured.size(), 882u * kMixChannels);
    EXPECT_EQ(captured[440 * kMixChannels], 7);
    EXPECT_EQ(captured[441 * kMixChannels], -3);
    // `captured` is declared after the mixer and so is destroyed first; this takes the pointer to
    // it away in time.
    mixer.SetCapture(nullptr);
}

}  // namespace
}  // namespace kestu
