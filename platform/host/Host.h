// The one interface between the player and the operating system, and how the running host is
// reached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

    // The local date and time of the wall clock, as a save file records it (a host that
    // does not override it reads the system's clock).
    struct LocalTime {
        int year = 0;    // e.g. 2003
        int month = 0;   // 1-12
        int day = 0;     // 1-31
        int hour = 0;    // 0-23
        int minute = 0;  // 0-59
        int second = 0;  // 0-60
    };
    virtual LocalTime LocalDateTime();

    // How close to a deadline WaitUntilMs stops sleeping and starts yielding: the scheduler's
    // wake-up can be late by about a millisecond.
    static constexpr double kWaitSpinMs = 1.5;

    // ---- Process --------------------------------------------------------------------------
    // The folder of the executable as a native (UTF-8) absolute path with a trailing '/'; empty
    // when it cannot be found.
    virtual std::string ExeFolder() = 0;

    // ---- Mouse cursor ---------------------------------------------------------------------
    // A show counter: the cursor is visible while the count is 0 or more. It starts at 0
    // (shown); the start-up hides it once the main window is made, and a box, the input dialog
    // or a script's ShowCursor(1) shows it again. Each call adds or takes one and answers the
    // new count.
    int ShowCursor(bool show);
    int CursorShowCount() const { return cursorShowCount_; }
    bool IsCursorVisible() const { return cursorShowCount_ >= 0; }
    // Where the mouse is, in 640x480 picture coordinates (in scaled full screen mapped back
    // through the scaling; outside the picture the values pass its edges). A host without a
    // mouse answers (0, 0).
    virtual void GetCursorPosition(int& x, int& y) { x = y = 0; }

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
    // the headless host prints it beside its box lines, the others drop it. LogsAudio says
    // whether the lines are kept at all, so that a host which drops them costs no line.
    virtual bool LogsAudio() const { return false; }
    virtual void LogAudio(std::string_view line) {}

    // ---- Main window and presentation --------------------------------------------------
    // The defaults (HostWindow.cpp) are a host without a display: no window, no events, no
    // keys, no pad; the two real hosts override them all.
    // The picture every present shows: 640x480 pixels 0x00RRGGBB, top-down rows, no gap.
    static constexpr int kScreenWidth = 640;
    static constexpr int kScreenHeight = 480;
    // Opens the main window with its 640x480 picture area, centred, titled (CP932). False, with a
    // clear message on stderr, when there is no display.
    virtual bool OpenWindow(std::string_view title);
    virtual void CloseWindow();
    virtual void SetWindowTitle(std::string_view title);
    // Shows one picture (with the overlay over it, when one is set). The host keeps what it
    // showed so that it can show it again (an expose, a box over the picture).
    virtual void PresentFrame(const uint32_t* pixels);
    // A picture drawn over every presented frame at (x, y) of the 640x480 picture, the game's
    // own pixels left as they are: the input-string dialog. Null pixels remove it.
    void SetOverlay(const uint32_t* pixels, int width, int height, int x, int y);
    bool HasOverlay() const { return !overlay_.empty(); }
    // Desktop full screen with the picture scaled and letterboxed. False when the host refused
    // (nothing changed); asking for the current state answers true.
    virtual bool SetFullscreen(bool on);
    // The player counts as active until the window loses the focus.
    virtual bool IsActive();

    // ---- Window events ---------------------------------------------------------------------
    struct Event {
        enum class Kind { KeyDown, KeyUp, Text, MouseDown, MouseUp, Close };
        Kind kind = Kind::KeyDown;
        int key = 0;         // KeyDown/KeyUp: virtual-key code; Mouse*: 1 left, 2 right, 4 middle
        bool alt = false;    // KeyDown/KeyUp: an Alt key is held
        bool shift = false;  // KeyDown/KeyUp: a Shift key is held
        std::string text;    // Text: CP932 bytes of what was typed
        int x = 0, y = 0;    // Mouse*: position in the 640x480 picture
    };
    // Marks the start of one look at the events: a PeekAllMessage, or one turn of a box or dialog
    // loop. The headless host counts these and delivers its scheduled input here.
    virtual void BeginPump() {}
    // Takes the next waiting event; false when none waits. Events stay queued until taken, so
    // a throw from handling one leaves the rest for the next look.
    virtual bool PollEvent(Event& event);
    // Waits up to timeoutMs for an event to arrive (false: none came); it stays queued.
    virtual bool WaitForEvent(int timeoutMs);
    // Whether the user asks the player to end, for a look while nothing pumps (a script that
    // runs on, a wait): a close request or a pressed Escape waits among the events, however many
    // stand before it (the headless host also counts a quit signal it caught). Takes nothing:
    // the events, the key states and their latches stay as they were for the next pump and
    // sample. It pumps the system's events without taking any, so it also keeps the window
    // answering during a long wait; its cost does not grow with the queue.
    virtual bool QuitRequested() { return false; }

    // ---- Keyboard, mouse and joystick --------------------------------------------------------
    // One sample of the 256 virtual keys: 1 when down now or pressed since the previous sample
    // (the latch of an asynchronous key-state read), else 0. Taking the sample clears the latch.
    virtual void SampleKeys(uint8_t keys[256]);
    static constexpr int kJoystickAxes = 6;      // X, Y, Z, R, U, V
    static constexpr int kJoystickButtons = 32;  // buttons 0-31
    static constexpr int32_t kJoystickAxisMiddle = 32768;
    // The first joystick, opened once at start: false when there is none. axisCount and
    // buttonCount are what the pad has (at most 6 and 32 are read); rest is where each axis
    // lies while nobody touches the pad, as a reading gives it: a stick in the middle, a
    // trigger at one end.
    struct JoystickInfo {
        int axisCount = 0;
        int buttonCount = 0;
        int32_t rest[kJoystickAxes] = {kJoystickAxisMiddle, kJoystickAxisMiddle,
                                       kJoystickAxisMiddle, kJoystickAxisMiddle,
                                       kJoystickAxisMiddle, kJoystickAxisMiddle};
    };
    virtual bool OpenJoystick(JoystickInfo& info);
    // Reads the opened pad: axes 0 to 65535 (the device value + 32768), bit i of buttons for
    // button i. False when the read failed or the pad is gone.
    struct JoystickReading {
        int32_t axes[kJoystickAxes] = {};
        uint32_t buttons = 0;
    };
    virtual bool ReadJoystick(JoystickReading& reading);
    // Typed text arrives as Text events only while this is on (the input-string dialog).
    virtual void SetTextInput(bool on);

    // ---- Single instance ------------------------------------------------------------------------
    // Takes the lock of that name for this process: false when another holder has it.
    virtual bool AcquireInstanceLock(std::string_view name);
    virtual void ReleaseInstanceLock();

    // ---- Input-string dialog ----------------------------------------------------------------
    // A host may answer the dialog itself (the headless host from its queue): true, with
    // decided and text (CP932) set. False: the dialog's own controls run on the host's events.
    virtual bool AnswerInputDialog(std::string_view caption, std::string_view prompt, bool& decided,
                                   std::string& text) {
        return false;
    }
    // Told the result of a dialog whose controls ran (the headless host prints its line).
    virtual void NoteInputDialog(std::string_view caption, std::string_view prompt, bool decided,
                                 std::string_view text) {}

protected:
    // Called when the cursor crosses between hidden and visible.
    virtual void ApplyCursorVisible(bool visible) {}

    // The overlay as set: pixels and place; empty when none.
    std::vector<uint32_t> overlay_;
    int overlayWidth_ = 0, overlayHeight_ = 0, overlayX_ = 0, overlayY_ = 0;
    // Writes frame with the overlay over it into out (640x480).
    void ComposeFrame(const uint32_t* frame, uint32_t* out) const;

private:
    int cursorShowCount_ = 0;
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
