// The headless host's input: key state with the latch, events, the pad, and scheduled input.
#include <signal.h>

#include <algorithm>

#include "platform/host/TypedText.h"
#include "platform/host/VirtualKeys.h"
#include "platform/host/headless/HeadlessHost.h"

namespace kestu {

namespace {

// Quit signals caught (CatchQuitSignals) and how many a pump took as a close request.
volatile sig_atomic_t g_quitSignals = 0;
// Not volatile, because the signal handler never touches it; only TakeQuitSignal writes it.
sig_atomic_t g_quitSignalsTaken = 0;

// The handler only counts. Queueing a Close event here could break into a change of the event
// queue, so that is left to TakeQuitSignal.
void NoteQuitSignal(int) {
    g_quitSignals = g_quitSignals + 1;
}

bool IsKeyCode(int vk) {
    return vk >= 0 && vk < kVirtualKeyCount;
}

// The generic code a sided modifier also moves (0 for other keys).
int GenericOf(int vk) {
    switch (vk) {
        case vk::kLeftShift:
        case vk::kRightShift:
            return vk::kShift;
        case vk::kLeftControl:
        case vk::kRightControl:
            return vk::kControl;
        case vk::kLeftMenu:
        case vk::kRightMenu:
            return vk::kMenu;
        default:
            return 0;
    }
}

}  // namespace

// The handler and both counters belong to the process, not to one host: whichever host pumps first
// takes the signal.
void HeadlessHost::CatchQuitSignals() {
    struct sigaction action {};
    action.sa_handler = NoteQuitSignal;
    sigemptyset(&action.sa_mask);
    // A write that the signal meets goes on as if nothing came.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool HeadlessHost::QuitSignalPending() {
    return g_quitSignals != g_quitSignalsTaken;
}

void HeadlessHost::TakeQuitSignal() {
    if (!QuitSignalPending()) return;
    // Catches up with the whole count, so several signals before one pump make a single Close
    // event: with 2 caught and 0 taken, 2 are taken at once.
    g_quitSignalsTaken = g_quitSignals;
    Close();
}

// Only looks: the signal stays pending and the events stay queued for the next pump. Due "after"
// lines run first because they may queue the very Close or Escape searched for below.
bool HeadlessHost::QuitRequested() {
    RunDueRelatives(true);
    if (QuitSignalPending()) return true;
    return std::any_of(events_.begin(), events_.end(), [](const Event& event) {
        return event.kind == Event::Kind::Close ||
               (event.kind == Event::Kind::KeyDown && event.key == vk::kEscape);
    });
}

// A pending quit signal is queued ahead of this pump's scheduled input. The count goes up before
// the schedules run, so an action for pump n sees PumpCount() == n. With a limit of 5, the sixth
// pump trips it.
void HeadlessHost::BeginPump() {
    TakeQuitSignal();
    ++pumps_;
    if (pumps_ > pumpLimit_) LimitReached("pumps");
    RunDueTimes();
    RunDue(atPump_, pumps_);
    RunDueRelatives();
}

// Runs everything up to n, so an entry for a number already past is caught up on. What an action
// adds waits for the next call: AtPump(5) called from an action of pump 5 runs at pump 6.
void HeadlessHost::RunDue(std::multimap<int, Action>& schedule, int n) {
    // An action may schedule more; take the due ones out first.
    std::vector<Action> due;
    for (auto it = schedule.begin(); it != schedule.end() && it->first <= n;) {
        due.push_back(std::move(it->second));
        it = schedule.erase(it);
    }
    for (Action& action : due) action(*this);
}

// Due actions run in the order they were given, not by time: if entries for 800 and then 500 ms
// are both due, the one for 800 runs first.
void HeadlessHost::RunDueTimes() {
    std::vector<Action> due;
    for (auto it = atTime_.begin(); it != atTime_.end();) {
        if (kStartMs + it->ms <= nowMs_) {
            due.push_back(std::move(it->action));
            it = atTime_.erase(it);
        } else {
            ++it;
        }
    }
    for (Action& action : due) action(*this);
}

void HeadlessHost::AtPump(int n, Action action) {
    atPump_.emplace(n, std::move(action));
}

void HeadlessHost::AtPresent(int n, Action action) {
    atPresent_.emplace(n, std::move(action));
}

void HeadlessHost::AtTime(double ms, Action action) {
    atTime_.push_back({ms, std::move(action)});
}

// Checked at each poll too, so a signal that arrives while the queue is being drained is still
// delivered in that pump.
bool HeadlessHost::PollEvent(Event& event) {
    TakeQuitSignal();
    if (events_.empty()) return false;
    event = std::move(events_.front());
    events_.pop_front();
    return true;
}

// An event already queued costs no virtual time. Otherwise the whole timeout passes in one step:
// with input due in 30 ms, a wait of 100 still moves the clock by 100. Input scheduled by pump
// number does not arrive here.
bool HeadlessHost::WaitForEvent(int timeoutMs) {
    TakeQuitSignal();
    if (!events_.empty()) return true;
    // Virtual time passes; input scheduled for it arrives during the wait.
    if (timeoutMs > 0) nowMs_ += timeoutMs;
    RunDueTimes();
    CheckTime();
    return !events_.empty();
}

// A key counts as down if it is held or was pressed since the last sample, so a press and release
// between two samples is still seen once.
void HeadlessHost::SampleKeys(uint8_t keys[256]) {
    for (int i = 0; i < kVirtualKeyCount; ++i) {
        keys[i] = (keyDown_[i] | keyLatch_[i]) ? 1 : 0;
        keyLatch_[i] = 0;
    }
    // The releases of Tap come after the keys were read: this sample shows the key down and the
    // next one shows it up.
    std::vector<int> ups;
    ups.swap(tapUps_);
    for (int vk : ups) KeyUp(vk);
}

// Call this after keyDown_ has changed: the press of Alt itself then carries alt = true.
void HeadlessHost::PushKeyEvent(Event::Kind kind, int vk) {
    Event event;
    event.kind = kind;
    event.key = vk;
    event.alt = keyDown_[vk::kMenu] || keyDown_[vk::kLeftMenu] || keyDown_[vk::kRightMenu];
    event.shift = keyDown_[vk::kShift] || keyDown_[vk::kLeftShift] || keyDown_[vk::kRightShift];
    events_.push_back(std::move(event));
}

// Pressing 0xA0 also sets 0x10 in the key state, but only one event is queued, with the code
// given.
void HeadlessHost::KeyDown(int vk) {
    if (!IsKeyCode(vk)) return;
    keyDown_[vk] = keyLatch_[vk] = 1;
    if (int generic = GenericOf(vk)) keyDown_[generic] = keyLatch_[generic] = 1;
    PushKeyEvent(Event::Kind::KeyDown, vk);
}

// The latch stays set, or a key released before the next sample would be missed.
void HeadlessHost::KeyUp(int vk) {
    if (!IsKeyCode(vk)) return;
    keyDown_[vk] = 0;
    if (int generic = GenericOf(vk)) keyDown_[generic] = 0;
    PushKeyEvent(Event::Kind::KeyUp, vk);
}

// The key stays down until SampleKeys runs, however many pumps pass before that.
void HeadlessHost::Tap(int vk) {
    if (!IsKeyCode(vk)) return;
    KeyDown(vk);
    tapUps_.push_back(vk);
}

// Text that comes while text input is off is dropped, not kept for later.
void HeadlessHost::Text(std::string_view utf8) {
    if (!textInput_) return;
    Event event;
    event.kind = Event::Kind::Text;
    event.text = TypedTextToCp932(utf8);
    if (!event.text.empty()) events_.push_back(std::move(event));
}

void HeadlessHost::Mouse(int button, bool down, int x, int y) {
    mouseX_ = x;
    mouseY_ = y;
    // The button number doubles as its virtual-key code, so clicks show up in SampleKeys as well,
    // latched like keys.
    if (IsKeyCode(button)) {
        keyDown_[button] = down ? 1 : 0;
        if (down) keyLatch_[button] = 1;
    }
    Event event;
    event.kind = down ? Event::Kind::MouseDown : Event::Kind::MouseUp;
    event.key = button;
    event.x = x;
    event.y = y;
    events_.push_back(std::move(event));
}

void HeadlessHost::Close() {
    Event event;
    event.kind = Event::Kind::Close;
    events_.push_back(std::move(event));
}

// Latches and pending tap releases go too, or the next sample would still report a press or queue
// a late KeyUp. No KeyUp events are queued for the keys let go.
void HeadlessHost::SetActive(bool active) {
    active_ = active;
    if (!active) {
        std::fill(std::begin(keyDown_), std::end(keyDown_), 0);
        std::fill(std::begin(keyLatch_), std::end(keyLatch_), 0);
        tapUps_.clear();
    }
}

// Counts and positions are clamped to what the pad structures hold. Rest values beyond the last
// axis are ignored, and axes without one keep the default of JoystickInfo.
void HeadlessHost::DescribePad(int axes, int buttons, const std::vector<int>& rests) {
    padInfo_ = JoystickInfo{};
    padInfo_.axisCount = std::clamp(axes, 0, kJoystickAxes);
    padInfo_.buttonCount = std::clamp(buttons, 0, kJoystickButtons);
    for (size_t a = 0; a < rests.size() && a < size_t{kJoystickAxes}; ++a) {
        padInfo_.rest[a] = std::clamp(rests[a], 0, kMaxJoystickPosition);
    }
}

void HeadlessHost::AttachJoystick(int axes, int buttons, const std::vector<int>& rests) {
    padAttached_ = true;
    DescribePad(axes, buttons, rests);
    padReading_ = JoystickReading{};
    // Needs DescribePad to have run: each axis starts at its rest position, so an untouched pad
    // does not read as pushed.
    std::copy(std::begin(padInfo_.rest), std::end(padInfo_.rest), padReading_.axes);
}

void HeadlessHost::SetAxis(int axis, int value) {
    if (axis < 0 || axis >= padInfo_.axisCount) return;
    padReading_.axes[axis] = std::clamp(value, 0, kMaxJoystickPosition);
}

void HeadlessHost::SetButton(int button, bool down) {
    if (button < 0 || button >= padInfo_.buttonCount) return;
    // The check above keeps the shift within the button mask. Button 3 is bit 8; the other buttons
    // keep their state.
    uint32_t bit = 1u << button;
    padReading_.buttons = down ? (padReading_.buttons | bit) : (padReading_.buttons & ~bit);
}

void HeadlessHost::DetachJoystick() {
    padAttached_ = false;
}

// A pad that the schedule attaches later can be opened already, but ReadJoystick fails until
// AttachJoystick has run.
bool HeadlessHost::OpenJoystick(JoystickInfo& info) {
    if (!padAttached_ && !padPlanned_) return false;
    info = padInfo_;
    return true;
}

bool HeadlessHost::ReadJoystick(JoystickReading& reading) {
    if (!padAttached_) return false;
    reading = padReading_;
    return true;
}

}  // namespace kestu
