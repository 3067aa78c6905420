// Reading PCM WAV files piece by piece and converting them once to the mixer's format.
#include "platform/WaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/PathResolver.h"
#include "platform/Resampler.h"

namespace {

using kestu::kMixChannels;
using kestu::kMixRate;
using kestu::SampleBlock;

constexpr uint16_t kPcmTag = 1;
// Rates outside this span are not sound a person could have meant; they only blow up the
// resampled size (a 1 Hz file would grow 44100 times).
constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 200000;
// The classic format record; a longer "fmt " chunk holds extensions we do not read.
constexpr size_t kFormatRecordSize = 18;
constexpr size_t kMinFormatSize = 16;
constexpr size_t kChunkHeaderSize = 8;
// Ten minutes at the mix rate: a sound effect is never longer, and it bounds the memory one
// hostile file can ask for after resampling.
constexpr uint64_t kMaxMixFrames = uint64_t{kMixRate} * 600;
// Source frames read and converted at once: the whole of what a load holds beside the sound.
constexpr size_t kBlockFrames = 16384;
// The file window that serves the small reads.
constexpr size_t kWindowBytes = 65536;

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// One chunk found by the walker: its payload, cut to the bytes the source really has.
struct Chunk {
    uint64_t body = 0;
    uint64_t size = 0;      // bytes present
    uint64_t declared = 0;  // size the header states
};

// Looks for the chunk `id` among the chunks in [p, end), stepping over the others (payloads are
// padded to even sizes). A chunk that runs past `end` can only be the last one; it is found when
// it is the one we look for, with the bytes that are there.
bool FindChunk(WaveSource& source, uint64_t p, uint64_t end, const char* id, Chunk* out,
               uint64_t* behind) {
    while (end - p >= kChunkHeaderSize) {
        uint8_t header[kChunkHeaderSize];
        if (!source.ReadAt(p, header, sizeof header)) return false;
        const uint64_t declared = Le32(header + 4);
        const uint64_t body = p + kChunkHeaderSize;
        const uint64_t present = std::min(declared, end - body);
        if (std::memcmp(header, id, 4) == 0) {
            *out = {body, present, declared};
            if (behind) *behind = body + std::min(present + (declared & 1), end - body);
            return true;
        }
        if (declared + (declared & 1) > end - body) return false;
        p = body + declared + (declared & 1);
    }
    return false;
}

// The first RIFF chunk whose form type is "WAVE", among the file's top-level chunks.
bool FindWaveRiff(WaveSource& source, Chunk* out) {
    uint64_t p = 0;
    uint64_t behind = 0;
    const uint64_t end = source.GetSize();
    while (FindChunk(source, p, end, "RIFF", out, &behind)) {
        uint8_t form[4];
        if (out->size >= 4 && source.ReadAt(out->body, form, 4) &&
            std::memcmp(form, "WAVE", 4) == 0) {
            out->body += 4;
            out->size -= 4;
            return true;
        }
        p = behind;
    }
    return false;
}

bool IsConvertible(const WaveFormat& f) {
    if (f.formatTag != kPcmTag) return false;
    if (f.channels != 1 && f.channels != 2) return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    if (f.samplesPerSec < kMinRate || f.samplesPerSec > kMaxRate) return false;
    return f.blockAlign == f.channels * (f.bitsPerSample / 8);
}

// Samples as stored to signed 16 bits.
void ToPcm16(const uint8_t* bytes, size_t samples, int bits, int16_t* out) {
    if (bits == 8) {
        for (size_t i = 0; i < samples; ++i) out[i] = static_cast<int16_t>((bytes[i] - 128) * 256);
    } else {
        for (size_t i = 0; i < samples; ++i) out[i] = static_cast<int16_t>(Le16(bytes + i * 2));
    }
}

}  // namespace

bool MemoryWaveSource::ReadAt(uint64_t offset, uint8_t* out, size_t n) {
    if (offset > size_ || n > size_ - offset) return false;
    if (n > 0) std::memcpy(out, data_ + offset, n);
    return true;
}

FileWaveSource::~FileWaveSource() {
    if (fd_ >= 0) close(fd_);
}

