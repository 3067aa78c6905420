// MP3 music: decoding from memory with mpg123, resampled to the mix rate as it plays.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/AudioMixer.h"

typedef struct mpg123_handle_struct mpg123_handle;

// One MP3 file playing from the bytes we read. A looping stream seeks back to its start when it
// ends, inside the mixer's render (so no other thread touches the decoder); a stream played once
// falls silent at its end.
class Mp3Stream : public kestu::MusicStream {
public:
    // Null when the bytes hold no frame mpg123 can decode.
    static std::unique_ptr<Mp3Stream> Open(std::vector<uint8_t> bytes, bool loop);
    ~Mp3Stream() override;

    void Render(int16_t* out, size_t frames) override;
    void Skip(size_t frames) override;
    bool IsPlaying() const override { return !finished_; }

private:
    Mp3Stream(std::vector<uint8_t> bytes, bool loop);
    bool Start();
    // Decodes more frames behind the ones still needed; false at the end of the music.
    bool Refill();
    // Adds the decoder's output (in `decodeBuffer_`) to `source_` as stereo; false for none.
    bool AppendDecoded(size_t bytes);
    size_t Available() const { return source_.size() / kestu::kMixChannels; }

    // The memory reader mpg123 pulls from.
    static ssize_t ReadCallback(void* handle, void* buffer, size_t bytes);
    static off_t SeekCallback(void* handle, off_t offset, int whence);

    std::vector<uint8_t> bytes_;
    size_t readPos_ = 0;
    bool loop_;
    mpg123_handle* decoder_ = nullptr;
    long rate_ = kestu::kMixRate;
    int channels_ = 2;
    std::vector<int16_t> source_;  // decoded stereo frames at the file's rate
    std::vector<uint8_t> decodeBuffer_;
    double position_ = 0;  // next output frame's place in `source_`, in source frames
    bool decoderDone_ = false;
    bool decodedSinceSeek_ = false;  // a restart that brings no samples ends the music
    bool finished_ = false;
};
