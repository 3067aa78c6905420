// The host for tests and demos: a fake clock, boxes answered from a queue, no SDL at all.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/headless/RecentRecords.h"

namespace kestu {

class HeadlessHost : public Host {
public:
    // Where the fake clock starts: far from 0, so the first frame is late as at a real start.
    static constexpr double kStartMs = 10'000'000.0;

    HeadlessHost();
    ~HeadlessHost() override { ReleaseInstanceLock(); }

    // ---- Clock: every wait advances virtual time at once ----------------------------------
    double NowMs() override { return nowMs_; }
    void WaitUntilMs(double deadlineMs) override;
    void SleepMs(int ms) override;
    // 2003-01-02 04:05:06 unless a test sets another.
    LocalTime LocalDateTime() override { return localTime_; }
    void SetLocalDateTime(const LocalTime& time) { localTime_ = time; }
    void YieldNow() override;
    // Moves the clock by ms (a test's own passage of time); negative values are ignored.
    void AdvanceMs(double ms);

    std::string ExeFolder() override;
    void SetExeFolder(std::string folder) { exeFolder_ = std::move(folder); }

    // ---- Message boxes and the input-string dialog ---------------------------------------
    // Each box takes the next queued answer. Ok answers an OK box, and in a Yes/No box presses
    // the default button (Yes); Cancel (or an input answer) gives No. With the queue empty a box
    // answers OK (No in a Yes/No box) and counts as unanswered. Every box prints one line to the
    // box sink (stdout by default):
    //   box "<caption>" "<text>" -> OK|Yes|No[ (unanswered)]
    // With UseWidgets(true) the box is drawn over the picture instead and runs on the scheduled
    // input, each turn of its loop one pump and one present.
    BoxAnswer ShowBox(std::string_view caption, std::string_view text, BoxButtons buttons) override;
    void QueueBoxAnswer(BoxAnswer answer);
    // The dialog takes the next queued answer the same way: an input answer decides with its
    // text (UTF-8 here), Cancel or No cancels, Ok or Yes decides with an empty text; none
    // cancels. Its line: input "<caption>" "<prompt>" -> decided "<text>"|cancelled
    void QueueInputAnswer(std::string_view utf8);
    void QueueCancelAnswer();
    size_t QueuedBoxAnswers() const { return answers_.size(); }
    int UnansweredBoxes() const { return unansweredBoxes_; }
    // Boxes and the dialog run their real controls on the scheduled input.
    void UseWidgets(bool on) { useWidgets_ = on; }
    bool AnswerInputDialog(std::string_view caption, std::string_view prompt, bool& decided,
                           std::string& text) override;
    void NoteInputDialog(std::string_view caption, std::string_view prompt, bool decided,
                         std::string_view text) override;
    // The box and dialog lines, in order, without the line feed: the last kKeptLines at least
    // (a run that shows boxes for ever holds no more than twice as many); BoxLineCount counts
    // every line so far.
    static constexpr size_t kKeptLines = 1000;
    const std::vector<std::string>& BoxLines() const { return boxLines_.Kept(); }
    size_t BoxLineCount() const { return boxLines_.Total(); }
    // Replaces where box lines go (the line without its line feed).
    void SetBoxSink(std::function<void(const std::string&)> sink) { boxSink_ = std::move(sink); }

    // ---- Audio (HeadlessAudio.cpp) ----------------------------------------------------------
    // No device: the mixer runs on the fake clock (Host::OpenAudio). Each sound or music request
    // line goes to the box sink beside the box lines and is kept here, in order, as many as
    // the box lines; AudioLineCount counts every line so far.
    bool LogsAudio() const override { return logsAudio_; }
    void LogAudio(std::string_view line) override;
    // Off, the lines are dropped, as the windowed host drops them: for timing the world as the
    // player runs it.
    void KeepAudioLines(bool on) { logsAudio_ = on; }
    const std::vector<std::string>& AudioLines() const { return audioLines_.Kept(); }
    size_t AudioLineCount() const { return audioLines_.Total(); }

