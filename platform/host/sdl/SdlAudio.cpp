// The SDL host's audio device: 44100 Hz 16-bit stereo, rendering the mixer on SDL's thread.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/host/AudioMixer.h"
#include "platform/host/sdl/SdlHost.h"

namespace kestu {

namespace {

// About 23 ms per callback: short enough for sound effects to start on the frame they are asked.
constexpr Uint16 kDeviceFrames = 1024;

// Runs on SDL's audio thread: renders only, never throws, never calls game code.
void RenderCallback(void* userdata, Uint8* stream, int len) {
    try {
        static_cast<AudioMixer*>(userdata)->Render(reinterpret_cast<int16_t*>(stream),
                                                   size_t(len) / (kMixChannels * sizeof(int16_t)));
    } catch (...) {
        std::memset(stream, 0, size_t(len));
    }
}

}  // namespace

bool SdlHost::OpenAudio(AudioMixer& mixer) {
    if (audioDevice_ != 0) CloseAudio(mixer);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "kestu2: no audio: %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = kMixChannels;
    want.samples = kDeviceFrames;
    want.callback = RenderCallback;
    want.userdata = &mixer;
    // No changes allowed: SDL converts to whatever the device really takes.
    SDL_AudioSpec have;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::fprintf(stderr, "kestu2: no audio device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mixer.SetClock(nullptr);
    audioDevice_ = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SdlHost::CloseAudio(AudioMixer& mixer) {
    if (audioDevice_ == 0) return;
    SDL_CloseAudioDevice(audioDevice_);
    audioDevice_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace kestu
