// Music on the headless host: the answers, push and pop, MIDI through the synthesizer and our
// reading of MIDI files before it, MP3, and music that nobody hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "platform/Music.h"
#include "platform/Sound.h"
#include "platform/host/TextCodec.h"
#include "tests/platform/AudioAnalysis.h"
#include "tests/platform/AudioFixture.h"
#include "tests/platform/MidiShapes.h"
#include "tests/platform/Mp3Encode.h"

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
    // At 480 ticks a quarter and 120 beats a minute each note lasts 500 ms, so the tune is 1920
    // ticks or 88200 frames at 44100 a second. The times that the tests below advance by rest on
    // this length.
    for (int key : {60, 64, 67, 72}) midi.notes.push_back({key, 480, 110});
    return midi;
}

// An MP3 of the tone; the test fails without the encoder.
std::vector<uint8_t> Mp3(const ToneSpec& tone) {
    std::vector<uint8_t> bytes = EncodeMp3(tone);
    // The check cannot be an ASSERT, which returns no value and so does not compile in a function
    // that returns one. The caller goes on with the empty bytes.
    EXPECT_FALSE(bytes.empty()) << "the lame encoder (package lame) is needed";
    return bytes;
}

// The tests that play music add their files first and then call Start; the two that only read MIDI
// bytes never call it.
class MusicTest : public AudioFixture {
protected:
    // Sound comes up before music and TearDown takes them down in the reverse order. The capture
    // starts last, so what a test measures begins after the set-up.
    void Start(const std::vector<std::string>& soundfonts = MidiSynth::DefaultSoundfonts()) {
        WriteProject();
        InitSound();
        InitMusic(soundfonts);
        Capture();
    }
    void TearDown() override {
        // This also runs after the tests that never called Start, so both calls have to cope with
        // nothing having been started.
        ShutDownMusic();
        ShutDownSound();
    }
    // Tests compare this count before and after a request: IsMusicPlaying alone cannot tell music
    // that went on from music that was started again.
    static uint64_t Starts() { return GetMixer().MusicStarts(); }
    // Loudness of the left channel over the last `ms` captured.
    double TailRms(double ms) const {
        // The capture interleaves its channels, so samples are divided by the channel count to get
        // frames. When fewer than `ms` were captured the range starts at 0; a plain subtraction of
        // unsigned sizes would wrap round.
        const size_t frames = captured.size() / kMixChannels;
        const size_t n = size_t(ms * kMixFramesPerMs);
        return Rms(captured, frames > n ? frames - n : 0, frames);
    }
};

TEST_F(MusicTest, AnswersToRequests) {
    sounds.AddMidi("SOUND/Title.mid", Tune());
    sounds.AddMidi("SOUND/Field.mid", Tune(40));
    // The tag is right and the rest is not, so the request gets past the extension and fails in
    // the reading of the file.
    files.Add("SOUND/Broken.mid", pack::Bytes("MThd but not really a MIDI file"));
    // This file exists, so the refusal of Tone.wav below comes from its extension and not from a
    // missing file.
    sounds.AddTone("SOUND/Tone.wav", {});
    Start();
    // The rows are one continuous session: each answer depends on what the row before left
    // playing. TITLE.MID starts nothing only because Title.mid is already looping, so rows cannot
    // be moved or dropped on their own.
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
        // A tenth of a second is far less than the two-second tune, so music started without loop
        // is still playing when the next row asks for it.
        Advance(100);
    }
}

