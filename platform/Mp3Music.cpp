// MP3 music: decoding from memory with mpg123, resampled to the mix rate as it plays.
#include "platform/Mp3Music.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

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
    // Signed 16-bit at whatever rate and channel count the file has; we convert ourselves.
    mpg123_format_none(decoder_);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(decoder_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_replace_reader_handle(decoder_, ReadCallback, SeekCallback, nullptr) != MPG123_OK ||
        mpg123_open_handle(decoder_, this) != MPG123_OK) {
        return false;
    }
    int encoding = 0;
    if (mpg123_getformat(decoder_, &rate_, &channels_, &encoding) != MPG123_OK || rate_ <= 0 ||
        (channels_ != 1 && channels_ != 2)) {
        return false;
    }
    decodeBuffer_.resize(kDecodeBytes);
    // Opened means at least one frame decodes: a file of tags or junk does not count.
    return Refill();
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

bool Mp3Stream::Refill() {
    // Frames before the current position are no longer needed for interpolation.
    const size_t used = std::min(static_cast<size_t>(position_), Available());
    source_.erase(source_.begin(), source_.begin() + used * kMixChannels);
    position_ -= static_cast<double>(used);

    for (int attempt = 0; attempt < kMaxEmptyReads && !decoderDone_; ++attempt) {
        size_t done = 0;
        const int result = mpg123_read(decoder_, decodeBuffer_.data(), decodeBuffer_.size(), &done);
        // The last samples can come with the end itself.
        const bool appended = AppendDecoded(done);
        if (result == MPG123_NEW_FORMAT) {
            int encoding = 0;
            long rate = 0;
            int channels = 0;
            if (mpg123_getformat(decoder_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
                (channels != 1 && channels != 2)) {
                decoderDone_ = true;
            } else {
                rate_ = rate;
                channels_ = channels;
            }
        } else if (result != MPG123_OK) {
            // The end, or damage we cannot decode past: a looping music starts again, once it has
            // shown it can give samples at all.
            if (loop_ && decodedSinceSeek_ && mpg123_seek(decoder_, 0, SEEK_SET) >= 0) {
                decodedSinceSeek_ = false;
            } else {
                decoderDone_ = true;
            }
        }
        if (appended) return true;
    }
    return false;
}

bool Mp3Stream::AppendDecoded(size_t bytes) {
    const size_t samples = bytes / sizeof(int16_t);
    if (samples == 0) return false;
    decodedSinceSeek_ = true;
    const int16_t* pcm = reinterpret_cast<const int16_t*>(decodeBuffer_.data());
    if (channels_ == 2) {
        source_.insert(source_.end(), pcm, pcm + samples - samples % 2);
    } else {
        for (size_t i = 0; i < samples; ++i) {
            source_.push_back(pcm[i]);
            source_.push_back(pcm[i]);
        }
    }
    return true;
}

void Mp3Stream::Render(int16_t* out, size_t frames) {
    const double step = static_cast<double>(rate_) / kMixRate;
    for (size_t i = 0; i < frames; ++i) {
        int16_t* frame = out + i * kMixChannels;
        if (!finished_) {
            while (!decoderDone_ && static_cast<size_t>(position_) + 1 >= Available()) {
                if (!Refill()) break;
            }
            if (static_cast<size_t>(position_) >= Available()) finished_ = true;
        }
        if (finished_) {
            std::fill(frame, out + frames * kMixChannels, int16_t{0});
            return;
        }
        const size_t n = Available();
        const size_t i0 = static_cast<size_t>(position_);
        const size_t i1 = std::min(i0 + 1, n - 1);
        const double frac = position_ - static_cast<double>(i0);
        for (int c = 0; c < kMixChannels; ++c) {
            const double a = source_[i0 * kMixChannels + c];
            const double b = source_[i1 * kMixChannels + c];
            frame[c] = static_cast<int16_t>(std::lround(a + (b - a) * frac));
        }
        position_ += step;
    }
}

void Mp3Stream::Skip(size_t frames) {
    // Nobody hears a looping music: where it stands does not matter.
    if (loop_ || finished_) return;
    const double target = position_ + static_cast<double>(frames) * rate_ / kMixRate;
    if (target < static_cast<double>(Available())) {
        position_ = target;
        return;
    }
    // Past what is decoded: the decoder seeks to the sample there without decoding the rest,
    // and a seek past the end finds nothing more to decode.
    const double beyond = target - static_cast<double>(Available());
    const off_t decoded = mpg123_tell(decoder_);
    source_.clear();
    position_ = beyond - std::floor(beyond);
    if (decoderDone_ || decoded < 0 ||
        mpg123_seek(decoder_, decoded + static_cast<off_t>(beyond), SEEK_SET) < 0 || !Refill()) {
        finished_ = true;
    }
}
