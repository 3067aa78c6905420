// The "sounds" section: WAV files made from a tone and MIDI files made from a note list.
#include "tools/pack/SoundsSection.h"

#include <cmath>
#include <initializer_list>
#include <optional>

#include "tools/pack/Output.h"

namespace kestu::pack {

namespace {

// Turns the JSON array of sounds into finished file bytes in memory and writes them out later.
// Parse hands each element's "tone" or "midi" object to ParseTone or ParseMidi and renders the
// resulting spec at once, so entries holds paths and bytes rather than specs. AddTone and AddMidi
// fill the same entries from code, without the parsers' range checks. The object below puts the
// section into the registry during static initialisation.
const RegisterSection<SoundsSection> registration;

constexpr double kPi = 3.14159265358979323846;
// Bounds of what a description may ask for: enough for any test or sample sound.
constexpr int kMaxToneMs = 600000;
// Bounds a tone's frequency too; the message in ParseTone spells the number out, so both must
// change together.
constexpr int kMaxRate = 200000;
// 1048576 ticks, which PutVarLen still writes in three bytes (three groups of 7 bits reach
// 2097151).
constexpr int kMaxTicks = 1 << 20;

// Low byte first, as RIFF wants its numbers; MIDI numbers are high byte first and go through
// PutBe32 or explicit shifts. Bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Byte by byte: g++ 12 warns wrongly about inserting into a vector that may be empty.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    // The tag must have four characters; its terminator is not written.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}
void PutBytes(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) out.push_back(b);
}
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
// A MIDI variable-length quantity.
void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
    // 32 bits in groups of 7 need at most five bytes. The groups come out lowest first and are
    // written in reverse, with the high bit set on each but the last: 480 is 3 * 128 + 96, so it
    // becomes 0x83 0x60. The do loop makes 0 a single 0x00 byte.
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n-- > 0) out.push_back(uint8_t(bytes[n] | (n ? 0x80 : 0)));
}

}  // namespace

std::vector<uint8_t> MakeToneWave(const ToneSpec& tone) {
    // The product needs 64 bits: 200000 samples for 600000 ms is 120000000000 before the division.
    // The result is rounded down; the defaults give 44100 * 100 / 1000 = 4410 frames.
    const uint32_t frames = uint32_t(uint64_t(tone.rate) * uint64_t(tone.ms) / 1000);
    const uint32_t bytesPerSample = tone.bits / 8;
    const uint32_t blockAlign = tone.channels * bytesPerSample;
    const uint32_t dataSize = frames * blockAlign;
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // Counts what follows this field: "WAVE", the "fmt " header and its 16-byte body, the "data"
    // header and the samples. The default tone has 8820 sample bytes, so 8856 is written.
    Put32(out, 4 + 8 + 16 + 8 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, tone.channels);
    Put32(out, tone.rate);
    Put32(out, tone.rate * blockAlign);
    Put16(out, blockAlign);
    Put16(out, tone.bits);
    PutTag(out, "data");
    Put32(out, dataSize);
    for (uint32_t i = 0; i < frames; ++i) {
        // The phase comes from the frame index instead of a running sum, so rounding errors do not
        // add up over a long tone.
        const double s = tone.amplitude * std::sin(2 * kPi * tone.frequency * i / tone.rate);
        for (int c = 0; c < tone.channels; ++c) {
            if (tone.bits == 8) {
                // 8-bit WAV samples are unsigned around 128, so full amplitude spans 1 to 255.
                out.push_back(uint8_t(128 + std::lround(s * 127)));
            } else {
                Put16(out, uint16_t(int16_t(std::lround(s * 32767))));
            }
        }
    }
    if (dataSize & 1) out.push_back(0);  // chunks are padded to even sizes
    return out;
}

