// Every sound at its own rate: effects and MP3 music of every rate as the mixer plays them, an
// MP3 whose rate changes inside the file, and the work of one block of music.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/Mp3Music.h"
#include "platform/Music.h"
#include "platform/Sound.h"
#include "tests/platform/AudioAnalysis.h"
#include "tests/platform/AudioFixture.h"
#include "tests/platform/Mp3Encode.h"

namespace kestu::testing {
namespace {

using pack::ToneSpec;

constexpr int kToneMs = 400;
constexpr double kAmplitude = 0.5 * 32767;
// The spectrum is read over 186 ms from the tone's first quarter, well inside it.
constexpr size_t kSpectrumFrames = 8192;
// How far below the tone its images must lie, and a tone beyond the mix's band.
constexpr double kImageFloorDb = -60;

// Where a conversion without a low-pass puts copies of a tone `f` of a file at `rate`: around
// the first two multiples of the rate, folded into the mix's band, and the tone itself folded
// when it lies beyond that band.
std::vector<double> Images(int rate, double f) {
    std::vector<double> images;
    for (int k = 0; k <= 2; ++k) {
        for (double x : {k * rate - f, k * rate + f}) {
            x = std::fmod(x, double(kMixRate));
            if (x > kMixRate / 2.0) x = kMixRate - x;
            if (std::abs(x - f) > 200 && x > 50 && x < kMixRate / 2.0 - 50) images.push_back(x);
        }
    }
    return images;
}

class ResamplingTest : public AudioFixture {
protected:
    void Start() {
        WriteProject();
        InitSound();
        InitMusic();
    }
    void TearDown() override {
        ShutDownMusic();
        ShutDownSound();
    }
};

// A tone high in the file's band, where linear interpolation lets its images through nearly
// whole: the effect or the music comes out at its pitch and level, as long as the file to the
// frame, with every image at least 60 dB below it.
TEST_F(ResamplingTest, EffectsAndMusicOfEveryRatePlayTheirToneAlone) {
    struct Case {
        std::string name;
        ToneSpec tone;
        bool mp3;
    };
    std::vector<Case> cases;
    const struct {
        int rate;
        double tone;
    } waveRates[] = {{8000, 3000},   {11025, 4000},  {22050, 9000},
                     {32000, 12000}, {48000, 15000}, {96000, 15000}};
    for (const auto& r : waveRates) {
        for (const int bits : {8, 16}) {
            for (const int channels : {1, 2}) {
                std::string name = "W";
                for (const int n : {r.rate, bits, channels}) name.append(std::to_string(n)) += '_';
                cases.push_back(
                    {name + ".wav", {r.tone, kToneMs, r.rate, bits, channels, 0.5}, false});
            }
        }
    }
    cases.push_back({"M8000.mp3", {2500, kToneMs, 8000, 16, 1, 0.5}, true});
    cases.push_back({"M22050.mp3", {7000, kToneMs, 22050, 16, 2, 0.5}, true});
    cases.push_back({"M48000.mp3", {10000, kToneMs, 48000, 16, 1, 0.5}, true});
    for (const Case& c : cases) {
        if (c.mp3) {
            files.Add("SOUND/" + c.name, EncodeMp3(c.tone));
        } else {
            sounds.AddTone("SOUND/" + c.name, c.tone);
        }
    }
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Capture();
        ASSERT_TRUE(c.mp3 ? PlayMusicFile(c.name.c_str(), false)
                          : PlaySoundFile(c.name.c_str(), false));
        Advance(kToneMs + 200);
        const size_t sourceFrames = size_t(c.tone.rate) * kToneMs / 1000;
        const size_t length = sourceFrames * kMixRate / size_t(c.tone.rate);
        if (!c.mp3) {
            EXPECT_EQ(g_soundCache->buffer.soundBuffer->GetFrameCount(), length);
        }
        // Nothing after the last frame, and the tone up to its last period.
        EXPECT_EQ(SoundingSpan(captured).last, length);
        EXPECT_GE(SoundingSpan(captured, int(kAmplitude / 2)).last,
                  length - size_t(kMixRate / c.tone.frequency) - 1);
        const size_t from = length / 4;
        for (int channel = 0; channel < kMixChannels; ++channel) {
            SCOPED_TRACE("channel " + std::to_string(channel));
            EXPECT_NEAR(Frequency(captured, from, length * 3 / 4, channel), c.tone.frequency,
                        c.tone.frequency * 0.001);
            const double tone =
                Amplitude(captured, from, kSpectrumFrames, c.tone.frequency, channel);
            // The encoder takes about 0.45 dB off an MP3's tone.
            EXPECT_NEAR(Decibels(tone / kAmplitude), 0, c.mp3 ? 1.0 : 0.5);
            for (const double image : Images(c.tone.rate, c.tone.frequency)) {
                const double level =
                    Decibels(Amplitude(captured, from, kSpectrumFrames, image, channel) / tone);
                EXPECT_LE(level, kImageFloorDb) << "image at " << image << " Hz";
            }
        }
    }
}

// A 30 kHz tone in a 96 kHz file cannot be heard as made; it must not come out folded into the
// mix's band either.
TEST_F(ResamplingTest, ATonePastTheMixBandStaysUnheard) {
    const ToneSpec high{30000, kToneMs, 96000, 16, 2, 0.5};
    sounds.AddTone("SOUND/High.wav", high);
    Start();
    Capture();
    ASSERT_TRUE(PlaySoundFile("High.wav", false));
    Advance(kToneMs);
    const std::vector<double> images = Images(high.rate, high.frequency);
    ASSERT_FALSE(images.empty());
    for (const double image : images) {
        const double level = Amplitude(captured, kMixRate / 10, kSpectrumFrames, image);
        EXPECT_LE(Decibels(level / kAmplitude), kImageFloorDb) << image << " Hz";
    }
}

// The pitch of every 10 ms of `s` in which the tone sounds throughout (each quarter of the span
// reaches half the tone's amplitude); the joins of parts, silent or mixed, are left out.
std::vector<double> PitchesWhereTheToneSounds(const SampleBlock& s, size_t* windows) {
    constexpr size_t kSpan = 441;
    std::vector<double> pitches;
    for (size_t first = 0; (first + kSpan) * kMixChannels <= s.size(); first += kSpan) {
        bool sounds = true;
        for (size_t q = 0; q < 4 && sounds; ++q) {
            int peak = 0;
            for (size_t i = first + q * kSpan / 4; i < first + (q + 1) * kSpan / 4; ++i)
                peak = std::max(peak, std::abs(int(s[i * kMixChannels])));
            sounds = peak > kAmplitude / 2;
        }
        if (sounds) pitches.push_back(Frequency(s, first, first + kSpan));
    }
    *windows = s.size() / kMixChannels / kSpan;
    return pitches;
}

// Two files joined, as authors chain a prelude and a loop: a 44.1 kHz part and a 22.05 kHz part
// of the same 1 kHz tone. The decoder tells of the change with the last samples of the old
// rate; they and the new part each play at their own rate, once and across a loop's seam.
TEST_F(ResamplingTest, AnMp3WhoseRateChangesPlaysEachPartAtItsPitch) {
    std::vector<uint8_t> joined = EncodeMp3({1000, 500, 44100, 16, 1, 0.5});
    const std::vector<uint8_t> second = EncodeMp3({1000, 500, 22050, 16, 1, 0.5});
    joined.insert(joined.end(), second.begin(), second.end());
    files.Add("SOUND/Joined.mp3", joined);
    Start();
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        Capture();
        ASSERT_TRUE(PlayMusicFile("Joined.mp3", loop));
        Advance(loop ? 2600 : 1300);
        size_t windows = 0;
        const std::vector<double> pitches = PitchesWhereTheToneSounds(captured, &windows);
        for (const double pitch : pitches) EXPECT_NEAR(pitch, 1000, 20);
        // Both parts sound for nearly their length (each is about 50 spans): all but the joins.
        EXPECT_GE(pitches.size(), (loop ? 2 * 90u : 90u)) << windows << " spans";
        EXPECT_EQ(GetMixer().IsMusicPlaying(), loop);
    }
}

