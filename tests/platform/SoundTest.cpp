// Sound effects on the headless host: the cache, waiting, the mix, bad files, the request log.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/PathResolver.h"
#include "platform/Sound.h"
#include "platform/WaveFile.h"
#include "platform/host/TextCodec.h"
#include "tests/platform/AudioAnalysis.h"
#include "tests/platform/AudioFixture.h"

namespace kestu::testing {
namespace {

using pack::MakeToneWave;
using pack::ToneSpec;

class SoundTest : public AudioFixture {
protected:
    void Start() {
        WriteProject();
        ASSERT_TRUE(InitSound());
        Capture();
    }
    void TearDown() override {
        ShutDownSound();
        g_soundWaitKeepAlive = nullptr;
        g_soundWaitRebase = nullptr;
    }
    static int CacheSize() { return CRecord::Count(g_soundCache); }
};

SampleBlock Converted(const ToneSpec& tone) {
    const std::vector<uint8_t> file = MakeToneWave(tone);
    MemoryWaveSource source(file.data(), file.size());
    WaveData wave;
    EXPECT_TRUE(ReadWaveFile(source, &wave));
    return *ConvertWave(source, wave);
}

TEST_F(SoundTest, ShortNamesAreRefusedAndCaseVariantsShareAnEntry) {
    sounds.AddTone("SOUND/x.wa", {});
    sounds.AddTone("SOUND/x.wav", {});
    sounds.AddTone("SOUND/Tone.wav", {440, 100});
    Start();
    EXPECT_FALSE(PlaySoundFile("x.wa", false));
    EXPECT_FALSE(PlaySoundFile("", false));
    EXPECT_EQ(CacheSize(), 0);
    EXPECT_TRUE(PlaySoundFile("x.wav", false));
    EXPECT_TRUE(PlaySoundFile("Tone.wav", false));
    Advance(150);
    EXPECT_TRUE(PlaySoundFile("TONE.WAV", false));
    EXPECT_TRUE(PlaySoundFile("tone.Wav", false));  // while playing: a second entry
    EXPECT_EQ(CacheSize(), 3);
    Advance(150);
    EXPECT_TRUE(PlaySoundFile("tOnE.wAv", false));
    EXPECT_EQ(CacheSize(), 3);
    // After any load the current folder is the project's sound folder.
    EXPECT_EQ(std::filesystem::path(GetPathResolver().GetCurrentFolder()).parent_path().filename(),
              "SOUND");
}

TEST_F(SoundTest, RequestsWhilePlayingMixAsManyVoices) {
    const ToneSpec tone{441, 100, 44100, 16, 1, 0.25};
    sounds.AddTone("SOUND/Hit.wav", tone);
    Start();
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(PlaySoundFile("Hit.wav", false));
        Advance(10);  // 441 frames between the requests
    }
    EXPECT_EQ(CacheSize(), 3);
    Advance(200);
    const SampleBlock one = Converted(tone);
    const size_t length = one.size() / kMixChannels;
    ASSERT_GE(captured.size(), (length + 882) * kMixChannels);
    for (size_t i = 0; i < length + 882; ++i) {
        int expected = 0;
        for (size_t start : {0, 441, 882}) {
            if (i >= start && i - start < length) expected += one[(i - start) * kMixChannels];
        }
        ASSERT_EQ(captured[i * kMixChannels], expected) << "frame " << i;
    }
}

TEST_F(SoundTest, TheSixtyFifthSoundDropsTheLeastRecentlyUsed) {
    auto name = [](int i) { return std::string("S") + std::to_string(100 + i) + ".wav"; };
    for (int i = 0; i < 65; ++i) sounds.AddTone("SOUND/" + name(i), {440, 10});
    Start();
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(PlaySoundFile(name(i).c_str(), false));
    EXPECT_EQ(CacheSize(), 64);
    Advance(50);

    // A cached sound plays without its file.
    std::filesystem::remove(Game() / "SOUND" / name(1));
    EXPECT_TRUE(PlaySoundFile(name(1).c_str(), false));
    EXPECT_EQ(CacheSize(), 64);
    // The 65th distinct sound pushes out sound 0, now the least recently used.
    EXPECT_TRUE(PlaySoundFile(name(64).c_str(), false));
    EXPECT_EQ(CacheSize(), 64);
    Advance(50);
    const auto s0 = Game() / "SOUND" / name(0);
    const auto kept = folder.Path() / "kept.wav";
    std::filesystem::rename(s0, kept);
    EXPECT_FALSE(PlaySoundFile(name(0).c_str(), false));  // it must come from the file again
    std::filesystem::rename(kept, s0);
    EXPECT_TRUE(PlaySoundFile(name(0).c_str(), false));
    EXPECT_EQ(CacheSize(), 64);
    // A request that fails still costs the full cache its 64th entry, and nothing else.
    const std::string front = g_soundCache->name.text;
    EXPECT_FALSE(PlaySoundFile("Missing.wav", false));
    EXPECT_EQ(CacheSize(), 63);
    EXPECT_EQ(g_soundCache->name.text, front);
}

TEST_F(SoundTest, WaitReturnsOnlyAfterTheSoundHasEnded) {
    sounds.AddTone("SOUND/Long.wav", {440, 250});
    Start();
    static int keptAlive, rebased;
    keptAlive = rebased = 0;
    g_soundWaitKeepAlive = [] { ++keptAlive; };
    g_soundWaitRebase = [] { ++rebased; };
    const double start = host.NowMs();
    EXPECT_TRUE(PlaySoundFile("Long.wav", true));
    EXPECT_GE(host.NowMs() - start, 250.0);
    EXPECT_LT(host.NowMs() - start, 252.0);
    EXPECT_FALSE(g_soundCache->IsPlaying());
    EXPECT_GT(keptAlive, 200);
    EXPECT_EQ(rebased, 1);
    // Without wait the clock does not move.
    const double before = host.NowMs();
    EXPECT_TRUE(PlaySoundFile("Long.wav", false));
    EXPECT_EQ(host.NowMs(), before);
}

TEST_F(SoundTest, TheMixHasTheTonesFrequencyAndLength) {
    struct Case {
        int bits, channels, rate;
    } cases[] = {{8, 1, 22050}, {8, 2, 44100}, {16, 1, 44100}, {16, 2, 22050}};
    for (const Case& c : cases) {
        const std::string name = std::string("T") + std::to_string(c.bits) + "_" +
                                 std::to_string(c.channels) + "_" + std::to_string(c.rate) + ".wav";
        sounds.AddTone("SOUND/" + name, {660, 120, c.rate, c.bits, c.channels, 0.5});
    }
    Start();
    for (const Case& c : cases) {
        const std::string name = std::string("T") + std::to_string(c.bits) + "_" +
                                 std::to_string(c.channels) + "_" + std::to_string(c.rate) + ".wav";
        SCOPED_TRACE(name);
        Capture();
        ASSERT_TRUE(PlaySoundFile(name.c_str(), false));
        Advance(300);
        const Span span = SoundingSpan(captured, 200);
        EXPECT_NEAR(double(span.Length()), 120 * 44.1, 40);
        EXPECT_NEAR(Frequency(captured, span.first, span.last), 660, 4);
        EXPECT_NEAR(Rms(captured, span.first, span.last, 1), 0.5 * 32767 / std::sqrt(2.0), 400);
        // Nothing after the end: the voice is done.
        EXPECT_LE(SoundingSpan(captured, 0).last, size_t(120 * 44.1) + 2);
    }
}

TEST_F(SoundTest, EightBitSilenceMixesToSilence) {
    sounds.AddTone("SOUND/Quiet.wav", {0, 100, 22050, 8, 1, 0.0});
    Start();
    ASSERT_TRUE(PlaySoundFile("Quiet.wav", false));
    Advance(150);
    ASSERT_FALSE(captured.empty());
    EXPECT_EQ(SoundingSpan(captured, 0).Length(), 0u);
}

TEST_F(SoundTest, UnplayableFilesAnswerFalseAndChangeNothing) {
    std::vector<uint8_t> float32 = MakeToneWave({});
    float32[20] = 3;  // format tag 3: floating-point samples
    files.Add("SOUND/Float.wav", float32);
    files.Add("SOUND/Empty.wav", {});
    files.Add("SOUND/Folder.wav/inside.wav", MakeToneWave({}));
    files.Add("SOUND/Noise.wav", pack::Bytes(std::string_view("RIFF\x10\0\0\0WAVEjunkjunk", 20)));
    sounds.AddTone("SOUND/Good.wav", {});
    sounds.AddTone("Outside.wav", {});
    Start();
    // A file beside the project folder, reachable only by leaving it.
    std::filesystem::copy_file(Game() / "Outside.wav", folder.Path() / "Above.wav");
    ASSERT_TRUE(PlaySoundFile("Good.wav", false));
    for (const char* name : {"Float.wav", "Empty.wav", "Folder.wav", "Noise.wav", "Missing.wav",
                             "..\\..\\Above.wav", "../../Above.wav", "/etc/passwd"}) {
        EXPECT_FALSE(PlaySoundFile(name, false)) << name;
        EXPECT_EQ(CacheSize(), 1) << name;
    }
    // Inside the project ".." is an ordinary path.
    EXPECT_TRUE(PlaySoundFile("..\\Outside.wav", false));
}

TEST_F(SoundTest, AProjectWithoutASoundFolderPlaysNothing) {
    sounds.AddTone("DATA/Tone.wav", {});
    Start();
    EXPECT_FALSE(PlaySoundFile("Tone.wav", false));
    EXPECT_EQ(CacheSize(), 0);
}

TEST_F(SoundTest, EachRequestLogsOneLine) {
    sounds.AddTone("SOUND/Enter.wav", {440, 20});
    sounds.AddTone("SOUND/決定.wav", {440, 20});
    Start();
    PlaySoundFile("Enter.wav", false);
    PlaySoundFile(Cp932Literal("決定.wav").c_str(), true);
    PlaySoundFile("No\"pe.wav", false);
    PlaySoundFile(".wav", true);
    const std::vector<std::string> expected = {
        R"(sound "Enter.wav" wait=0 -> 1)",
        R"(sound "決定.wav" wait=1 -> 1)",
        R"(sound "No\"pe.wav" wait=0 -> 0)",
        R"(sound ".wav" wait=1 -> 0)",
    };
    EXPECT_EQ(host.AudioLines(), expected);
}

// A host whose audio device does not open.
class NoDeviceHost : public HeadlessHost {
public:
    bool OpenAudio(AudioMixer&) override { return false; }
};

TEST_F(SoundTest, WithoutADeviceSoundsKeepTheirAnswersAndTiming) {
    sounds.AddTone("SOUND/Long.wav", {440, 200});
    WriteProject();
    NoDeviceHost noDevice;
    noDevice.SetBoxSink(nullptr);
    noDevice.QueueBoxAnswer(BoxAnswer::Ok);
    ScopedHost scoped(noDevice);
    EXPECT_FALSE(InitSound());
    ASSERT_EQ(noDevice.BoxLines().size(), 1u);
    EXPECT_EQ(noDevice.BoxLines()[0], R"(box "エラー" "DirectSoundの初期化に失敗しました." -> OK)");
    EXPECT_EQ(g_directSound, nullptr);
    const double start = noDevice.NowMs();
    EXPECT_TRUE(PlaySoundFile("Long.wav", true));
    EXPECT_GE(noDevice.NowMs() - start, 200.0);
    EXPECT_LT(noDevice.NowMs() - start, 202.0);
    ShutDownSound();
}

}  // namespace
}  // namespace kestu::testing