    // ---- Window (HeadlessWindow.cpp) --------------------------------------------------------
    bool OpenWindow(std::string_view title) override;
    void CloseWindow() override { windowOpen_ = false; }
    void SetWindowTitle(std::string_view title) override;
    void PresentFrame(const uint32_t* pixels) override;
    bool SetFullscreen(bool on) override;
    bool IsActive() override { return active_; }
    bool IsWindowOpen() const { return windowOpen_; }
    const std::string& Title() const { return title_; }  // UTF-8
    bool IsFullscreen() const { return fullscreen_; }
    // The next requests for full screen are refused (the answer is false, nothing changes).
    void RefuseFullscreen(bool refuse) { refuseFullscreen_ = refuse; }

    // Frames: counting from 1; ms is virtual time since the clock's start; hash is 64-bit
    // FNV-1a over the 640x480 pixels as 4 little-endian bytes each with the top byte cleared,
    // of what the window showed (overlay included). Frames() holds the last kKeptFrameRecords
    // at least (and no more than twice as many), oldest first; FrameAt finds one by its index.
    struct Frame {
        int index = 0;
        double ms = 0;
        uint64_t hash = 0;
    };
    static constexpr size_t kKeptFrameRecords = 4096;
    const std::vector<Frame>& Frames() const { return frames_.Kept(); }
    // Null for a frame not shown yet or no longer kept.
    const Frame* FrameAt(int index) const;
    int PresentCount() const { return static_cast<int>(frames_.Total()); }
    // 16 lower-case hex digits.
    static std::string HashText(uint64_t hash);
    static uint64_t HashPixels(const uint32_t* pixels);
    // The last kept frames whole (8 unless set); null for a frame no longer kept.
    void SetKeptFrames(int count);
    const std::vector<uint32_t>* KeptFrame(int index) const;
    // Writes a kept frame as an 8-bit RGB PNG; false when it is not kept or the write failed.
    bool SavePng(int index, const std::string& path) const;
    // The folder of the schedule's "shot" lines; empty (the default): they save nothing. The
    // sink hears each shot's path and whether it was written.
    void SetShotFolder(std::string folder, std::function<void(const std::string&, bool)> sink) {
        shotFolder_ = std::move(folder);
        shotSink_ = std::move(sink);
    }
    // Saves the next present as `name` in the shot folder.
    void ShotAtNextPresent(const std::string& name);

    // ---- Events and input (HeadlessInput.cpp) ----------------------------------------------
    void BeginPump() override;
    bool PollEvent(Event& event) override;
    bool WaitForEvent(int timeoutMs) override;
    void SampleKeys(uint8_t keys[256]) override;
    bool OpenJoystick(JoystickInfo& info) override;
    bool ReadJoystick(JoystickReading& reading) override;
    void SetTextInput(bool on) override { textInput_ = on; }
    bool TextInputOn() const { return textInput_; }
    int PumpCount() const { return pumps_; }

    // Input now. Keys are virtual-key codes; codes outside 0-255 are ignored. A sided modifier
    // (0xA0-0xA5) also moves its generic code, as the desktop host's key table does.
    void KeyDown(int vk);
    void KeyUp(int vk);
    // Down for the next key sample, up right after it.
    void Tap(int vk);
    // Typed text (UTF-8); arrives only while text input is on, as CP932, dropping what CP932
    // lacks.
    void Text(std::string_view utf8);
    // Button 1 left, 2 right, 4 middle (their virtual-key codes); x, y in the picture.
    void Mouse(int button, bool down, int x, int y);
    int MouseX() const { return mouseX_; }
    int MouseY() const { return mouseY_; }
    void GetCursorPosition(int& x, int& y) override {
        x = mouseX_;
        y = mouseY_;
    }
    // A close request (the window's close button).
    void Close();
    // A close request or an Escape press among the queued events, or a quit signal that no
    // pump took yet. Schedule lines of real time that are due run first: while a script runs
    // on without pumping, this look is when they can arrive.
    bool QuitRequested() override;
    // From now on SIGTERM and SIGINT end the player as its close button does: the signal is
    // noted, and the next pump takes it as a Close event (a quit request until then). For the
    // headless player; other programs keep the default actions.
    static void CatchQuitSignals();
    // A quit signal came that no pump has taken yet.
    static bool QuitSignalPending();
    // Losing the focus releases every held key.
    void SetActive(bool active);
    static constexpr int kMaxJoystickPosition = 65535;
    // A pad with that many axes (at most 6) and buttons (at most 32), nothing pressed, each
    // axis where it rests: the first axes at `rests` (0 to 65535; a trigger rests at one end),
    // the others in the middle.
    void AttachJoystick(int axes, int buttons, const std::vector<int>& rests = {});
    void SetAxis(int axis, int value);  // 0 to 65535
    void SetButton(int button, bool down);
    void DetachJoystick();

