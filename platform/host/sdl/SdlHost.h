// The desktop host on SDL2: real clock, the box in a small window of our own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/Host.h"

// SDL's own types, declared as SDL declares them so that this header needs no SDL include.
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_Joystick;
union SDL_Event;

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

    // ---- Main window (SdlWindow.cpp) --------------------------------------------------------
    // A 640x480 window, not resizable; a renderer without vsync shows a streaming XRGB8888
    // texture at a logical size of 640x480 (scaled and letterboxed in full screen).
    bool OpenWindow(std::string_view title) override;
    void CloseWindow() override;
    void SetWindowTitle(std::string_view title) override;
    void PresentFrame(const uint32_t* pixels) override;
    bool SetFullscreen(bool on) override;
    bool IsActive() override { return active_; }
    void GetCursorPosition(int& x, int& y) override;
    bool PollEvent(Event& event) override;
    bool WaitForEvent(int timeoutMs) override;
    // Pumps the system's events into SDL's queue and reads the count of quit requests in it:
    // SDL_QUIT (which SDL also makes of SIGTERM and SIGINT), a window's close and an Escape key
    // press, counted by the event watch as they are queued and by TakeEvent as they leave.
    bool QuitRequested() override;
    void SetTextInput(bool on) override;
    // Test support: renders the shown picture (overlay included) again and reads it back from
    // the renderer as 0x00RRGGBB; false without a window.
    bool ReadBackFrame(std::vector<uint32_t>& pixels);

    // ---- Keyboard and joystick (SdlInput.cpp) ----------------------------------------------
    void SampleKeys(uint8_t keys[256]) override;
    bool OpenJoystick(JoystickInfo& info) override;
    bool ReadJoystick(JoystickReading& reading) override;

    // ---- Single instance: an abstract-namespace Unix socket (SdlInstanceLock.cpp) ---------
    // The name, scoped to the desktop that DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR name.
    bool AcquireInstanceLock(std::string_view name) override;
    void ReleaseInstanceLock() override;
    // The desktop as those three name it: the X server (its screens are one desktop) and the
    // Wayland socket's path; empty parts for names not given.
    static std::string DesktopName(const char* display, const char* waylandDisplay,
                                   const char* runtimeDir);

protected:
    void ApplyCursorVisible(bool visible) override;

private:
    // Starts SDL's video once; false (reported once) when there is no display, which includes
    // a video driver that shows nothing unless it was asked for by name.
    bool EnsureVideo();
    void ShowPicture();  // the last frame with the overlay, on the window
    BoxAnswer RunBoxOverPicture(std::string_view caption, std::string_view text,
                                BoxButtons buttons);
    // The key-state latch and the count of queued quit requests, fed by an event watch as the
    // events are pumped (and pushed).
    static int WatchEvents(void* host, ::SDL_Event* event);
    // SDL_QUIT, a window's close or an Escape key press.
    static bool IsQuitRequest(const ::SDL_Event& event);
    // Takes the next event from SDL's queue (waiting up to timeoutMs for one; 0: only a look):
    // every event the host takes passes here, so the count of queued quit requests stays true.
    bool TakeEvent(::SDL_Event& event, int timeoutMs);
    void ReleaseAllKeys();

    bool videoReady_ = false;
    bool videoFailed_ = false;
    FrameObserver boxFrameObserver_;
    uint32_t audioDevice_ = 0;  // SDL_AudioDeviceID; 0 when none is open

    ::SDL_Window* window_ = nullptr;
    ::SDL_Renderer* renderer_ = nullptr;
    ::SDL_Texture* texture_ = nullptr;
    bool watching_ = false;
    bool active_ = true;
    std::vector<uint32_t> lastFrame_;
    std::vector<uint32_t> shown_;
    uint8_t keyDown_[256] = {};
    uint8_t keyLatch_[256] = {};
    // Quit requests in SDL's queue. Events are queued on the thread that pumps, as is this.
    int queuedQuits_ = 0;
    ::_SDL_Joystick* joystick_ = nullptr;
    int lockSocket_ = -1;
};

}  // namespace kestu
