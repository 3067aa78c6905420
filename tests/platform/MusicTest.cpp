// Music on the headless host: the answers, push and pop, MIDI through the synthesizer, MP3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "platform/Music.h"
#include "platform/Sound.h"
#include "platform/host/TextCodec.h"
#include "tests/platform/AudioAnalysis.h"
#include "tests/platform/AudioFixture.h"

namespace kestu::testing {
namespace {

using pack::MidiNote;
using pack::MidiSpec;
using pack::ToneSpec;

// Four notes of half a second each: two seconds of music.
MidiSpec Tune(int program = 0) {
    MidiSpec midi;
    midi.bpm = 120;
    midi.program = program;
    for (int key : {60, 64, 67, 72}) midi.notes.push_back({key, 480, 110});
    return midi;
}

// An MP3 of the tone, made by the encoder from a WAV we wrote.
std::vector<uint8_t> EncodeMp3(const ToneSpec& tone) {
    pack::TempFolder scratch;
    const auto wav = scratch.Path() / "tone.wav";
    const auto mp3 = scratch.Path() / "tone.mp3";
    const std::vector<uint8_t> bytes = pack::MakeToneWave(tone);
    std::ofstream(wav, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string command = "lame --quiet -b 64 '" + wav.string() + "' '" + mp3.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the lame encoder (package lame) is needed";
    std::ifstream in(mp3, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class MusicTest : public AudioFixture {
protected:
    void Start(const std::vector<std::string>& soundfonts = MidiSynth::DefaultSoundfonts()) {
        WriteProject();
        InitSound();
        InitMusic(soundfonts);
        Capture();
    }
    void TearDown() override {
        ShutDownMusic();
        ShutDownSound();
    }
    static uint64_t Starts() { return GetMixer().MusicStarts(); }
    // Loudness of the left channel over the last `ms` captured.
    double TailRms(double ms) const {
        const size_t frames = captured.size() / kMixChannels;
        const size_t n = size_t(ms * kMixFramesPerMs);
        return Rms(captured, frames > n ? frames - n : 0, frames);
    }
};

TEST_F(MusicTest, AnswersToRequests) {
    sounds.AddMidi("SOUND/Title.mid", Tune());
    sounds.AddMidi("SOUND/Field.mid", Tune(40));
    files.Add("SOUND/Broken.mid", pack::Bytes("MThd but not really a MIDI file"));
    sounds.AddTone("SOUND/Tone.wav", {});
    Start();
    struct Step {
        const char* name;
        bool loop;
        bool answer;
        bool newStream;  // a (re)start of the music
        bool playing;    // afterwards
    } steps[] = {
        {"", false, false, false, false},           {"Title.mid", true, true, true, true},
        {"TITLE.MID", true, true, false, true},   // already looping: left alone
        {"title.mid", false, true, true, true},   // without loop: started again, once
        {"Title.mid", true, true, true, true},    // the last one did not loop
        {"Field.MID", true, true, true, true},    // capital extension
        {"Tone.wav", true, false, false, false},  // another extension stops the music
        {"Title.midi", true, false, false, false},  {"Missing.mid", true, false, false, false},
        {"Missing.mid", true, false, false, false},  // a failed start is tried again
        {"Broken.mid", true, false, false, false},  {"Field.mid", true, true, true, true},
        {"a.mi", true, false, false, false},  // too short a name stops
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.name) + (step.loop ? " loop" : ""));
        const uint64_t before = Starts();
        EXPECT_EQ(PlayMusicFile(step.name, step.loop), step.answer);
        EXPECT_EQ(Starts() != before, step.newStream);
        EXPECT_EQ(GetMixer().IsMusicPlaying(), step.playing);
        Advance(100);
    }
}

TEST_F(MusicTest, PushAndPopRestartOnlyLoopingMusic) {
    sounds.AddMidi("SOUND/Town.mid", Tune());
    sounds.AddMidi("SOUND/Inn.mid", Tune(20));
    Start();
    ASSERT_TRUE(PlayMusicFile("Town.mid", true));
    PushMusic();
    EXPECT_FALSE(GetMixer().IsMusicPlaying());
    EXPECT_STREQ(g_pushedMusic.text, "Town.mid");
    EXPECT_STREQ(g_currentMusic.text, "");
    ASSERT_TRUE(PlayMusicFile("Inn.mid", true));
    StopMusic();  // the loop flag stays
    uint64_t before = Starts();
    PopMusic();
    EXPECT_EQ(Starts(), before + 1);
    EXPECT_STREQ(g_currentMusic.text, "Town.mid");
    EXPECT_TRUE(GetMixer().IsMusicPlaying());

    ASSERT_TRUE(PlayMusicFile("Inn.mid", false));
    PushMusic();
    before = Starts();
    PopMusic();
    EXPECT_EQ(Starts(), before);
    EXPECT_FALSE(GetMixer().IsMusicPlaying());
}

TEST_F(MusicTest, MidiSoundsAndLoopsOrFallsSilent) {
    sounds.AddMidi("SOUND/Loop.mid", Tune());
    Start();
    // Looping: every tenth of a second sounds, across the end of the two-second file too (no
    // gap, no cut notes).
    ASSERT_TRUE(PlayMusicFile("Loop.mid", true));
    for (int ms = 100; ms <= 4500; ms += 100) {
        Advance(100);
        ASSERT_GT(TailRms(100), 100) << ms << " ms";
    }
    EXPECT_TRUE(GetMixer().IsMusicPlaying());

    // Once: silent soon after its end; the player reports the end a little later.
    ASSERT_TRUE(PlayMusicFile("Loop.mid", false));
    Advance(1000);
    EXPECT_GT(TailRms(500), 100);
    Advance(1500);
    EXPECT_LT(TailRms(100), 10);
    Advance(4000);
    EXPECT_EQ(TailRms(1000), 0);
    EXPECT_FALSE(GetMixer().IsMusicPlaying());
}

TEST_F(MusicTest, WithoutASoundfontMidiIsSilentButKeepsTime) {
    sounds.AddMidi("SOUND/Loop.mid", Tune());
    ::testing::internal::CaptureStderr();
    Start({});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("timgm6mb-soundfont"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    ASSERT_TRUE(PlayMusicFile("Loop.mid", false));
    Advance(1500);
    EXPECT_TRUE(GetMixer().IsMusicPlaying());
    Advance(5000);  // the player still reaches its end
    EXPECT_FALSE(GetMixer().IsMusicPlaying());
    EXPECT_EQ(SoundingSpan(captured).Length(), 0u);
}

TEST_F(MusicTest, Mp3ToneHasItsFrequencyAndLength) {
    sounds.AddTone("SOUND/Dummy.wav", {});
    files.Add("SOUND/A44.mp3", EncodeMp3({660, 1000, 44100, 16, 1, 0.5}));
    files.Add("SOUND/A22.mp3", EncodeMp3({660, 1000, 22050, 16, 2, 0.5}));
    Start();
    for (const char* name : {"A44.mp3", "A22.MP3"}) {
        SCOPED_TRACE(name);
        Capture();
        ASSERT_TRUE(PlayMusicFile(name, false));
        Advance(1500);
        const Span span = SoundingSpan(captured, 2000);
        EXPECT_NEAR(double(span.Length()), 44100, 2700);
        EXPECT_NEAR(Frequency(captured, span.first, span.last), 660, 5);
        EXPECT_FALSE(GetMixer().IsMusicPlaying());
        EXPECT_LT(TailRms(300), 5);
    }
}

TEST_F(MusicTest, LoopingMp3StartsAgainAtItsEnd) {
    files.Add("SOUND/Short.mp3", EncodeMp3({440, 300, 44100, 16, 1, 0.5}));
    Start();
    ASSERT_TRUE(PlayMusicFile("Short.mp3", true));
    for (int pass = 0; pass < 5; ++pass) {
        Advance(300);
        EXPECT_GT(TailRms(150), 3000) << "pass " << pass;
    }
    EXPECT_TRUE(GetMixer().IsMusicPlaying());
    // Asked again with loop it goes on untouched.
    const uint64_t before = Starts();
    EXPECT_TRUE(PlayMusicFile("short.mp3", true));
    EXPECT_EQ(Starts(), before);
}

TEST_F(MusicTest, DamagedMp3NeverHangs) {
    const std::vector<uint8_t> good = EncodeMp3({440, 500, 44100, 16, 1, 0.5});
    std::vector<uint8_t> noise(20000);
    std::mt19937 random(7);
    for (uint8_t& b : noise) b = uint8_t(random());
    std::vector<uint8_t> tagOnly = pack::Bytes("TAG");
    tagOnly.resize(128, ' ');
    std::vector<uint8_t> id3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    files.Add("SOUND/Noise.mp3", noise);
    files.Add("SOUND/Tag.mp3", tagOnly);
    files.Add("SOUND/Id3.mp3", id3);
    files.Add("SOUND/Cut.mp3",
              std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2 + 7));
    files.Add("SOUND/Empty.mp3", {});
    Start();
    EXPECT_FALSE(PlayMusicFile("Tag.mp3", true));
    EXPECT_FALSE(PlayMusicFile("Id3.mp3", true));
    EXPECT_FALSE(PlayMusicFile("Empty.mp3", true));
    EXPECT_TRUE(PlayMusicFile("Cut.mp3", false));
    Advance(1000);
    EXPECT_FALSE(GetMixer().IsMusicPlaying());
    EXPECT_TRUE(PlayMusicFile("Cut.mp3", true));
    Advance(1000);
    EXPECT_TRUE(GetMixer().IsMusicPlaying());
    PlayMusicFile("Noise.mp3", true);  // either answer; it must only end
    Advance(1000);
}

TEST_F(MusicTest, TheMidiCheckRefusesWhatDoesNotFit) {
    const std::vector<uint8_t> good = pack::MakeMidiFile(Tune());
    ASSERT_TRUE(IsStandardMidiFile(good.data(), good.size()));
    auto put16 = [](std::vector<uint8_t>& f, size_t at, unsigned v) {
        f[at] = uint8_t(v >> 8);
        f[at + 1] = uint8_t(v);
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"not MThd", [](auto& f) { f[0] = 'X'; }},
        {"header length 7", [](auto& f) { f[7] = 7; }},
        {"header cut", [](auto& f) { f.resize(12); }},
        {"format 3", [&](auto& f) { put16(f, 8, 3); }},
        {"no tracks", [&](auto& f) { put16(f, 10, 0); }},
        {"two tracks, one present", [&](auto& f) { put16(f, 10, 2); }},
        {"division 0", [&](auto& f) { put16(f, 12, 0); }},
        {"SMPTE division", [&](auto& f) { put16(f, 12, 0xE728); }},
        {"track runs past the file", [](auto& f) { f.pop_back(); }},
        {"track length 0xFFFFFFFF", [](auto& f) { f[18] = f[19] = f[20] = f[21] = 0xFF; }},
        {"no MTrk", [](auto& f) { f[14] = 'X'; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        c.damage(file);
        EXPECT_FALSE(IsStandardMidiFile(file.data(), file.size())) << c.what;
    }
}

TEST_F(MusicTest, EachRequestLogsOneLine) {
    sounds.AddMidi("SOUND/Title.mid", Tune());
    Start();
    PlayMusicFile("Title.mid", true);
    PlayMusicFile(Cp932Literal("タイトル.mp3").c_str(), false);
    StopMusic();
    PlayMusicFile("", false);
    const std::vector<std::string> expected = {
        R"(music "Title.mid" loop=1 -> 1)",
        R"(music "タイトル.mp3" loop=0 -> 0)",
        "music stop",
        R"(music "" loop=0 -> 0)",
    };
    EXPECT_EQ(host.AudioLines(), expected);
}

}  // namespace
}  // namespace kestu::testing
