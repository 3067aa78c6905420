// The one interface between the player and the operating system, and how the running host is
// reached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/Font.h"

namespace kestu {

class AudioMixer;

// The buttons of a message box and the answer it gave.
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// Everything that touches the operating system goes through this class. Two implementations:
// the SDL host (platform/host/sdl/) and the headless host (platform/host/headless/). All texts
// that cross this interface are Shift-JIS (CP932) bytes unless a comment says otherwise; the host
// converts at its own boundary. Host code never throws into the player and never calls game code.
class Host {
public:
    Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    virtual ~Host() = default;

    // ---- Clock ----------------------------------------------------------------------------
    // Milliseconds from an arbitrary fixed start, monotonic.
    virtual double NowMs() = 0;
    // Returns once NowMs() has reached the deadline (at once when it has passed). The real hosts
    // sleep until about kWaitSpinMs before the deadline, then yield, so a frame ends on time
    // without burning a core; the headless host jumps its clock to the deadline.
    virtual void WaitUntilMs(double deadlineMs);
    // Gives up the processor for about ms milliseconds (ms <= 0: returns at once).
    virtual void SleepMs(int ms) = 0;
    // Gives up the rest of the time slice.
    virtual void YieldNow() = 0;

    // How close to a deadline WaitUntilMs stops sleeping and starts yielding: the scheduler's
    // wake-up can be late by about a millisecond.
    static constexpr double kWaitSpinMs = 1.5;

    // ---- Process --------------------------------------------------------------------------
    // The folder of the executable as a native (UTF-8) absolute path with a trailing '/'.
    virtual std::string ExeFolder() = 0;

    // ---- Mouse cursor ---------------------------------------------------------------------
    // A show counter as the original platform keeps it: the cursor is visible while the count is
    // 0 or more. It starts at -1 (hidden; the game hides the cursor while it runs). Each call
    // adds or takes one and answers the new count.
    int ShowCursor(bool show);
    int CursorShowCount() const { return cursorShowCount_; }
    bool IsCursorVisible() const { return cursorShowCount_ >= 0; }

    // ---- Message boxes --------------------------------------------------------------------
    // A modal box with the caption, the text and the buttons; returns when the user answered.
    // Both texts are CP932 bytes; an undefined byte sequence shows as a replacement character.
    virtual BoxAnswer ShowBox(std::string_view caption, std::string_view text,
                              BoxButtons buttons) = 0;

    // ---- Fonts and glyphs -----------------------------------------------------------------
    // A font as the game asks for it (face name, cell height, weight, italic). Never null: when
    // no face with Japanese coverage is installed the font has metrics but no glyphs, and one
    // message naming the package to install has gone to stderr. Both hosts share the FreeType
    // implementation (Font.h); a host overrides this only to substitute glyphs in tests.
    virtual std::shared_ptr<const HostFont> CreateFont(const FontRequest& request);

    // ---- Audio ----------------------------------------------------------------------------
    // Starts the one sound output, 44100 Hz 16-bit stereo, pulling from `mixer` (AudioMixer.h).
    // The SDL host opens its audio device, which renders the mixer on the device's own thread
    // (SDL converts when the device differs), and answers false when no device opens. A host
    // without a device (the default, the headless host) drives the mixer from NowMs instead,
    // so sounds end and music advances on its clock, and answers true.
    virtual bool OpenAudio(AudioMixer& mixer);
    // Stops the output; the mixer renders no more.
    virtual void CloseAudio(AudioMixer& mixer);
    // One line per sound or music request, UTF-8, such as `sound "Enter.wav" wait=0 -> 1`;
    // the headless host prints it beside its box lines, the others drop it.
    virtual void LogAudio(std::string_view line) {}

    // ---- Later entries (added with the code that needs them) ------------------------------
    // Main window and presentation: create the 640x480 window, set its title, present a
    // 640x480 0x00RRGGBB frame, full screen on/off, active (focused) state, message pump.
    // Input: keyboard state of the 256 virtual keys with the "pressed since last poll" latch,
    // first joystick (axes, buttons), cursor position.
    // Input-string dialog: prompt, edit line, "キャンセル" / "決定".

protected:
    // Called when the cursor crosses between hidden and visible.
    virtual void ApplyCursorVisible(bool visible) {}

private:
    int cursorShowCount_ = -1;
};

// The running host. GetHost() reports and aborts when none is installed: every program (the
// player, the headless player, each test executable) installs one before using the platform.
Host& GetHost();
bool HasHost();
// Installs host (or null to remove it); the caller keeps ownership. Answers the previous one.
Host* SetHost(Host* host);

// Installs a host for the lifetime of a scope (tests, the two mains); restores the previous one.
class ScopedHost {
public:
    explicit ScopedHost(Host& host) : previous_(SetHost(&host)) {}
    ~ScopedHost() { SetHost(previous_); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

private:
    Host* previous_;
};

}  // namespace kestu