TEST_F(MusicTest, PushAndPopRestartOnlyLoopingMusic) {
    sounds.AddMidi("SOUND/Town.mid", Tune());
    sounds.AddMidi("SOUND/Inn.mid", Tune(20));
    Start();
    ASSERT_TRUE(PlayMusicFile("Town.mid", true));
    // The push stops the music and moves its name: the current name becomes empty and the pushed
    // one holds it.
    PushMusic();
    EXPECT_FALSE(GetMixer().IsMusicPlaying());
    EXPECT_STREQ(g_pushedMusic.text, "Town.mid");
    EXPECT_STREQ(g_currentMusic.text, "");
    ASSERT_TRUE(PlayMusicFile("Inn.mid", true));
    StopMusic();  // the loop flag stays
    // Taken after Inn.mid has started and stopped, so the one start counted below is the pop's
    // own.
    uint64_t before = Starts();
    PopMusic();
    EXPECT_EQ(Starts(), before + 1);
    EXPECT_STREQ(g_currentMusic.text, "Town.mid");
    EXPECT_TRUE(GetMixer().IsMusicPlaying());

    // The same round without loop: the pop must neither start a stream nor leave anything playing.
    // The count is read again because this request adds a start of its own.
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
    // 45 steps of 100 ms pass the end of the tune at 2000 and at 4000 ms. Each check covers just
    // the step rendered before it, so a silent step cannot hide behind louder neighbours.
    for (int ms = 100; ms <= 4500; ms += 100) {
        Advance(100);
        ASSERT_GT(TailRms(100), 100) << ms << " ms";
    }
    EXPECT_TRUE(GetMixer().IsMusicPlaying());

    // Once: silent soon after its end.
    ASSERT_TRUE(PlayMusicFile("Loop.mid", false));
    // After 1000 ms the tune is halfway. The next check comes at 2500 ms, half a second past the
    // end, where a fading rest below 10 is allowed; at 6500 ms the last second must be exactly
    // zero and the music over.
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
    // An empty list of soundfonts, so the synthesizer has nothing to play with. The message is
    // written during the start, hence the capture of stderr around this call.
    Start({});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("timgm6mb-soundfont"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    ASSERT_TRUE(PlayMusicFile("Loop.mid", false));
    // 1500 ms lies inside the two-second tune, so the music must still count as playing although
    // nothing sounds.
    Advance(1500);
    EXPECT_TRUE(GetMixer().IsMusicPlaying());
    Advance(5000);  // the player still reaches its end
    EXPECT_FALSE(GetMixer().IsMusicPlaying());
    // The whole capture is examined, so a single stray sound anywhere in the 6.5 seconds fails the
    // test.
    EXPECT_EQ(SoundingSpan(captured).Length(), 0u);
}

TEST_F(MusicTest, Mp3ToneHasItsFrequencyAndLength) {
    sounds.AddTone("SOUND/Dummy.wav", {});
    files.Add("SOUND/A44.mp3", Mp3({660, 1000, 44100, 16, 1, 0.5}));
    // Half the rate of the other file. Played without conversion, its second would shrink to about
    // 22050 frames and its 660 Hz would rise to 1320, which the checks of length and frequency
    // both catch.
    files.Add("SOUND/A22.mp3", Mp3({660, 1000, 22050, 16, 2, 0.5}));
    Start();
    for (const char* name : {"A44.mp3", "A22.MP3"}) {
        SCOPED_TRACE(name);
        // A new capture drops what the file before left behind, so the span below belongs to this
        // file alone.
        Capture();
        ASSERT_TRUE(PlayMusicFile(name, false));
        Advance(1500);
        const Span span = SoundingSpan(captured, 2000);
        // MP3 encoding pads the sound with some silence and works in whole frames, so the length
        // is not exact: 2700 frames allow about 61 ms either way.
        EXPECT_NEAR(double(span.Length()), 44100, 2700);
        EXPECT_NEAR(Frequency(captured, span.first, span.last), 660, 5);
        EXPECT_FALSE(GetMixer().IsMusicPlaying());
        // The last 300 ms run from 1200 to 1500 ms, well after the one-second tone has ended.
        EXPECT_LT(TailRms(300), 5);
    }
}

TEST_F(MusicTest, LoopingMp3StartsAgainAtItsEnd) {
    files.Add("SOUND/Short.mp3", Mp3({440, 300, 44100, 16, 1, 0.5}));
    Start();
    ASSERT_TRUE(PlayMusicFile("Short.mp3", true));
    // Each pass advances by the nominal length of the file, so from the second pass on there is
    // sound only if the file has started again.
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
    const std::vector<uint8_t> good = Mp3({440, 500, 44100, 16, 1, 0.5});
    std::vector<uint8_t> noise(20000);
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (uint8_t& b : noise) b = uint8_t(random());
    // An MP3 may end in a 128-byte block that begins with TAG; here that block is the whole file
    // and there is no sound in it.
    std::vector<uint8_t> tagOnly = pack::Bytes("TAG");
    tagOnly.resize(128, ' ');
    // A ten-byte ID3 header that announces ten more bytes, followed by just those ten. The file is
    // a complete tag with no sound behind it.
    std::vector<uint8_t> id3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    files.Add("SOUND/Noise.mp3", noise);
    files.Add("SOUND/Tag.mp3", tagOnly);
    files.Add("SOUND/Id3.mp3", id3);
    files.Add("SOUND/Cut.mp3",
              std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2 + 7));
    files.Add("SOUND/Empty.mp3", {});
    Start();
    // These three hold no sound to decode, so they must be refused at once even with loop:
    // starting again at their end would never yield a sample.
    EXPECT_FALSE(PlayMusicFile("Tag.mp3", true));
    EXPECT_FALSE(PlayMusicFile("Id3.mp3", true));
    EXPECT_FALSE(PlayMusicFile("Empty.mp3", true));
    // What is left of the half-second tone still plays. Once, it is over within the second;
    // looping, it must go on past the cut.
    EXPECT_TRUE(PlayMusicFile("Cut.mp3", false));
    Advance(1000);
    EXPECT_FALSE(GetMixer().IsMusicPlaying());
    EXPECT_TRUE(PlayMusicFile("Cut.mp3", true));
    Advance(1000);
    EXPECT_TRUE(GetMixer().IsMusicPlaying());
    PlayMusicFile("Noise.mp3", true);  // either answer; it must only end
    Advance(1000);
}