    // Input scheduled for the start of pump n, right after present n, or the first pump at or
    // after ms of virtual time since the clock's start.
    using Action = std::function<void(HeadlessHost&)>;
    void AtPump(int n, Action action);
    void AtPresent(int n, Action action);
    void AtTime(double ms, Action action);

    // ---- Schedule text (HeadlessSchedule.cpp) -----------------------------------------------
    // One event a line, '#' starts a comment:
    //   pump 3 tap Z | pump 5 down CONTROL | present 10 up CONTROL | time 500 active
    //   pump 7 text "あいう" | pump 9 mouse down 1 100 200 | pump 20 close | pump 4 inactive
    //   pump 1 joy attach 6 12 | pump 2 joy axis 0 65535 | pump 2 joy button 3 down | joy detach
    //   pump 1 joy attach 6 12 32768 32768 32768 32768 0 0   (axes 4 and 5 rest at one end)
    //   answer yes|no|ok|cancel | answer input "名前"
    //   limit presents 5000 pumps 20000 ms 600000   (any of the three)
    //   on "map" shot "town.png"                    the next present into the shot folder
    //                                                 (a plain file name)
    // Two kinds of line wait for the event line before them in the same text (the first such
    // line of a text waits for nothing):
    //   on "window select \"システム\"" tap DOWN   at the pump after the next trace line that
    //                                            begins with the text, once armed
    //   +3 tap Z                                 3 pumps after the line before it fired
    //   after "mapfunc" 200 close                200 ms of real time after the next trace
    //                                            line that begins with the text, once armed,
    //                                            at the next pump or quit look (QuitRequested)
    // so a chain of them runs in file order. An "after" line that fires traces when it was due
    // and when it came, in ms of the steady clock: `after <ms> due <ms> fired <ms>`. Keys by
    // their virtual-key names without "VK_" or as 0xNN. A bad line fails the whole load with a
    // message naming the line; nothing of it is scheduled then.
    bool LoadSchedule(std::string_view text, std::string& error);
    bool LoadScheduleFile(const std::string& path, std::string& error);
    // Every trace line of the run goes by here, the host's own (presents, boxes, sound) and the
    // player's, whether or not a trace is written: the "on" lines watch them.
    void NoteTraceLine(std::string_view line);

    // ---- Limits ------------------------------------------------------------------------------
    // Past a limit, "headless: limit reached (<presents|pumps|time>)" goes to stderr and the
    // handler runs; the default handler ends the process with status 3. Test fixtures install
    // one that throws.
    static constexpr int kDefaultPresentLimit = 100'000;
    static constexpr int kDefaultPumpLimit = 1'000'000;
    static constexpr double kDefaultTimeLimitMs = 24.0 * 60 * 60 * 1000;
    static constexpr int kLimitExitStatus = 3;
    void SetLimits(int presents, int pumps, double ms);
    void SetLimitHandler(std::function<void(const std::string& which)> handler) {
        limitHandler_ = std::move(handler);
    }

    // ---- Single instance: a lock held in this process ----------------------------------------
    bool AcquireInstanceLock(std::string_view name) override;
    void ReleaseInstanceLock() override;

    // ---- Trace: one UTF-8 line per present (with hash), title, full screen, box and dialog ----
    void SetTraceSink(std::function<void(const std::string&)> sink) {
        traceSink_ = std::move(sink);
    }

protected:
    void ApplyCursorVisible(bool visible) override { cursorVisible_ = visible; }

public:
    bool CursorShown() const { return cursorVisible_; }

private:
    struct Answer {
        enum class Kind { Ok, Yes, No, Cancel, Input } kind = Kind::Ok;
        std::string text;  // Input: CP932
    };
    struct Timed {
        double ms;
        Action action;
    };
    // A schedule line that waits for the event line before it: an "on" line or a "+N" line.
    struct Relative {
        enum class State { Waiting, Watching, Due, Done };
        int id = 0;      // its number among the event lines
        int after = -1;  // the event line it waits for; -1: none
        bool onTrace = false;
        std::string prefix;   // on: the beginning of the trace line it watches for
        int pumps = 0;        // +N: N
        double delayMs = -1;  // after: the real time after the trace line; -1 for the others
        Action action;
        State state = State::Waiting;
        int duePump = 0;
        double dueRealMs = 0;  // after: when it is due on the steady clock
    };

