// The SDL host's keyboard latch (an event watch), focus tracking and the first joystick.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/host/VirtualKeys.h"
#include "platform/host/sdl/SdlHost.h"
#include "platform/host/sdl/SdlKeyTable.h"

namespace kestu {

namespace {

// Key state is pushed in by an event watch and read by polling: WatchEvents writes keyDown_ and
// keyLatch_ as events are pumped, and SampleKeys merges the two and clears the latch. The same
// watch raises queuedQuits_, which TakeEvent lowers as events leave the queue, and follows focus
// in active_. The joystick stands apart: ReadJoystick gives nothing until OpenJoystick has
// succeeded, and both shift axis values by the offset below.
constexpr int kAxisOffset = 32768;  // SDL's -32768..32767 onto 0..65535

// Code 0 means no key and is dropped here, so callers pass table results unchecked. A release
// leaves the latch set, so a tap between two samples is not lost.
void SetKey(uint8_t* down, uint8_t* latch, int code, bool pressed) {
    if (code <= 0 || code >= 256) return;
    down[code] = pressed ? 1 : 0;
    if (pressed) latch[code] = 1;
}

}  // namespace

// Must judge an event alike when it enters the queue and when it leaves, or queuedQuits_ drifts. A
// held Escape repeats as SDL_KEYDOWN, and each repeat counts both ways.
bool SdlHost::IsQuitRequest(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            return true;
        case SDL_WINDOWEVENT:
            return event.window.event == SDL_WINDOWEVENT_CLOSE;
        case SDL_KEYDOWN:
            return KeyCodesOfScancode(event.key.keysym.scancode).generic == vk::kEscape;
    }
    return false;
}

// Runs as events are pumped (and pushed): it only records key state and counts the quit
// requests, never calls game code.
int SdlHost::WatchEvents(void* data, SDL_Event* event) {
    auto* host = static_cast<SdlHost*>(data);
    if (IsQuitRequest(*event)) ++host->queuedQuits_;
    switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SdlKeyCodes codes = KeyCodesOfScancode(event->key.keysym.scancode);
            bool pressed = event->type == SDL_KEYDOWN;
            SetKey(host->keyDown_, host->keyLatch_, codes.generic, pressed);
            SetKey(host->keyDown_, host->keyLatch_, codes.sided, pressed);
            // Both Ctrl keys share one generic code: it stays down while either is.
            if (!pressed && codes.sided != 0) {
                // Left and right codes differ only in the lowest bit: 0xA2 ^ 1 is 0xA3. This must
                // follow the SetKey calls above, which have just cleared the generic code.
                int other = codes.sided ^ 1;
                if (host->keyDown_[other]) host->keyDown_[codes.generic] = 1;
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            SetKey(host->keyDown_, host->keyLatch_, KeyCodeOfMouseButton(event->button.button),
                   event->type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            switch (event->window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    host->active_ = false;
                    host->ReleaseAllKeys();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    host->active_ = true;
                    break;
            }
            break;
    }
    // SDL ignores what an event watch returns; the event is queued regardless.
    return 1;
}

// The latch goes too, so a press from just before the focus was lost does not show in the next
// sample.
void SdlHost::ReleaseAllKeys() {
    std::memset(keyDown_, 0, sizeof keyDown_);
    std::memset(keyLatch_, 0, sizeof keyLatch_);
}

void SdlHost::SampleKeys(uint8_t keys[256]) {
    // Runs WatchEvents for what is pending, so the sample is current; the events stay queued for
    // PollEvent.
    if (videoReady_) SDL_PumpEvents();
    for (int i = 0; i < 256; ++i) {
        keys[i] = (keyDown_[i] | keyLatch_[i]) ? 1 : 0;
        keyLatch_[i] = 0;
    }
}

bool SdlHost::OpenJoystick(JoystickInfo& info) {
    if (joystick_ == nullptr) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
        if (SDL_NumJoysticks() < 1) return false;
        joystick_ = SDL_JoystickOpen(0);
        if (joystick_ == nullptr) return false;
    }
    // SDL reports failure as a negative count, which becomes 0 here.
    info.axisCount = std::clamp(SDL_JoystickNumAxes(joystick_), 0, kJoystickAxes);
    info.buttonCount = std::clamp(SDL_JoystickNumButtons(joystick_), 0, kJoystickButtons);
    // Where each axis rests: its value when the pad was opened (a pad's triggers rest at one
    // end, its sticks in the middle).
    for (int a = 0; a < info.axisCount; ++a) {
        Sint16 rest = 0;
        // A trigger resting at -32768 gives 0, a centred stick 32768. If SDL knows no initial
        // state, the caller's value stays.
        if (SDL_JoystickGetAxisInitialState(joystick_, a, &rest)) info.rest[a] = rest + kAxisOffset;
    }
    return true;
}

bool SdlHost::ReadJoystick(JoystickReading& reading) {
    if (joystick_ == nullptr) return false;
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(joystick_)) return false;
    int axes = std::min(SDL_JoystickNumAxes(joystick_), kJoystickAxes);
    for (int a = 0; a < kJoystickAxes; ++a) {
        // An axis the pad lacks reads 32768, the middle.
        reading.axes[a] = a < axes ? SDL_JoystickGetAxis(joystick_, a) + kAxisOffset : kAxisOffset;
    }
    reading.buttons = 0;
    int buttons = std::min(SDL_JoystickNumButtons(joystick_), kJoystickButtons);
    for (int b = 0; b < buttons; ++b) {
        // Button b is bit b: buttons 0 and 3 held give 9.
        if (SDL_JoystickGetButton(joystick_, b)) reading.buttons |= 1u << b;
    }
    return true;
}

}  // namespace kestu
