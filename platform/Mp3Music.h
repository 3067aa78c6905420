// MP3 music: decoding from memory with mpg123, converted to the mix rate as it plays.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Resampler.h"
#include "platform/host/AudioMixer.h"

typedef struct mpg123_handle_struct mpg123_handle;

// One MP3 file playing from the bytes we read. A looping stream opens them again when it ends,
// inside the mixer's render (so no other thread touches the decoder); a stream played once
// falls silent at its end. Every decoded frame plays at its own rate: where the file's rate or
// channel count changes, the frames before the change are converted to their end before the
// ones behind it start.
class Mp3Stream : public kestu::MusicStream {
public:
    // Null when the bytes hold no frame mpg123 can decode.
    static std::unique_ptr<Mp3Stream> Open(std::vector<uint8_t> bytes, bool loop);
    ~Mp3Stream() override;

    void Render(int16_t* out, size_t frames) override;
    void Skip(size_t frames) override;
    bool IsPlaying() const override { return !finished_; }

    // Calls into the decoder so far (reads and seeks): the work that bounds a block's cost.
    uint64_t GetDecoderCalls() const { return decoderCalls_; }
    // At most this many decoder calls per block of the mix, whatever the file: a looping music
    // of one sample would otherwise start again thousands of times a second under the mixer's
    // lock. What the block then still lacks is silence.
    static constexpr uint64_t kMaxDecoderCallsPerBlock = 16;

private:
    struct Format {
        long rate = 0;
        int channels = 0;
    };

    Mp3Stream(std::vector<uint8_t> bytes, bool loop);
    bool Start();
    // Opens the bytes from their start: the first pass, and every restart of a looping music.
    bool Reopen();
    // One call into the decoder: the next piece of samples, or the end (a looping music opens
    // again at its start), or damage.
    void Decode();
    // Decodes until samples come or the music has ended; false at the end.
    bool DecodeSamples();
    // A resampler for samples of this format; false when there can be none.
    bool UseFormat(const Format& format);
    // Takes nextFormat_ up: the resampler of the format the last change brought.
    bool UseNextFormat();
    // The filter has given up all it held: the format behind a change takes over, or the
    // music is over.
    void EndDrain();
    size_t Pending() const { return decodedFrames_ - decodedPos_; }

    // The memory reader mpg123 pulls from.
    static ssize_t ReadCallback(void* handle, void* buffer, size_t bytes);
    static off_t SeekCallback(void* handle, off_t offset, int whence);

    std::vector<uint8_t> bytes_;
    size_t readPos_ = 0;
    bool loop_;
    mpg123_handle* decoder_ = nullptr;
    std::unique_ptr<kestu::Resampler> resampler_;  // for the format of the decoded samples
    std::optional<Format> nextFormat_;  // the format of what the decoder gives next, once changed
    std::vector<int16_t> decoded_;  // the last piece the decoder gave, at the resampler's format
    size_t decodedFrames_ = 0;
    size_t decodedPos_ = 0;           // frames of the piece the resampler has taken
    bool draining_ = false;           // the filter gives up what it holds (a change, or the end)
    bool atEnd_ = false;              // the decoder reported its end or damage
    bool decoderDone_ = false;        // nothing more comes from the decoder
    bool decodedSinceStart_ = false;  // a restart that brings no samples ends the music
    int emptyReads_ = 0;              // reads in a row that brought no samples
    uint64_t decoderCalls_ = 0;
    uint64_t skipRemainder_ = 0;  // of frames skipped, in source frames times the mix rate
    bool finished_ = false;
};