    void Trace(const std::string& line);
    void PrintBoxLine(const std::string& line);
    bool NextAnswer(Answer& answer);
    BoxAnswer RunBoxWidgets(std::string_view caption, std::string_view text, BoxButtons buttons);
    void PushKeyEvent(Event::Kind kind, int vk);
    // The pad's axis and button counts and where its axes rest.
    void DescribePad(int axes, int buttons, const std::vector<int>& rests);
    void RunDue(std::multimap<int, Action>& schedule, int n);
    void RunDueTimes();
    void CheckTime();
    void LimitReached(const char* which);
    bool ParseScheduleLine(std::string_view line, std::vector<std::function<void()>>& plan,
                           int eventBase, int& eventCount, std::string& error);
    void Arm(Relative& relative);
    void EventFired(int id);
    // The relative lines that are due; with realTimeOnly only the "after" lines (a quit look).
    void RunDueRelatives(bool realTimeOnly = false);
    // A quit signal that no pump took becomes a Close event.
    void TakeQuitSignal();

    RecentRecords<std::string> audioLines_{kKeptLines};
    bool logsAudio_ = true;
    LocalTime localTime_{2003, 1, 2, 4, 5, 6};
    double nowMs_ = kStartMs;
    std::string exeFolder_;
    std::deque<Answer> answers_;
    int unansweredBoxes_ = 0;
    bool useWidgets_ = false;
    RecentRecords<std::string> boxLines_{kKeptLines};
    std::function<void(const std::string&)> boxSink_;
    std::function<void(const std::string&)> traceSink_;

    // Window.
    bool windowOpen_ = false;
    std::string title_;
    bool fullscreen_ = false;
    bool refuseFullscreen_ = false;
    bool active_ = true;
    bool cursorVisible_ = true;
    std::vector<uint32_t> lastFrame_;  // what the window shows, before the overlay
    RecentRecords<Frame> frames_{kKeptFrameRecords};
    std::vector<uint32_t> lastShown_;  // the last frame hashed, overlay included
    std::vector<uint32_t> composed_;   // the frame with the overlay over it
    int keptFrameCount_ = 8;
    std::string shotFolder_;
    std::function<void(const std::string&, bool)> shotSink_;
    std::deque<std::pair<int, std::vector<uint32_t>>> keptFrames_;

    // Input.
    int pumps_ = 0;
    std::deque<Event> events_;
    uint8_t keyDown_[256] = {};
    uint8_t keyLatch_[256] = {};
    std::vector<int> tapUps_;  // keys to release right after the next sample
    bool textInput_ = false;
    int mouseX_ = 0, mouseY_ = 0;
    bool padAttached_ = false;
    bool padPlanned_ = false;  // the schedule attaches a pad later: it counts as there at start
    JoystickInfo padInfo_;
    JoystickReading padReading_;
    std::multimap<int, Action> atPump_;
    std::multimap<int, Action> atPresent_;
    std::vector<Timed> atTime_;        // in the order given
    std::vector<Relative> relatives_;  // in file order
    int eventCount_ = 0;               // event lines loaded so far

    // Limits.
    int presentLimit_ = kDefaultPresentLimit;
    int pumpLimit_ = kDefaultPumpLimit;
    double timeLimitMs_ = kDefaultTimeLimitMs;
    bool inLimit_ = false;
    std::function<void(const std::string&)> limitHandler_;

    std::string lockName_;
};

// A text as the headless lines quote it: UTF-8 with '"', '\' and line feeds escaped.
void AppendQuotedCp932(std::string& line, std::string_view cp932);

// The line a headless box prints: texts as UTF-8 with '"', '\' and line feeds escaped.
std::string FormatBoxLine(std::string_view caption, std::string_view text, BoxAnswer answer,
                          bool unanswered);

}  // namespace kestu
