// MIDI music: the synthesizer with its GM soundfont, our own reading of a MIDI file, and the
// MIDI stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/AudioMixer.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

// How long a MIDI file plays, from our own reading of it.
struct MidiLength {
    uint32_t ticks = 0;   // the longest track, to its End-of-Track (or its last event)
    uint64_t frames = 0;  // those ticks at the mix rate, through the file's tempo changes
};

// Reads a standard MIDI file event by event before the synthesizer sees it, and answers its
// length, or nothing for a file the synthesizer's player could not play. The player reads the
// tracks only once it plays, on the audio thread, and when looping answers what it cannot read
// by reloading the file for ever; so whatever it would refuse is refused here: a header other than
// "MThd" of length 6, format 0 to 2, 1 to kMaxMidiTracks tracks and a metrical division; any
// chunk but "MTrk" before the last track; a chunk or an event beyond the bytes it has; a delta
// time or length of more than four bytes; a data byte with no channel status in effect (meta
// and sysex events end a running status) or a status byte where a data byte belongs; a system
// message other than sysex (0xF0) and meta (0xFF); an End-of-Track, tempo, SMPTE offset, time
// or key signature of another length than theirs; a tempo of 0; a track longer than the
// player's tick count holds.
std::optional<MidiLength> ReadMidiFile(const uint8_t* data, size_t size);
// The synthesizer's player keeps at most this many tracks; a file of more does not load.
constexpr unsigned kMaxMidiTracks = 127;

// The one synthesizer at the mix rate, rendered only through the mixer (no audio driver of its
// own, no thread). Without a soundfont it still runs, silent, so MIDI timing stays the same.
class MidiSynth {
public:
    // Loads the first soundfont of `soundfonts` that exists; with none, one line on stderr.
    explicit MidiSynth(const std::vector<std::string>& soundfonts = DefaultSoundfonts());
    ~MidiSynth();
    MidiSynth(const MidiSynth&) = delete;
    MidiSynth& operator=(const MidiSynth&) = delete;

    bool IsReady() const { return synth_ != nullptr; }
    bool HasSoundfont() const { return soundfont_ >= 0; }
    fluid_synth_t* GetSynth() const { return synth_; }

    // The GM soundfont of the timgm6mb-soundfont package, then Debian's default GM link.
    static std::vector<std::string> DefaultSoundfonts();

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int soundfont_ = -1;
};

// One MIDI file playing on the synthesizer. The player advances with the samples rendered, so
// it keeps time wherever the mixer runs. Looping restarts the file at its end without a gap and
// without resetting the synthesizer. A file that lasts no time plays silence and is over at
// once: there is nothing to repeat. A music played once is over after its length. Only one
// stream may exist per synthesizer at a time.
class MidiStream : public kestu::MusicStream {
public:
    // Null when ReadMidiFile refuses the bytes or the player does not take them.
    static std::unique_ptr<MidiStream> Open(MidiSynth& synth, const std::vector<uint8_t>& bytes,
                                            bool loop);
    ~MidiStream() override;

    void Render(int16_t* out, size_t frames) override;
    void Skip(size_t frames) override;
    bool IsPlaying() const override;

private:
    MidiStream(MidiSynth& synth, fluid_player_t* player, bool loop, uint64_t lengthFrames)
        : synth_(synth), player_(player), loop_(loop), lengthFrames_(lengthFrames) {}
    MidiSynth& synth_;
    fluid_player_t* player_;  // null for a file that lasts no time
    bool loop_;
    uint64_t lengthFrames_;       // one pass of the file
    uint64_t playedFrames_ = 0;   // rendered or skipped since the start
    std::vector<float> scratch_;  // one block of synthesizer output
};
