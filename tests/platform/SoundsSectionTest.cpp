// The project writer's "sounds" section: tones and note lists from a description, and its faults.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/MidiMusic.h"
#include "platform/WaveFile.h"
#include "tools/pack/Project.h"
#include "tools/pack/SoundsSection.h"
#include "tools/pack/TempFolder.h"

namespace kestu::pack {
namespace {

std::vector<uint8_t> ReadBack(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

TEST(SoundsSection, WritesTheDescribedWavAndMidiFiles) {
    Project project;
    Checker check;
    ASSERT_TRUE(ParseDescription(R"({"sounds": [
        {"path": "SOUND/Beep.wav",
         "tone": {"frequency": 880, "ms": 50, "rate": 22050, "bits": 8, "channels": 2}},
        {"path": "SOUND/Plain.wav", "tone": {}},
        {"path": "SOUND/Tune.mid", "midi": {"bpm": 90, "program": 5,
         "notes": [{"key": 60, "ticks": 240}, {"key": -1, "ticks": 120},
                   {"key": 67, "ticks": 480, "velocity": 80}]}}]})",
                                 project, check))
        << Joined(check.Errors());
    TempFolder folder;
    std::vector<std::string> errors;
    ASSERT_TRUE(project.Write(folder.Path(), errors)) << Joined(errors);

    struct Expect {
        const char* file;
        int channels, rate, bits;
        size_t bytes;
    } waves[] = {{"Beep.wav", 2, 22050, 8, 1102 * 2}, {"Plain.wav", 1, 44100, 16, 4410 * 2}};
    for (const Expect& e : waves) {
        const std::vector<uint8_t> bytes = ReadBack(folder.Path() / "SOUND" / e.file);
        MemoryWaveSource source(bytes.data(), bytes.size());
        WaveData wave;
        ASSERT_TRUE(ReadWaveFile(source, &wave)) << e.file;
        EXPECT_EQ(wave.format.channels, e.channels) << e.file;
        EXPECT_EQ(wave.format.samplesPerSec, uint32_t(e.rate)) << e.file;
        EXPECT_EQ(wave.format.bitsPerSample, e.bits) << e.file;
        EXPECT_EQ(wave.size, e.bytes) << e.file;
    }
    const std::vector<uint8_t> midi = ReadBack(folder.Path() / "SOUND" / "Tune.mid");
    const std::optional<MidiLength> length = ReadMidiFile(midi.data(), midi.size());
    ASSERT_TRUE(length);
    EXPECT_EQ(length->ticks, 840u);
    MidiSpec spec;
    spec.bpm = 90;
    spec.program = 5;
    spec.notes = {{60, 240, 100}, {-1, 120, 100}, {67, 480, 80}};
    EXPECT_EQ(midi, MakeMidiFile(spec));
}

TEST(SoundsSection, FaultsNameTheirPlace) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"sounds": [{"path": "SOUND/a.wav"}]})", "sounds[0]: needs exactly one of"},
        {R"({"sounds": [{"path": "SOUND/a.wav", "tone": {}, "midi": {"notes": []}}]})",
         "sounds[0]: needs exactly one of"},
        {R"({"sounds": [{"path": "SOUND/a.wav", "tone": {"bits": 12}}]})",
         "sounds[0].tone.bits: must be 8 or 16"},
        {R"({"sounds": [{"path": "SOUND/a.wav", "tone": {"channels": 3}}]})",
         "sounds[0].tone.channels"},
        {R"({"sounds": [{"path": "SOUND/a.wav", "tone": {"volume": 1}}]})",
         "sounds[0].tone.volume: unknown field"},
        {R"({"sounds": [{"path": "SOUND/a.mid", "midi": {}}]})", "sounds[0].midi.notes"},
        {R"({"sounds": [{"path": "SOUND/a.mid", "midi": {"notes": [{"key": 128, "ticks": 1}]}}]})",
         "sounds[0].midi.notes[0].key"},
        {R"({"sounds": [{"path": "../a.wav", "tone": {}}]})", "sounds[0].path"},
        {R"({"sounds": [{"path": "SOUND/a.wav", "tone": {}}, {"path": "sound/A.WAV", "tone": {}}]})",
         "sounds[1].path"},
    };
    for (const Case& c : cases) {
        Project project;
        Checker check;
        EXPECT_FALSE(ParseDescription(c.json, project, check)) << c.json;
        EXPECT_NE(Joined(check.Errors()).find(c.message), std::string::npos)
            << c.json << "\n"
            << Joined(check.Errors());
    }
}

}  // namespace
}  // namespace kestu::pack
