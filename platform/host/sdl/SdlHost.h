// The desktop host on SDL2: real clock, the box in a small window of our own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/host/Host.h"

namespace kestu {

class SdlHost : public Host {
public:
    SdlHost();
    ~SdlHost() override;

    double NowMs() override;
    void SleepMs(int ms) override;
    void YieldNow() override;
    std::string ExeFolder() override;

    // The box in a window of its own; the text also goes to stderr. Without a display the box
    // cannot be asked: it answers OK (No in a Yes/No box) after the text went to stderr.
    BoxAnswer ShowBox(std::string_view caption, std::string_view text, BoxButtons buttons) override;

    // Test support: called after every frame the box window presented, with the window's
    // pixels read back as 0x00RRGGBB rows of `width` pixels.
    using FrameObserver = std::function<void(const uint32_t* pixels, int width, int height)>;
    void SetBoxFrameObserver(FrameObserver observer) { boxFrameObserver_ = std::move(observer); }

    // ---- Audio (SdlAudio.cpp) -------------------------------------------------------------
    // Opens the default device for 44100 Hz 16-bit stereo and renders the mixer on its thread.
    bool OpenAudio(AudioMixer& mixer) override;
    void CloseAudio(AudioMixer& mixer) override;

protected:
    void ApplyCursorVisible(bool visible) override;

private:
    // Starts SDL's video once; false (reported once) when there is no display.
    bool EnsureVideo();

    bool videoReady_ = false;
    bool videoFailed_ = false;
    FrameObserver boxFrameObserver_;
    uint32_t audioDevice_ = 0;  // SDL_AudioDeviceID; 0 when none is open
};

}  // namespace kestu
