// MIDI music: the synthesizer with its GM soundfont, the file check, and the MIDI stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/AudioMixer.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

// True for a standard MIDI file whose header and track chunks fit the bytes: "MThd" of length
// 6, format 0 to 2, at least one track, a metrical division, and that many "MTrk" chunks (other
// chunks are stepped over) inside the file. Runs before the synthesizer sees the bytes.
bool IsStandardMidiFile(const uint8_t* data, size_t size);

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
// without resetting the synthesizer. Only one stream may exist per synthesizer at a time.
class MidiStream : public kestu::MusicStream {
public:
    // Null when the bytes are no standard MIDI file or the player refuses them.
    static std::unique_ptr<MidiStream> Open(MidiSynth& synth, const std::vector<uint8_t>& bytes,
                                            bool loop);
    ~MidiStream() override;

    void Render(int16_t* out, size_t frames) override;
    bool IsPlaying() const override;

private:
    MidiStream(MidiSynth& synth, fluid_player_t* player) : synth_(synth), player_(player) {}
    MidiSynth& synth_;
    fluid_player_t* player_;
    std::vector<float> scratch_;  // one block of synthesizer output
};