std::vector<uint8_t> MakeMidiFile(const MidiSpec& midi) {
    std::vector<uint8_t> track;
    const uint32_t microsPerQuarter = uint32_t(60000000 / midi.bpm);
    // The tempo event, at delta time 0, is followed by three bytes of microseconds per quarter
    // note: 120 bpm gives 500000, written 07 A1 20.
    PutBytes(track, {0x00, 0xFF, 0x51, 0x03});
    track.push_back(uint8_t(microsPerQuarter >> 16));
    track.push_back(uint8_t(microsPerQuarter >> 8));
    track.push_back(uint8_t(microsPerQuarter));
    PutBytes(track, {0x00, 0xC0, uint8_t(midi.program)});
    uint32_t pending = 0;  // delta time carried by rests
    for (const MidiNote& note : midi.notes) {
        // A rest writes no event; its ticks add to the delta time of the next one. Two rests of
        // 240 make the following note start 480 ticks late.
        if (note.key < 0) {
            pending += note.ticks;
            continue;
        }
        PutVarLen(track, pending);
        PutBytes(track, {0x90, uint8_t(note.key), uint8_t(note.velocity)});
        PutVarLen(track, note.ticks);
        PutBytes(track, {0x80, uint8_t(note.key), 0x00});
        pending = 0;
    }
    // Rests after the last note are carried by the end-of-track event, which keeps them in the
    // track's length.
    PutVarLen(track, pending);
    PutBytes(track, {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> out;
    PutTag(out, "MThd");
    PutBe32(out, 6);
    PutBytes(out, {0x00, 0x00, 0x00, 0x01});  // format 0, one track
    out.push_back(uint8_t(midi.division >> 8));
    out.push_back(uint8_t(midi.division));
    PutTag(out, "MTrk");
    // The length stands before the events, which is why the track is built in its own buffer
    // first.
    PutBe32(out, uint32_t(track.size()));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

// The spec is not checked here: bits must be 8 or 16, since other values get 16-bit samples under
// a header computed from bits / 8.
void SoundsSection::AddTone(std::string path, const ToneSpec& tone) {
    entries.push_back({std::move(path), MakeToneWave(tone)});
}

// Nothing checks the spec here; bpm must not be 0, because MakeMidiFile divides by it.
void SoundsSection::AddMidi(std::string path, const MidiSpec& midi) {
    entries.push_back({std::move(path), MakeMidiFile(midi)});
}

namespace {

std::optional<ToneSpec> ParseTone(const Json& value, const JsonPath& path, Checker& check) {
    Fields fields(value, path, check);
    if (!fields.IsObject()) return std::nullopt;
    ToneSpec tone;
    bool good = true;
    if (fields.Has("frequency")) {
        good &= fields.Number("frequency", tone.frequency);
        // Written as a negated range so that a NaN, which fails both comparisons, is refused as
        // well.
        if (good && !(tone.frequency >= 0 && tone.frequency <= kMaxRate)) {
            check.Error(fields.At("frequency"), "must be between 0 and 200000");
            good = false;
        }
    }
    if (fields.Has("ms")) good &= fields.Int("ms", tone.ms, 0, kMaxToneMs);
    if (fields.Has("rate")) good &= fields.Int("rate", tone.rate, 1, kMaxRate);
    if (fields.Has("bits")) {
        good &= fields.Int("bits", tone.bits, 8, 16);
        // The range check above still lets 9 to 15 through.
        if (good && tone.bits != 8 && tone.bits != 16) {
            check.Error(fields.At("bits"), "must be 8 or 16");
            good = false;
        }
    }
    if (fields.Has("channels")) good &= fields.Int("channels", tone.channels, 1, 2);
    if (fields.Has("amplitude")) {
        good &= fields.Number("amplitude", tone.amplitude);
        if (good && !(tone.amplitude >= 0 && tone.amplitude <= 1)) {
            check.Error(fields.At("amplitude"), "must be between 0 and 1");
            good = false;
        }
    }
    if (!good) return std::nullopt;
    return tone;
}

std::optional<MidiSpec> ParseMidi(const Json& value, const JsonPath& path, Checker& check) {
    Fields fields(value, path, check);
    if (!fields.IsObject()) return std::nullopt;
    MidiSpec midi;
    bool good = true;
    if (fields.Has("bpm")) good &= fields.Int("bpm", midi.bpm, 1, 1000);
    if (fields.Has("program")) good &= fields.Int("program", midi.program, 0, 127);
    // The top bit of the division word would select SMPTE time instead of ticks per quarter note,
    // hence 0x7FFF.
    if (fields.Has("division")) good &= fields.Int("division", midi.division, 1, 0x7FFF);
    const Json* notes = fields.Take("notes", Need::Required);
    if (!notes || !IsArray(*notes, fields.At("notes"), check)) return std::nullopt;
    for (size_t i = 0; i < notes->size(); ++i) {
        Fields note((*notes)[i], fields.At("notes").Index(i), check);
        if (!note.IsObject()) {
            good = false;
            continue;
        }
        // Made anew for each element, so an omitted velocity is back at its default. A faulty note
        // is still appended, which does no harm because the whole spec is then dropped.
        MidiNote n;
        good &= note.Int("key", n.key, -1, 127, Need::Required);
        good &= note.Int("ticks", n.ticks, 1, kMaxTicks, Need::Required);
        if (note.Has("velocity")) good &= note.Int("velocity", n.velocity, 1, 127);
        midi.notes.push_back(n);
    }
    if (!good) return std::nullopt;
    return midi;
}

}  // namespace

void SoundsSection::Parse(const Json& value, const JsonPath& path, Checker& check) {
    if (!IsArray(value, path, check)) return;
    for (size_t i = 0; i < value.size(); ++i) {
        const JsonPath at = path.Index(i);
        Fields fields(value[i], at, check);
        if (!fields.IsObject()) continue;
        Entry entry;
        bool good = fields.Path("path", entry.path, Need::Required) &&
                    check.ClaimFile(entry.path, fields.At("path"));
        const bool tone = fields.Has("tone");
        if (tone == fields.Has("midi")) {
            check.Error(at, "needs exactly one of \"tone\" and \"midi\"");
            fields.Take("tone");
            fields.Take("midi");
            continue;
        }
        if (tone) {
            const std::optional<ToneSpec> spec =
                ParseTone(*fields.Take("tone"), fields.At("tone"), check);
            // A bad path does not stop the spec from being parsed, so its faults are reported too;
            // only the rendering is skipped.
            if (spec && good) entry.bytes = MakeToneWave(*spec);
            good &= spec.has_value();
        } else {
            // "midi" is known to be present here, because "tone" is absent and exactly one of them
            // exists; the dereference relies on it.
            const std::optional<MidiSpec> spec =
                ParseMidi(*fields.Take("midi"), fields.At("midi"), check);
            if (spec && good) entry.bytes = MakeMidiFile(*spec);
            good &= spec.has_value();
        }
        if (good) entries.push_back(std::move(entry));
    }
}

void SoundsSection::Write(Output& out) const {
    for (const Entry& entry : entries) out.WriteFile(entry.path, entry.bytes, std::nullopt);
}

}  // namespace kestu::pack