TEST_F(MusicTest, TheMidiReadingRefusesWhatThePlayerCannotPlay) {
    const MidiBytes good = pack::MakeMidiFile(Tune());
    // The cases below damage this file, so it must be accepted first; otherwise they could be
    // refused for a reason other than their own.
    ASSERT_TRUE(ReadMidiFile(good.data(), good.size()));
    auto damaged = [&good](const std::function<void(MidiBytes&)>& damage) {
        MidiBytes file = good;
        damage(file);
        return file;
    };
    // MIDI stores its numbers high byte first. In the header the format is at offset 8, the track
    // count at 10 and the division at 12; the first track's tag is at 14 and its length at 18.
    auto put16 = [](MidiBytes& f, size_t at, unsigned v) {
        f[at] = uint8_t(v >> 8);
        f[at + 1] = uint8_t(v);
    };
    // A track of the one note behind `head`.
    auto track = [](const MidiBytes& head) {
        // The complete one-note track follows `head`, so the rest of the track is sound and a
        // refusal is due to `head`.
        MidiBytes t = head;
        t.insert(t.end(), kOneNoteTrack.begin(), kOneNoteTrack.end());
        return MidiFile({t});
    };
    // The foreign chunk stands between the header and the track. The same chunk behind the last
    // track is accepted in the next test, so its position decides.
    MidiBytes foreignFirst;
    PutMidiChunk(foreignFirst, "MThd", {0, 0, 0, 1, 0x01, 0xE0});
    PutMidiChunk(foreignFirst, "XFIH", {1, 2, 3});
    PutMidiChunk(foreignFirst, "MTrk", kOneNoteTrack);
    // Eight such deltas make 2^31 - 8 ticks; the ninth takes the sum to 2415919095, past 2^31. The
    // text events are there because a delta time cannot stand without an event.
    MidiBytes tooLong;  // nine deltas of 2^28 - 1 ticks, each before a text event
    for (int i = 0; i < 9; ++i)
        tooLong.insert(tooLong.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    tooLong.insert(tooLong.end(), {0x00, 0xFF, 0x2F, 0x00});
    const std::vector<MidiBytes> manyTracks(kMaxMidiTracks + 1, kOneNoteTrack);
    // MidiFile takes a list fixed in the source, so for a number of tracks known from a constant
    // the header is made with none, its count is overwritten and the chunks are appended.
    MidiBytes tooMany = MidiFile({}, 1);
    put16(tooMany, 10, unsigned(manyTracks.size()));
    for (const MidiBytes& t : manyTracks) PutMidiChunk(tooMany, "MTrk", t);

    // Two rows aim at arithmetic. With a track length of 0xFFFFFFFF, adding it to the body's
    // offset 22 in 32 bits would give 21 and seem to fit. The division 0xE728 has its top bit set,
    // which means time by frames: 0xE7 is -25, for 25 frames a second, and 0x28 is 40 ticks a
    // frame.
    struct Case {
        const char* what;
        MidiBytes file;
    } cases[] = {
        {"not MThd", damaged([](auto& f) { f[0] = 'X'; })},
        {"header length 7", damaged([](auto& f) { f[7] = 7; })},
        {"header cut", damaged([](auto& f) { f.resize(12); })},
        {"nothing after the header", damaged([](auto& f) { f.resize(14); })},
        {"format 3", damaged([&](auto& f) { put16(f, 8, 3); })},
        {"no tracks", damaged([&](auto& f) { put16(f, 10, 0); })},
        {"two tracks, one present", damaged([&](auto& f) { put16(f, 10, 2); })},
        {"division 0", damaged([&](auto& f) { put16(f, 12, 0); })},
        {"SMPTE division", damaged([&](auto& f) { put16(f, 12, 0xE728); })},
        {"track runs past the file", damaged([](auto& f) { f.pop_back(); })},
        {"track length 0xFFFFFFFF", damaged([](auto& f) { f[18] = f[19] = f[20] = f[21] = 0xFF; })},
        {"no MTrk", damaged([](auto& f) { f[14] = 'X'; })},
        {"another chunk before the track", foreignFirst},
        {"one track more than the player keeps", tooMany},
        {"a delta time of five bytes", track({0x81, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x01, 0x00})},
        {"a delta time cut by the track's end", MidiFile({{0x00, 0x90, 0x3C, 0x64, 0x83}})},
        {"a note cut by the track's end", MidiFile({{0x00, 0x90, 0x3C}})},
        {"a running status after a meta event",
         MidiFile({{0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x83, 0x60, 0x3C, 0x00,
                    0x00, 0xFF, 0x2F, 0x00}})},
        {"a running status after a sysex", track({0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3C, 0x00})},
        {"a status byte as a note's velocity", track({0x00, 0x90, 0x3C, 0x94})},
        {"the 0xF7 escape", track({0x00, 0xF7, 0x02, 0x01, 0x02})},
        {"a system message in a track", track({0x00, 0xF1, 0x02})},
        {"a tempo of 0", track({0x00, 0xFF, 0x51, 0x03, 0, 0, 0})},
        {"a tempo of two bytes", track({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1})},
        {"an End-of-Track of one byte", MidiFile({{0x00, 0xFF, 0x2F, 0x01, 0x00}})},
        {"a SMPTE offset of four bytes", track({0x00, 0xFF, 0x54, 0x04, 0, 0, 0, 0})},
        {"a time signature of three bytes", track({0x00, 0xFF, 0x58, 0x03, 4, 2, 24})},
        {"a key signature of one byte", track({0x00, 0xFF, 0x59, 0x01, 0})},
        {"a track longer than the player counts", MidiFile({tooLong})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ReadMidiFile(c.file.data(), c.file.size())) << c.what;
    }
    // The shapes carry their own expected answer, which keeps this reading and the playing test
    // further down in agreement about each of them.
    for (const MidiShape& shape : MidiShapes()) {
        EXPECT_EQ(ReadMidiFile(shape.bytes.data(), shape.bytes.size()).has_value(), shape.accepted)
            << shape.name;
    }
}

TEST_F(MusicTest, TheMidiReadingGivesTheLengthThroughTempoChanges) {
    // A note of 480 ticks with no tempo of its own; the tempo at a quarter note a second.
    const MidiBytes bareNote = {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80,
                                0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    // The tempo is in microseconds a quarter note: 0x0F4240 is 1000000. From a track of its own it
    // must slow the note in the other track, giving 44100 frames instead of 22050.
    const MidiBytes slowTempo = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    // At tick 240 the tempo doubles: 240 ticks of 250 ms, then 240 of 125 ms.
    const MidiBytes halfwayFaster = {0x00, 0x90, 0x3C, 0x64, 0x81, 0x70, 0xFF,
                                     0x51, 0x03, 0x03, 0xD0, 0x90, 0x81, 0x70,
                                     0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    // The two bytes lie inside the track chunk. Read on past the End-of-Track, 0x34 would be a
    // data byte without a status and the file would be refused.
    MidiBytes afterTheEnd = kOneNoteTrack;
    afterTheEnd.insert(afterTheEnd.end(), {0x12, 0x34});
    MidiBytes withChunkBehind = MidiFile({kOneNoteTrack});
    PutMidiChunk(withChunkBehind, "XFIH", {1, 2, 3});
    MidiBytes longest;  // 2^31 - 16 ticks: seven deltas of 2^28 - 1 and one of 2^28 - 9
    for (int i = 0; i < 7; ++i)
        longest.insert(longest.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    // The last delta ends in 0x77 instead of 0x7F, eight ticks fewer than the others. The whole
    // stays just under the limit that the nine deltas of the test above exceed.
    longest.insert(longest.end(), {0xFF, 0xFF, 0xFF, 0x77, 0xFF, 0x2F, 0x00});
    std::vector<MidiBytes> most(kMaxMidiTracks, kOneNoteTrack);
    MidiBytes mostTracks = MidiFile({}, 1);
    // Only the low byte of the count is written, the high one staying 0, so this holds while
    // kMaxMidiTracks is at most 255.
    mostTracks[11] = uint8_t(most.size());
    for (const MidiBytes& t : most) PutMidiChunk(mostTracks, "MTrk", t);
    // Frames are ticks / division * seconds a quarter * 44100. With 96 ticks a quarter, 480 ticks
    // are 5 quarters or 2.5 seconds: 110250. The halfway change gives 0.25 + 0.125 seconds,
    // 16537.5 frames, rounded up. The longest track gives 98650029345, which is why frames need 64
    // bits.
    struct Case {
        const char* what;
        MidiBytes file;
        uint32_t ticks;
        uint64_t frames;
    } cases[] = {
        {"one note", MidiFile({kOneNoteTrack}), 480, 22050},
        {"the writer's four notes", pack::MakeMidiFile(Tune()), 1920, 88200},
        {"no tempo: 120 a minute", MidiFile({bareNote}), 480, 22050},
        {"a tempo change halfway", MidiFile({halfwayFaster}), 480, 16538},  // 16537.5
        {"the tempo in another track", MidiFile({slowTempo, bareNote}, 1), 480, 44100},
        {"96 ticks a quarter", MidiFile({kOneNoteTrack}, 0, 96), 480, 110250},
        {"the longer of two tracks", MidiFile({{0x00, 0xFF, 0x2F, 0x00}, kOneNoteTrack}, 1), 480,
         22050},
        {"running status",
         MidiFile({{0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}}), 480,
         22050},
        {"no End-of-Track: the last event",
         MidiFile({{0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00}}), 480, 22050},
        {"bytes after the End-of-Track", MidiFile({afterTheEnd}), 480, 22050},
        {"a chunk after the last track", withChunkBehind, 480, 22050},
        {"the most tracks the player keeps", mostTracks, 480, 22050},
        {"the longest track the player counts", MidiFile({longest}), 2147483632, 98650029345},
        {"status bytes inside a sysex",
         MidiFile({{0x00, 0xF0, 0x03, 0x90, 0xFF, 0xF7, 0x83, 0x60, 0xFF, 0x2F, 0x00}}), 480,
         22050},
    };
    for (const Case& c : cases) {
        const std::optional<MidiLength> length = ReadMidiFile(c.file.data(), c.file.size());
        // An ASSERT, because the lines below read through `length`, which holds nothing when the
        // file was refused.
        ASSERT_TRUE(length) << c.what;
        EXPECT_EQ(length->ticks, c.ticks) << c.what;
        EXPECT_EQ(length->frames, c.frames) << c.what;
    }
}

// Each shape asked for looping and once: a file our reading refuses answers false and plays
// nothing; one that ends at once plays silence and is over, looping or not; the one-note tune
// sounds, loops or is over after its half second. Fifty blocks of the device's size are
// rendered whatever the file.
TEST_F(MusicTest, MidiFilesOfEveryShapePlayOrAreRefusedWithoutHoldingTheMixer) {
    for (const MidiShape& shape : MidiShapes())
        files.Add("SOUND/" + shape.name + ".mid", shape.bytes);
    Start();
    // 50 blocks of 1024 frames are 51200, about 1161 ms: the half-second tune is over when played
    // once and has started again twice when looping.
    constexpr int kBlocks = 50;
    constexpr size_t kBlockFrames = 1024;
    for (const MidiShape& shape : MidiShapes()) {
        for (const bool loop : {true, false}) {
            SCOPED_TRACE(shape.name + (loop ? " looping" : " once"));
            EXPECT_EQ(PlayMusicFile((shape.name + ".mid").c_str(), loop), shape.accepted);
            Capture();
            for (int block = 0; block < kBlocks; ++block) Advance(1000.0 * kBlockFrames / kMixRate);
            // Exactly this many samples shows that no block was skipped or cut short, even for a
            // refused file or one that ends at once.
            ASSERT_EQ(captured.size(), kBlocks * kBlockFrames * kMixChannels);
            EXPECT_EQ(GetMixer().IsMusicPlaying(), shape.sounds && loop);
            // Ten blocks are about 232 ms, inside the one note whether it loops or not. The last
            // 100 ms, checked below, sound only when it loops.
            const double firstRms = Rms(captured, 0, kBlockFrames * 10);
            EXPECT_EQ(firstRms > 100, shape.sounds) << firstRms;
            // Being quieter than the limit is not enough for the other shapes: their whole capture
            // must be silent.
            if (!shape.sounds) {
                EXPECT_EQ(SoundingSpan(captured).Length(), 0u);
            }
            EXPECT_EQ(TailRms(100) > 100, shape.sounds && loop) << TailRms(100);
        }
    }
}

// Without a device and without a capture nobody hears the music: it is not rendered, yet every
// answer comes at the time it comes when the music is rendered.
TEST_F(MusicTest, MusicNobodyHearsGivesTheSameAnswersAtTheSameTimes) {
    sounds.AddMidi("SOUND/Tune.mid", Tune());
    files.Add("SOUND/Tone.mp3", Mp3({440, 1000, 44100, 16, 1, 0.5}));
    Start();
    struct Step {
        double ms;     // the clock moves on by this much
        bool playing;  // then
    };
    // The steps close in on the end: the tune still plays at 1990 ms and is over at 2010. The MP3,
    // whose padding makes its end less exact, is asked at 800 and at 1200 ms.
    struct Case {
        const char* name;
        bool loop;
        std::vector<Step> steps;
    } cases[] = {
        {"Tune.mid", false, {{500, true}, {1490, true}, {20, false}, {60'000, false}}},
        {"Tune.mid", true, {{1990, true}, {20, true}, {300'000, true}}},
        {"Tone.mp3", false, {{300, true}, {500, true}, {400, false}, {60'000, false}}},
        {"Tone.mp3", true, {{990, true}, {300'000, true}}},
    };
    for (const bool heard : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (c.loop ? " looping" : " once") +
                         (heard ? ", captured" : ", nobody hears"));
            // Start has set a capture, and so may the pass before; it is removed first so that the
            // second round really has no listener.
            GetMixer().SetCapture(nullptr);
            if (heard) Capture();
            ASSERT_TRUE(PlayMusicFile(c.name, c.loop));
            double at = 0;
            // Leaving the loop at a long step loses no check, as in each case that step is the
            // last. One placed earlier would take the steps after it out of the captured round.
            for (const Step& step : c.steps) {
                // A long spell is rendered only for a capture; 5 minutes of it would be slow.
                if (heard && step.ms > 2000) break;
                Advance(step.ms);
                at += step.ms;
                EXPECT_EQ(GetMixer().IsMusicPlaying(), step.playing) << "at " << at << " ms";
            }
            // Looping music would otherwise run on into the next case, and a request for the same
            // looping file is left alone instead of started.
            StopMusic();
        }
    }
}

TEST_F(MusicTest, EachRequestLogsOneLine) {
    sounds.AddMidi("SOUND/Title.mid", Tune());
    Start();
    PlayMusicFile("Title.mid", true);
    // No such file was added, so the request fails, yet it is logged with its answer. The name
    // goes in as code page 932 and is expected as readable text in the log.
    PlayMusicFile(Cp932Literal("タイトル.mp3").c_str(), false);
    StopMusic();
    PlayMusicFile("", false);
    const std::vector<std::string> expected = {
        R"(music "Title.mid" loop=1 -> 1)",
        R"(music "タイトル.mp3" loop=0 -> 0)",
        "music stop",
        R"(music "" loop=0 -> 0)",
    };
    // The whole list is compared, so a line too many fails as well: the failed MP3 request ends
    // the looping tune without a "music stop" of its own.
    EXPECT_EQ(host.AudioLines(), expected);
}

}  // namespace
}  // namespace kestu::testing