// Between the mixer and an MP3 stream: the frames of each block asked, and the calls into the
// decoder that block cost.
class BlockProbe : public MusicStream {
public:
    explicit BlockProbe(std::unique_ptr<Mp3Stream> mp3) : mp3_(std::move(mp3)) {}
    void Render(int16_t* out, size_t frames) override {
        const uint64_t before = mp3_->GetDecoderCalls();
        mp3_->Render(out, frames);
        blocks.push_back({frames, mp3_->GetDecoderCalls() - before});
    }
    void Skip(size_t frames) override { mp3_->Skip(frames); }
    bool IsPlaying() const override { return mp3_->IsPlaying(); }

    struct Block {
        size_t frames;
        uint64_t decoderCalls;
    };
    std::vector<Block> blocks;

private:
    std::unique_ptr<Mp3Stream> mp3_;
};

// A looping MP3 of one sample would start again with every frame of the mix. The device asks
// for four blocks at a time; the mixer renders them one by one, and no block costs more decoder
// calls than the bound, which this file reaches in every block.
TEST(Mp3Blocks, ALoopOfOneSampleCostsEachBlockNoMoreThanTheBound) {
    const std::vector<uint8_t> mp3 = EncodeOneSampleMp3();
    ASSERT_FALSE(mp3.empty()) << "the lame encoder (package lame) is needed";
    std::unique_ptr<Mp3Stream> stream = Mp3Stream::Open(mp3, true);
    ASSERT_TRUE(stream);
    auto probe = std::make_unique<BlockProbe>(std::move(stream));
    const BlockProbe& blocks = *probe;

    AudioMixer mixer;
    mixer.SetMusic(std::move(probe));
    constexpr size_t kDeviceFrames = 4 * kMixBlockFrames;
    constexpr int kAsks = 25;  // 2.3 s
    SampleBlock out(kDeviceFrames * kMixChannels);
    for (int ask = 0; ask < kAsks; ++ask) mixer.Render(out.data(), kDeviceFrames);
    ASSERT_EQ(blocks.blocks.size(), size_t(kAsks) * 4);
    for (const BlockProbe::Block& block : blocks.blocks) {
        EXPECT_EQ(block.frames, kMixBlockFrames);
        EXPECT_EQ(block.decoderCalls, Mp3Stream::kMaxDecoderCallsPerBlock);
    }
    EXPECT_TRUE(mixer.IsMusicPlaying());
}

}  // namespace
}  // namespace kestu::testing
