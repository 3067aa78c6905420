// MIDI music: the synthesizer with its GM soundfont, the file check, and the MIDI stream.
#include "platform/MidiMusic.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kChunkHeaderSize = 8;
constexpr uint32_t kMidiHeaderLength = 6;
constexpr unsigned kMaxMidiFormat = 2;
constexpr int kLoopForever = -1;

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
unsigned Be16(const uint8_t* p) {
    return unsigned{p[0]} << 8 | p[1];
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The synthesizer's own chatter (missing presets and the like) would flood stderr; only its
// panics get through.
void QuietLogs() {
    static const bool done = [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
        return true;
    }();
    (void)done;
}

}  // namespace

bool IsStandardMidiFile(const uint8_t* data, size_t size) {
    if (!data || size < kChunkHeaderSize + kMidiHeaderLength) return false;
    if (std::memcmp(data, "MThd", 4) != 0 || Be32(data + 4) != kMidiHeaderLength) return false;
    const unsigned format = Be16(data + 8);
    const unsigned tracks = Be16(data + 10);
    const unsigned division = Be16(data + 12);
    // A division with the top bit set counts SMPTE frames, which the player cannot time.
    if (format > kMaxMidiFormat || tracks == 0 || division == 0 || (division & 0x8000)) {
        return false;
    }
    size_t pos = kChunkHeaderSize + kMidiHeaderLength;
    unsigned found = 0;
    while (found < tracks) {
        if (size - pos < kChunkHeaderSize) return false;
        const uint64_t length = Be32(data + pos + 4);
        if (length > size - pos - kChunkHeaderSize) return false;
        if (std::memcmp(data + pos, "MTrk", 4) == 0) ++found;
        pos += kChunkHeaderSize + static_cast<size_t>(length);
    }
    return true;
}

std::vector<std::string> MidiSynth::DefaultSoundfonts() {
    return {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2"};
}

MidiSynth::MidiSynth(const std::vector<std::string>& soundfonts) {
    QuietLogs();
    settings_ = new_fluid_settings();
    if (!settings_) return;
    fluid_settings_setnum(settings_, "synth.sample-rate", kestu::kMixRate);
    // The player must advance with the rendered samples, not with a timer thread, so music
    // keeps time under the fake clock and the device alike.
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    // A reset at every loop would cut the notes and controllers still sounding.
    fluid_settings_setint(settings_, "player.reset-synth", 0);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return;
    for (const std::string& path : soundfonts) {
        if (!IsRegularFile(path)) continue;
        soundfont_ = fluid_synth_sfload(synth_, path.c_str(), 1);
        if (soundfont_ >= 0) break;
    }
    if (soundfont_ < 0) {
        std::fprintf(stderr,
                     "No General MIDI soundfont found (install the timgm6mb-soundfont package); "
                     "MIDI music plays silent.\n");
    }
}

MidiSynth::~MidiSynth() {
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

std::unique_ptr<MidiStream> MidiStream::Open(MidiSynth& synth, const std::vector<uint8_t>& bytes,
                                             bool loop) {
    if (!synth.IsReady() || !IsStandardMidiFile(bytes.data(), bytes.size())) return nullptr;
    fluid_player_t* player = new_fluid_player(synth.GetSynth());
    if (!player) return nullptr;
    if (fluid_player_add_mem(player, bytes.data(), bytes.size()) != FLUID_OK ||
        fluid_player_set_loop(player, loop ? kLoopForever : 1) != FLUID_OK ||
        fluid_player_play(player) != FLUID_OK) {
        delete_fluid_player(player);
        return nullptr;
    }
    return std::unique_ptr<MidiStream>(new MidiStream(synth, player));
}

MidiStream::~MidiStream() {
    fluid_player_stop(player_);
    delete_fluid_player(player_);
    // Notes still held or releasing must not sound into the next music.
    fluid_synth_system_reset(synth_.GetSynth());
}

void MidiStream::Render(int16_t* out, size_t frames) {
    // Rendered as floats and rounded here: the synthesizer's own 16-bit output adds dither
    // noise, so silence would not be silent.
    scratch_.resize(frames * kestu::kMixChannels);
    fluid_synth_write_float(synth_.GetSynth(), static_cast<int>(frames), scratch_.data(), 0,
                            kestu::kMixChannels, scratch_.data(), 1, kestu::kMixChannels);
    for (size_t i = 0; i < scratch_.size(); ++i) {
        const float v = std::clamp(scratch_[i], -1.0f, 1.0f);
        out[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
}

bool MidiStream::IsPlaying() const {
    return fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING;
}
