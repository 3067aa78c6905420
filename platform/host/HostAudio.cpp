// The audio output of a host without a device: the mixer runs on the host's own clock.
#include "platform/host/AudioMixer.h"
#include "platform/host/Host.h"

namespace kestu {

bool Host::OpenAudio(AudioMixer& mixer) {
    mixer.SetClock([this] { return NowMs(); });
    return true;
}

void Host::CloseAudio(AudioMixer& mixer) {
    mixer.SetClock(nullptr);
}

}  // namespace kestu
