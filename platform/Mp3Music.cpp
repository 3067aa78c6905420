// MP3 music: decoding from memory with mpg123, converted to the mix rate as it plays.
#include "platform/Mp3Music.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using kestu::kMixBlockFrames;
using kestu::kMixChannels;
using kestu::kMixRate;

// Bytes of decoded samples asked of the decoder at once.
constexpr size_t kDecodeBytes = 16384;
// Reads in a row that may bring no samples (tags, skipped junk) before the music counts as
// ended; bounds the work on a file that never yields a frame.
constexpr int kMaxEmptyReads = 64;

bool InitDecoderLibrary() {
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

bool IsPlayable(long rate, int channels) {
    return rate > 0 && (channels == 1 || channels == 2);
}

}  // namespace

Mp3Stream::Mp3Stream(std::vector<uint8_t> bytes, bool loop)
    : bytes_(std::move(bytes)), loop_(loop) {}

Mp3Stream::~Mp3Stream() {
    if (decoder_) {
        mpg123_close(decoder_);
        mpg123_delete(decoder_);
    }
}

std::unique_ptr<Mp3Stream> Mp3Stream::Open(std::vector<uint8_t> bytes, bool loop) {
    if (!InitDecoderLibrary() || bytes.empty()) return nullptr;
    std::unique_ptr<Mp3Stream> stream(new Mp3Stream(std::move(bytes), loop));
    if (!stream->Start()) return nullptr;
    return stream;
}

