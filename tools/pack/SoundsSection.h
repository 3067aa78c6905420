// The "sounds" section: WAV files made from a tone and MIDI files made from a note list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pack/Section.h"

namespace kestu::pack {

// A sine tone as a PCM WAV file.
struct ToneSpec {
    double frequency = 440.0;  // Hz
    int ms = 100;              // length
    int rate = 44100;          // samples per second
    int bits = 16;             // 8 (unsigned) or 16 (signed)
    int channels = 1;          // 1 or 2, the same tone in each
    double amplitude = 0.5;    // of full scale, 0 to 1
};
std::vector<uint8_t> MakeToneWave(const ToneSpec& tone);

// One note after the other; a negative key is a rest of that length.
struct MidiNote {
    int key = 60;
    int ticks = 480;
    int velocity = 100;
};
// A type-0 standard MIDI file on channel 1: tempo, program change, the notes.
struct MidiSpec {
    int bpm = 120;
    int program = 0;
    int division = 480;  // ticks per quarter note
    std::vector<MidiNote> notes;
};
std::vector<uint8_t> MakeMidiFile(const MidiSpec& midi);

// JSON: an array of objects, each with "path" (a project path, Output.h) and one of
//   "tone": { "frequency", "ms", "rate", "bits", "channels", "amplitude" } (all optional, the
//           defaults of ToneSpec), or
//   "midi": { "bpm", "program", "division", "notes": [ { "key", "ticks", "velocity" } ] }.
class SoundsSection : public Section {
public:
    static constexpr std::string_view kName = "sounds";

    struct Entry {
        std::string path;  // project path, UTF-8
        std::vector<uint8_t> bytes;
    };
    void AddTone(std::string path, const ToneSpec& tone);
    void AddMidi(std::string path, const MidiSpec& midi);

    std::vector<Entry> entries;

    std::string_view Name() const override { return kName; }
    void Parse(const Json& value, const JsonPath& path, Checker& check) override;
    void Write(Output& out) const override;
};

}  // namespace kestu::pack
