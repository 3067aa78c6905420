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
// Delta times and lengths are written in at most four bytes of seven bits.
constexpr int kMaxVarLenBytes = 4;
// The player counts ticks in a signed 32-bit int; past it, it stops advancing.
constexpr uint64_t kMaxMidiTicks = INT32_MAX;
// The tempo until a file sets one: 120 beats a minute.
constexpr uint32_t kDefaultMicrosPerQuarter = 500'000;
// The synthesizer renders, and runs its player, in blocks of this many frames.
constexpr size_t kSynthBlockFrames = 64;

constexpr uint8_t kStatusBit = 0x80;
constexpr uint8_t kSystemStatus = 0xF0;  // and the sysex status
constexpr uint8_t kMetaStatus = 0xFF;
constexpr uint8_t kEndOfTrack = 0x2F;
constexpr uint8_t kSetTempo = 0x51;

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
unsigned Be16(const uint8_t* p) {
    return unsigned{p[0]} << 8 | p[1];
}

// The bytes of one chunk; no read goes past them.
class ChunkReader {
public:
    ChunkReader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
    bool AtEnd() const { return at_ == end_; }
    const uint8_t* Here() const { return at_; }
    bool Byte(uint8_t& b) {
        if (at_ == end_) return false;
        b = *at_++;
        return true;
    }
    bool Skip(uint32_t n) {
        if (n > static_cast<size_t>(end_ - at_)) return false;
        at_ += n;
        return true;
    }
    bool VarLen(uint32_t& value) {
        value = 0;
        for (int i = 0; i < kMaxVarLenBytes; ++i) {
            uint8_t b = 0;
            if (!Byte(b)) return false;
            value = value << 7 | (b & 0x7F);
            if (!(b & kStatusBit)) return true;
        }
        return false;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

struct TempoChange {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

unsigned ChannelDataBytes(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;  // program change, channel pressure: one
}

// The player refuses these meta events at any other length.
bool MetaLengthFits(uint8_t type, uint32_t length) {
    switch (type) {
        case kEndOfTrack:
            return length == 0;
        case kSetTempo:
            return length == 3;
        case 0x54:
            return length == 5;  // SMPTE offset
        case 0x58:
            return length == 4;  // time signature
        case 0x59:
            return length == 2;  // key signature
        default:
            return true;
    }
}

// Reads one track event by event; false when it does not parse. `ticks` is where it ends: at
// its End-of-Track, or at its last event when it has none.
bool ReadTrack(ChunkReader track, uint64_t& ticks, std::vector<TempoChange>& tempos) {
    uint64_t tick = 0;
    uint8_t running = 0;  // the channel status in effect; 0 for none
    while (!track.AtEnd()) {
        uint32_t delta = 0;
        uint8_t byte = 0;
        if (!track.VarLen(delta) || !track.Byte(byte)) return false;
        tick += delta;
        if (tick > kMaxMidiTicks) return false;
        if (byte < kSystemStatus) {
            // A data byte continues the running status: it is the message's first data byte.
            unsigned have = 0;
            if (byte < kStatusBit) {
                if (running == 0) return false;
                have = 1;
            } else {
                running = byte;
            }
            for (unsigned i = have; i < ChannelDataBytes(running); ++i) {
                if (!track.Byte(byte) || byte >= kStatusBit) return false;
            }
            continue;
        }
        running = 0;
        uint32_t length = 0;
        if (byte == kSystemStatus) {
            if (!track.VarLen(length) || !track.Skip(length)) return false;
            continue;
        }
        uint8_t type = 0;
        // Other system messages (0xF1 to 0xFE, and the 0xF7 escape) do not load in the player.
        if (byte != kMetaStatus || !track.Byte(type) || !track.VarLen(length)) return false;
        const uint8_t* body = track.Here();
        if (!track.Skip(length) || !MetaLengthFits(type, length)) return false;
        if (type == kEndOfTrack) break;
        if (type == kSetTempo) {
            const uint32_t micros = uint32_t{body[0]} << 16 | uint32_t{body[1]} << 8 | body[2];
            if (micros == 0) return false;  // no length of time: the player would stand still
            tempos.push_back({tick, micros});
        }
    }
    ticks = tick;
    return true;
}

// The frames from the start to `end` at `division` ticks a quarter note; tempo changes apply
// to every track, in the order of their ticks, the later track's first at the same tick.
uint64_t FramesTo(uint64_t end, unsigned division, std::vector<TempoChange>& tempos) {
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // Ticks times microseconds a quarter: below 2^31 * 2^24, so exact in 64 bits.
    uint64_t tickMicros = 0;
    uint64_t at = 0;
    uint32_t micros = kDefaultMicrosPerQuarter;
    for (const TempoChange& change : tempos) {
        if (change.tick >= end) break;
        tickMicros += (change.tick - at) * micros;
        at = change.tick;
        micros = change.microsPerQuarter;
    }
    tickMicros += (end - at) * micros;
    return static_cast<uint64_t>(
        std::llround(static_cast<double>(tickMicros) * kestu::kMixRate / (division * 1e6)));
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

std::optional<MidiLength> ReadMidiFile(const uint8_t* data, size_t size) {
    if (!data || size < kChunkHeaderSize + kMidiHeaderLength) return std::nullopt;
    if (std::memcmp(data, "MThd", 4) != 0 || Be32(data + 4) != kMidiHeaderLength) {
        return std::nullopt;
    }
    const unsigned format = Be16(data + 8);
    const unsigned tracks = Be16(data + 10);
    const unsigned division = Be16(data + 12);
    // A division with the top bit set counts SMPTE frames, which the player cannot time.
    if (format > kMaxMidiFormat || tracks == 0 || tracks > kMaxMidiTracks || division == 0 ||
        (division & 0x8000)) {
        return std::nullopt;
    }
    std::vector<TempoChange> tempos;
    uint64_t longest = 0;
    size_t pos = kChunkHeaderSize + kMidiHeaderLength;
    for (unsigned track = 0; track < tracks; ++track) {
        // The player takes the chunks after the header for its tracks: it steps over no other.
        if (size - pos < kChunkHeaderSize || std::memcmp(data + pos, "MTrk", 4) != 0) {
            return std::nullopt;
        }
        const uint32_t length = Be32(data + pos + 4);
        pos += kChunkHeaderSize;
        if (length > size - pos) return std::nullopt;
        uint64_t ticks = 0;
        if (!ReadTrack(ChunkReader(data + pos, length), ticks, tempos)) return std::nullopt;
        longest = std::max(longest, ticks);
        pos += length;
    }
    return MidiLength{static_cast<uint32_t>(longest), FramesTo(longest, division, tempos)};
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
    if (!synth.IsReady()) return nullptr;
    const std::optional<MidiLength> length = ReadMidiFile(bytes.data(), bytes.size());
    if (!length) return nullptr;
    // Every track ends at once: there is nothing to play or to repeat.
    if (length->ticks == 0) {
        return std::unique_ptr<MidiStream>(new MidiStream(synth, nullptr, loop, 0));
    }
    fluid_player_t* player = new_fluid_player(synth.GetSynth());
    if (!player) return nullptr;
    // One pass; a looping stream allows the next one block by block (Render).
    if (fluid_player_add_mem(player, bytes.data(), bytes.size()) != FLUID_OK ||
        fluid_player_set_loop(player, 1) != FLUID_OK || fluid_player_play(player) != FLUID_OK) {
        delete_fluid_player(player);
        return nullptr;
    }
    return std::unique_ptr<MidiStream>(new MidiStream(synth, player, loop, length->frames));
}

MidiStream::~MidiStream() {
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
    }
    // Notes still held or releasing must not sound into the next music.
    fluid_synth_system_reset(synth_.GetSynth());
}

void MidiStream::Render(int16_t* out, size_t frames) {
    playedFrames_ += frames;
    if (!player_) {
        std::fill(out, out + frames * kestu::kMixChannels, int16_t{0});
        return;
    }
    // Rendered as floats and rounded here: the synthesizer's own 16-bit output adds dither
    // noise, so silence would not be silent.
    scratch_.resize(frames * kestu::kMixChannels);
    if (loop_) {
        // The player's own endless loop reloads a file for ever inside one block when its tracks
        // end at once or do not load. A file that plays at all ends a pass at most once a
        // block, so as many more passes as this render runs blocks (one more for the block the
        // last render may have begun) keep it looping without a gap, and any other file stops
        // after that many loads.
        const size_t blocks = (frames + kSynthBlockFrames - 1) / kSynthBlockFrames + 1;
        fluid_player_set_loop(player_, static_cast<int>(blocks));
    }
    fluid_synth_write_float(synth_.GetSynth(), static_cast<int>(frames), scratch_.data(), 0,
                            kestu::kMixChannels, scratch_.data(), 1, kestu::kMixChannels);
    for (size_t i = 0; i < scratch_.size(); ++i) {
        const float v = std::clamp(scratch_[i], -1.0f, 1.0f);
        out[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
}

void MidiStream::Skip(size_t frames) {
    // The synthesizer is not run for frames nobody hears: no answer depends on where a looping
    // music stands, and a music played once is over by its length.
    playedFrames_ += frames;
}

bool MidiStream::IsPlaying() const {
    if (!player_ || (!loop_ && playedFrames_ >= lengthFrames_)) return false;
    return fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING;
}