bool FileWaveSource::Open(const char* name) {
    const std::optional<std::string> host = GetPathResolver().Find(name);
    if (!host) return false;
    fd_ = open(host->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

bool FileWaveSource::ReadAt(uint64_t offset, uint8_t* out, size_t n) {
    if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
    if (n >= kWindowBytes) return ReadFully(offset, out, n);
    if (offset < windowStart_ || offset + n > windowStart_ + window_.size()) {
        window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindowBytes, size_ - offset)));
        windowStart_ = offset;
        if (!ReadFully(offset, window_.data(), window_.size())) {
            window_.clear();
            return false;
        }
    }
    if (n > 0) std::memcpy(out, window_.data() + (offset - windowStart_), n);
    return true;
}

bool FileWaveSource::ReadFully(uint64_t offset, uint8_t* out, size_t n) const {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // an error, or the file shrank under us
        done += static_cast<size_t>(got);
    }
    return true;
}

bool ReadWaveFile(WaveSource& source, WaveData* out) {
    Chunk riff;
    if (!FindWaveRiff(source, &riff)) return false;
    const uint64_t riffEnd = riff.body + riff.size;

    Chunk fmt;
    uint64_t afterFmt = 0;
    if (!FindChunk(source, riff.body, riffEnd, "fmt ", &fmt, &afterFmt)) return false;
    if (fmt.declared < kMinFormatSize || fmt.size < kMinFormatSize) return false;
    uint8_t record[kFormatRecordSize] = {};
    if (!source.ReadAt(fmt.body, record, std::min<uint64_t>(fmt.size, kFormatRecordSize)))
        return false;
    WaveFormat f;
    f.formatTag = Le16(record);
    f.channels = Le16(record + 2);
    f.samplesPerSec = Le32(record + 4);
    f.avgBytesPerSec = Le32(record + 8);
    f.blockAlign = Le16(record + 12);
    f.bitsPerSample = Le16(record + 14);
    f.extraSize = Le16(record + 16);
    if (!IsConvertible(f)) return false;

    // The data chunk is looked for behind the format chunk, as a reader descending in order does.
    Chunk pcm;
    if (!FindChunk(source, afterFmt, riffEnd, "data", &pcm, nullptr)) return false;
    out->format = f;
    out->offset = pcm.body;
    out->size = pcm.size - pcm.size % f.blockAlign;
    return true;
}

std::shared_ptr<const SampleBlock> ConvertWave(WaveSource& source, const WaveData& wave) {
    const WaveFormat& f = wave.format;
    if (!IsConvertible(f)) return nullptr;
    // Never more source frames than the longest sound could use at this rate.
    const uint64_t frames = std::min<uint64_t>(wave.size / f.blockAlign,
                                               kMaxMixFrames * f.samplesPerSec / kMixRate + 1);
    kestu::Resampler resampler(f.samplesPerSec, f.channels);
    if (!resampler.IsReady()) return nullptr;
    // The sound's one allocation of its full size.
    const size_t length =
        static_cast<size_t>(std::min(resampler.OutputFrames(frames), kMaxMixFrames));
    SampleBlock sound(length * kMixChannels);
    size_t written = 0;

    std::vector<uint8_t> bytes(kBlockFrames * f.blockAlign);
    std::vector<int16_t> pcm(kBlockFrames * f.channels);
    for (uint64_t done = 0; done < frames && written < length;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlockFrames, frames - done));
        if (!source.ReadAt(wave.offset + done * f.blockAlign, bytes.data(), n * f.blockAlign))
            return nullptr;
        ToPcm16(bytes.data(), n * f.channels, f.bitsPerSample, pcm.data());
        for (size_t fed = 0; fed < n && written < length;) {
            size_t used = 0;
            const size_t made =
                resampler.Process(pcm.data() + fed * f.channels, n - fed, &used,
                                  sound.data() + written * kMixChannels, length - written);
            if (used == 0 && made == 0) break;
            fed += used;
            written += made;
        }
        done += n;
    }
    while (written < length) {
        const size_t made =
            resampler.Drain(sound.data() + written * kMixChannels, length - written);
        if (made == 0) break;
        written += made;
    }
    return std::make_shared<const SampleBlock>(std::move(sound));
}
