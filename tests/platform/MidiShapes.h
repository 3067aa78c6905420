// MIDI files written byte by byte in the shapes games ship: a one-note tune, the "silence" files
// that end at once, and files whose track does not read. Shared by the music tests, the
// end-to-end run of the sample and the MIDI fuzz target's seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace kestu::testing {

using MidiBytes = std::vector<uint8_t>;

inline void PutMidiChunk(MidiBytes& file, const char* tag, const MidiBytes& body) {
    file.insert(file.end(), tag, tag + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    file.insert(file.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    file.insert(file.end(), body.begin(), body.end());
}

// "MThd" of format `format`, `tracks` tracks and `division` ticks a quarter note, then those
// track bodies, each in its "MTrk" chunk.
inline MidiBytes MidiFile(std::initializer_list<MidiBytes> tracks, unsigned format = 0,
                          unsigned division = 480) {
    MidiBytes file;
    const unsigned count = static_cast<unsigned>(tracks.size());
    PutMidiChunk(file, "MThd",
                 {0, uint8_t(format), uint8_t(count >> 8), uint8_t(count), uint8_t(division >> 8),
                  uint8_t(division)});
    for (const MidiBytes& track : tracks) PutMidiChunk(file, "MTrk", track);
    return file;
}

// A piano's middle C for a quarter note at 120 beats a minute: 480 ticks, half a second.
inline const MidiBytes kOneNoteTrack = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo
                                        0x00, 0xC0, 0x00,                          // piano
                                        0x00, 0x90, 0x3C, 0x64,                    // note on
                                        0x83, 0x60, 0x80, 0x3C, 0x00,              // 480: off
                                        0x00, 0xFF, 0x2F, 0x00};                   // the end
constexpr uint32_t kOneNoteTicks = 480;

struct MidiShape {
    std::string name;  // also a file name
    MidiBytes bytes;
    bool accepted;  // our reading takes it
    bool sounds;    // it plays something: the others end at once
};

// Test names and messages show a shape by its name.
inline void PrintTo(const MidiShape& shape, std::ostream* out) {
    *out << shape.name;
}

// The control, the three that end at once, and three whose track does not read. With endless
// looping each but the control once held the synthesizer's player for ever.
inline std::vector<MidiShape> MidiShapes() {
    return {
        {"OneNote", MidiFile({kOneNoteTrack}), true, true},
        {"EmptyTrack", MidiFile({{}}), true, false},
        {"EndOfTrackOnly", MidiFile({{0x00, 0xFF, 0x2F, 0x00}}), true, false},
        {"DataWithoutStatus", MidiFile({{0x00, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}}), false, false},
        {"CutMeta", MidiFile({{0x00, 0xFF, 0x03, 0x10, 'T', 'i'}}), false, false},
        {"CutSysex", MidiFile({{0x00, 0xF0, 0x10, 0x7E, 0x7F}}), false, false},
        {"AllAtTickZero",
         MidiFile({{0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFF,
                    0x2F, 0x00}}),
         true, false},
    };
}

}  // namespace kestu::testing