bool Mp3Stream::Start() {
    int error = MPG123_OK;
    decoder_ = mpg123_new(nullptr, &error);
    if (!decoder_) return false;
    mpg123_param(decoder_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Signed 16-bit at whatever rate and channel count the file has; the resampler converts.
    mpg123_format_none(decoder_);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(decoder_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_replace_reader_handle(decoder_, ReadCallback, SeekCallback, nullptr) != MPG123_OK ||
        !Reopen()) {
        return false;
    }
    Format format;
    int encoding = 0;
    if (mpg123_getformat(decoder_, &format.rate, &format.channels, &encoding) != MPG123_OK ||
        !IsPlayable(format.rate, format.channels) || !UseFormat(format)) {
        return false;
    }
    decoded_.resize(kDecodeBytes / sizeof(int16_t));
    // Opened means at least one frame decodes: a file of tags or junk does not count.
    return DecodeSamples();
}

bool Mp3Stream::Reopen() {
    // A seek to the start of a file whose rate changes lands a frame late; opened afresh the
    // decoder gives every pass the samples of the first.
    mpg123_close(decoder_);
    readPos_ = 0;
    return mpg123_open_handle(decoder_, this) == MPG123_OK;
}

ssize_t Mp3Stream::ReadCallback(void* handle, void* buffer, size_t bytes) {
    Mp3Stream* self = static_cast<Mp3Stream*>(handle);
    const size_t n = std::min(bytes, self->bytes_.size() - self->readPos_);
    std::memcpy(buffer, self->bytes_.data() + self->readPos_, n);
    self->readPos_ += n;
    return static_cast<ssize_t>(n);
}

off_t Mp3Stream::SeekCallback(void* handle, off_t offset, int whence) {
    Mp3Stream* self = static_cast<Mp3Stream*>(handle);
    const off_t size = static_cast<off_t>(self->bytes_.size());
    off_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<off_t>(self->readPos_);
    if (whence == SEEK_END) base = size;
    const off_t target = base + offset;
    if (target < 0 || target > size) return -1;
    self->readPos_ = static_cast<size_t>(target);
    return target;
}

bool Mp3Stream::UseFormat(const Format& format) {
    resampler_ =
        std::make_unique<kestu::Resampler>(static_cast<uint32_t>(format.rate), format.channels);
    return resampler_->IsReady();
}

bool Mp3Stream::UseNextFormat() {
    const Format format = *nextFormat_;
    nextFormat_.reset();
    return UseFormat(format);
}

void Mp3Stream::Decode() {
    ++decoderCalls_;
    if (atEnd_) {
        // The end, or damage we cannot decode past: a looping music starts again, once it has
        // shown it can give samples at all.
        atEnd_ = false;
        if (loop_ && decodedSinceStart_ && Reopen()) {
            decodedSinceStart_ = false;
        } else {
            decoderDone_ = true;
        }
        return;
    }
    size_t bytes = 0;
    const int result = mpg123_read(decoder_, reinterpret_cast<unsigned char*>(decoded_.data()),
                                   decoded_.size() * sizeof(int16_t), &bytes);
    // The samples that come with a change of format still have the old one.
    decodedFrames_ = bytes / (sizeof(int16_t) * static_cast<size_t>(resampler_->Channels()));
    decodedPos_ = 0;
    if (decodedFrames_ > 0) {
        decodedSinceStart_ = true;
        emptyReads_ = 0;
    } else if (++emptyReads_ >= kMaxEmptyReads) {
        decoderDone_ = true;
    }
    if (result == MPG123_NEW_FORMAT) {
        Format format;
        int encoding = 0;
        if (mpg123_getformat(decoder_, &format.rate, &format.channels, &encoding) != MPG123_OK ||
            !IsPlayable(format.rate, format.channels)) {
            decoderDone_ = true;
        } else if (static_cast<uint32_t>(format.rate) != resampler_->Rate() ||
                   format.channels != resampler_->Channels()) {
            nextFormat_ = format;
        }
    } else if (result != MPG123_OK) {
        atEnd_ = true;
    }
}

bool Mp3Stream::DecodeSamples() {
    // Ends: every read without samples counts towards kMaxEmptyReads, and a restart needs
    // samples since the last one.
    while (Pending() == 0 && !decoderDone_) {
        // Nothing of the old format is left to play.
        if (nextFormat_ && !UseNextFormat()) return false;
        Decode();
    }
    return Pending() > 0;
}

void Mp3Stream::EndDrain() {
    draining_ = false;
    if (!nextFormat_) {
        finished_ = true;
        return;
    }
    if (!UseNextFormat()) finished_ = true;
}

void Mp3Stream::Render(int16_t* out, size_t frames) {
    const uint64_t blocks = (frames + kMixBlockFrames - 1) / kMixBlockFrames;
    const uint64_t budget = decoderCalls_ + kMaxDecoderCallsPerBlock * blocks;
    size_t done = 0;
    while (done < frames && !finished_) {
        int16_t* at = out + done * kMixChannels;
        const size_t room = frames - done;
        if (Pending() > 0) {
            const int channels = resampler_->Channels();
            size_t used = 0;
            const size_t made = resampler_->Process(decoded_.data() + decodedPos_ * channels,
                                                    Pending(), &used, at, room);
            // A filter that takes nothing and gives nothing would hold the block for ever.
            decodedPos_ = used == 0 && made == 0 ? decodedFrames_ : decodedPos_ + used;
            done += made;
        } else if (draining_) {
            const size_t made = resampler_->Drain(at, room);
            done += made;
            if (made == 0) EndDrain();
        } else if (nextFormat_ || decoderDone_) {
            draining_ = true;
        } else if (decoderCalls_ < budget) {
            Decode();
        } else {
            break;  // the block's work is spent
        }
    }
    std::fill(out + done * kMixChannels, out + frames * kMixChannels, int16_t{0});
}

void Mp3Stream::Skip(size_t frames) {
    // Nobody hears a looping music: where it stands does not matter.
    if (loop_ || finished_) return;
    const uint64_t scaled = uint64_t{frames} * resampler_->Rate() + skipRemainder_;
    const uint64_t source = scaled / kMixRate;
    skipRemainder_ = scaled % kMixRate;
    if (source <= Pending()) {
        decodedPos_ += static_cast<size_t>(source);
        return;
    }
    // Past what is decoded: the decoder seeks to the sample there without decoding the rest,
    // and a seek past the end finds nothing more to decode. What the filter held is dropped.
    const uint64_t beyond = source - Pending();
    decodedPos_ = decodedFrames_ = 0;
    draining_ = false;
    atEnd_ = false;
    resampler_->Reset();
    ++decoderCalls_;
    const off_t decoded = mpg123_tell(decoder_);
    if (decoderDone_ || decoded < 0 ||
        mpg123_seek(decoder_, decoded + static_cast<off_t>(beyond), SEEK_SET) < 0 ||
        !DecodeSamples()) {
        finished_ = true;
    }
}
